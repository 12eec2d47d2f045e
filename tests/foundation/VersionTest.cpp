#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"

using namespace sorvel;

namespace {

std::string Block(uint32_t ms, uint32_t ls, uint32_t strucVersion = kFixedFileInfoStrucVersion)
{
    TVSFixedFileInfo info{};
    info.dwSignature = kFixedFileInfoSignature;
    info.dwStrucVersion = strucVersion;
    info.dwFileVersionMS = ms;
    info.dwFileVersionLS = ls;
    std::string bytes(sizeof info, '\0');
    std::memcpy(bytes.data(), &info, sizeof info);
    return bytes;
}

TEST(GetFileVersionStr, OurOwnExecutableCarriesTheBuildVersion)
{
    EXPECT_EQ(GetFileVersionStr(ProgramFileName()), SORVEL_PROGRAM_VERSION);
    EXPECT_EQ(ProgramVersion(), SORVEL_PROGRAM_VERSION);
}

TEST(GetFileVersionStr, FindsTheBlockAnywhereInTheFile)
{
    test::TempDir dir;
    // A bare signature (as machine code holds it) is not a block; the real one straddles the
    // reader's 1 MiB chunks.
    const std::string decoy = Block(9 << 16, 9, 0x12345678);
    const std::string file = decoy + std::string((1 << 20) - decoy.size() - 20, 'x') +
                             Block((2 << 16) | 65535, (40 << 16) | 7) + "tail";
    const std::string name = dir.Write("prog", file);
    EXPECT_EQ(GetFileVersionStr(name), "2.65535.40.7");
    EXPECT_EQ(GetFileVersionStr(dir.Write("plain", "no version here")), "");
    EXPECT_EQ(GetFileVersionStr(dir.File("missing")), "");
}

TEST(CompareFileVersions, ComparesAsUnsignedNumbersMostSignificantFirst)
{
    test::TempDir dir;
    const std::string low = dir.Write("low", Block(1 << 16, 0xFFFF0000));
    const std::string high = dir.Write("high", Block(0x80000000, 0));
    const std::string none = dir.Write("none", "x");
    EXPECT_EQ(CompareFileVersions(high, low), 1);
    EXPECT_EQ(CompareFileVersions(low, high), -1);
    EXPECT_EQ(CompareFileVersions(low, low), 0);
    EXPECT_EQ(CompareFileVersions(none, dir.File("missing")), 0);
    EXPECT_EQ(CompareFileVersions(none, low), -1);
}

}  // namespace
