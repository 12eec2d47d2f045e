#include "platform/WorkingSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
