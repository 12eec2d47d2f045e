#include "platform/WorkingSet.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "support/ProcessMaps.h"

using namespace sorvel;

namespace {

// 1 MiB of constant data in the program's read-only segment, none of it zero.
constexpr size_t kTableSize = 1 << 20;
constexpr std::array<uint64_t, kTableSize / 8> MakeTable()
{
    std::array<uint64_t, kTableSize / 8> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = (i + 1) * 0x0101010101010101ULL | 1;
    return table;
}
constexpr std::array<uint64_t, kTableSize / 8> kTable = MakeTable();

// Relocated at load, then made read-only by the loader: its pages hold what the loader wrote.
const char* const kNames[] = {"alpha", "beta", "gamma", "delta"};

// Changed at run time: written pages of the data segment.
std::array<int, 4096> written;

uint64_t SumOfTable()
{
    const volatile uint64_t* words = kTable.data();
    uint64_t sum = 0;
    for (size_t i = 0; i < kTable.size(); ++i) sum = sum * 31 + words[i];
    return sum;
}

// Patched at run time as GL dispatch libraries patch their entry points: its page is made
// writable, changed and made read-only again. Never run; only its bytes matter.
[[gnu::aligned(4096), gnu::noinline, gnu::used]] void PatchedEntry()
{
    asm volatile("");
}
constexpr char kPatch[] = "patched at run time";

void PatchOwnCode()
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* at = reinterpret_cast<char*>(&PatchedEntry);
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~(page - 1));
    ASSERT_EQ(mprotect(start, page, PROT_READ | PROT_WRITE), 0);
    std::memcpy(at, kPatch, sizeof kPatch);
    ASSERT_EQ(mprotect(start, page, PROT_READ | PROT_EXEC), 0);
}

// The mapping of this process that holds address.
test::Mapping MappingOf(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (const test::Mapping& m : test::ReadSmaps("/proc/self/smaps"))
        if (at >= m.begin && at < m.end) return m;
    return {};
}

TEST(ReleaseReadOnlySegments, LetsConstantPagesGoAndMapsThemAgainUnchanged)
{
    const uint64_t sum = SumOfTable();
    const test::Mapping before = MappingOf(kTable.data());
    ASSERT_EQ(before.perms.find('w'), std::string::npos) << before.perms;
    ASSERT_GE(before.rssKB, static_cast<long>(kTableSize / 1024));

    EXPECT_GE(ReleaseReadOnlySegments(), kTableSize);
    const test::Mapping after = MappingOf(kTable.data());
    EXPECT_LT(after.rssKB, before.rssKB - static_cast<long>(kTableSize / 1024 / 2));

    EXPECT_EQ(SumOfTable(), sum);
    EXPECT_GE(MappingOf(kTable.data()).rssKB, static_cast<long>(kTableSize / 1024));
}

TEST(ReleaseReadOnlySegments, KeepsCodePatchedAtRunTimeAndReleasesTheRest)
{
    PatchOwnCode();
    const auto patched = [] {
        return std::memcmp(reinterpret_cast<const void*>(&PatchedEntry), kPatch, sizeof kPatch) ==
               0;
    };
    ASSERT_TRUE(patched());
    SumOfTable();
    const test::Mapping before = MappingOf(kTable.data());
    for (int trim = 0; trim < 3; ++trim) {
        ReleaseReadOnlySegments();
        EXPECT_TRUE(patched()) << "the patch was undone";
    }
    EXPECT_LT(MappingOf(kTable.data()).rssKB, before.rssKB - static_cast<long>(kTableSize / 2048));
}

TEST(ReleaseReadOnlySegments, KeepsWhatTheLoaderAndTheProgramWrote)
{
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<int>(i * 3 + 1);
    ReleaseReadOnlySegments();
    EXPECT_STREQ(kNames[0], "alpha");
    EXPECT_STREQ(kNames[3], "delta");
    for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], static_cast<int>(i * 3 + 1));
    // The loader's own tables and the library code run after it, too.
    std::ostringstream text;
    text << 42 << ' ' << 1.5;
    EXPECT_EQ(text.str(), "42 1.5");
}

}  // namespace
