// Records: the end-record search and one central header, read from bytes made here.
#include "zip/ZipObj.h"

#include <gtest/gtest.h>

#include "zip/ZipTestUtil.h"

namespace sorvel {
namespace {

using test::BuildZip;
using test::PutLE;
using test::TempDir;

// Puts the bytes in a real file, because the search works on a stream. The stream is declared
// after the folder and so is closed before the folder goes away.
bool Find(const std::string& bytes, TEndCentral& end)
{
    TempDir dir;
    TLFNFileStream s(dir.Write("t.zip", bytes), 8192, false, FileMode::OpenRead);
    return end.FindEndRecord(&s);
}

TEST(EndRecordSearch, FindsTheRecordNearestTheEndWithinReach)
{
    const std::string zip = BuildZip({{.name = "a.txt", .data = "alpha"}});
    TEndCentral end;
    EXPECT_TRUE(Find("", end));  // an empty file is an empty archive
    EXPECT_EQ(end.TotalEntries(), 0u);
    // These are tails of a valid archive without a comment. Its last 22 bytes are the end record,
    // so every shorter tail has lost at least the first signature byte.
    for (size_t n = 1; n <= 21; ++n) EXPECT_FALSE(Find(zip.substr(zip.size() - n), end)) << n;
    EXPECT_TRUE(Find(zip, end));
    EXPECT_EQ(end.TotalEntries(), 1u);
    EXPECT_EQ(end.EndPosition, static_cast<int64_t>(zip.size()));
    // A comment holding a signature: that one, nearer the end, is taken.
    std::string fake;
    // A complete 22-byte end record: signature, two disk numbers, the entry count 7 twice, then
    // zero for directory size, offset and comment length. The count 7 tells it from the real
    // record, which says 1.
    PutLE(fake, 0x06054B50, 4);
    PutLE(fake, 0, 4);
    PutLE(fake, 7, 2);
    PutLE(fake, 7, 2);
    fake += std::string(10, '\0');
    // The two bytes behind the fake record do not fit its comment length of zero, yet it is still
    // accepted.
    const std::string commented = BuildZip({{.name = "a.txt", .data = "alpha"}}, "x" + fake + "yz");
    EXPECT_TRUE(Find(commented, end));
    EXPECT_EQ(end.TotalEntries(), 7u);
    EXPECT_FALSE(Find(zip + std::string(70000, 'j'), end));
    const std::string huge =
        BuildZip({{.name = "a.txt", .data = "alpha"}}, std::string(65535, 'c'));
    // The longest possible comment puts the record 65557 bytes before the end, just within reach;
    // one more byte puts it out of reach.
    EXPECT_TRUE(Find(huge, end));
    EXPECT_FALSE(Find(huge + "z", end));
}

TEST(EndRecordSearch, Zip64LocatorAndRecordAreRead)
{
    TempDir dir;
    TLFNFileStream s(test::Fixture("pyzip64.zip"), 8192, false, FileMode::OpenRead);
    TEndCentral end;
    ASSERT_TRUE(end.FindEndRecord(&s));
    EXPECT_TRUE(end.HasZip64);
    EXPECT_EQ(end.Z64TotalEntries, 2u);
    EXPECT_EQ(end.TotalEntries(), 2u);
}

// Builds a central header: 46 fixed bytes, then name and extra field. The host goes into the high
// byte of the version field, 3 for Unix and 0 for DOS.
std::string Central(const std::string& name, uint32_t csize, uint32_t usize,
                    const std::string& extra, uint8_t host = 3)
{
    std::string h;
    PutLE(h, 0x02014B50, 4);
    PutLE(h, (uint32_t(host) << 8) | 20, 2);
    PutLE(h, 20, 2);
    PutLE(h, 0, 4);
    PutLE(h, 0, 4);
    PutLE(h, 0, 4);
    PutLE(h, csize, 4);
    PutLE(h, usize, 4);
    PutLE(h, name.size(), 2);
    PutLE(h, extra.size(), 2);
    PutLE(h, 0, 2);
    PutLE(h, 0, 2);
    PutLE(h, 0, 2);
    PutLE(h, 0, 4);
    PutLE(h, 0, 4);
    return h + name + extra;
}

TZipHeaderInfo ReadOne(const std::string& bytes, TOEMConvert oem = TOEMConvert::oemAlways)
{
    TempDir dir;
    TLFNFileStream s(dir.Write("c.bin", bytes), 8192, false, FileMode::OpenRead);
    TStream* stream = &s;
    TZipHeaderInfo h(oem);
    EXPECT_TRUE(h.ReadCentral(stream));
    return h;
}

TEST(CentralHeader, NamesSplitAndZip64FieldsTakenOnlyWhereMarked)
{
    TZipHeaderInfo h = ReadOne(Central("a/b/c.txt", 1, 2, ""));
    EXPECT_EQ(h.Directory(), "a/b/");
    EXPECT_EQ(h.FileName(), "c.txt");
    h = ReadOne(Central("a\\b\\", 0, 0, ""));
    EXPECT_EQ(h.Directory(), "a/b/");
    EXPECT_EQ(h.FileName(), "");

    std::string extra;
    PutLE(extra, 0x5455, 2);  // another block first: zip64 is found in any block
    PutLE(extra, 1, 2);
    extra += "x";
    PutLE(extra, 1, 2);
    PutLE(extra, 8, 2);
    PutLE(extra, 0x123456789ull, 8);
    // Only the compressed size carries the 0xFFFFFFFF mark, so the block's single 8-byte value
    // belongs to it and the plain 77 stays.
    h = ReadOne(Central("z.bin", 0xFFFFFFFF, 77, extra));
    EXPECT_EQ(h.CompressedSize(), 0x123456789ull);
    EXPECT_EQ(h.UncompressedSize(), 77u);
    // A block shorter than its marked fields: the missing field reads zero, nothing past it.
    std::string shortBlock;
    PutLE(shortBlock, 1, 2);
    PutLE(shortBlock, 4, 2);
    PutLE(shortBlock, 0xAABBCCDD, 4);
    // Two marked sizes need 16 bytes but the block has 4, so not even the first one is taken in
    // part.
    h = ReadOne(Central("z.bin", 0xFFFFFFFF, 0xFFFFFFFF, shortBlock));
    EXPECT_EQ(h.UncompressedSize(), 0u);
    EXPECT_EQ(h.CompressedSize(), 0u);
}

TEST(CentralHeader, DosHostNamesAreConvertedFromTheDosCodePage)
{
    // Byte 0x82 is an accented e in the DOS code page and becomes two UTF-8 bytes. A Unix host or
    // oemNever leaves it as it is.
    EXPECT_EQ(ReadOne(Central("caf\x82.txt", 0, 0, "", 0)).FileName(), "caf\xc3\xa9.txt");
    EXPECT_EQ(ReadOne(Central("caf\x82.txt", 0, 0, "", 3)).FileName(), "caf\x82.txt");
    EXPECT_EQ(ReadOne(Central("caf\x82.txt", 0, 0, "", 0), TOEMConvert::oemNever).FileName(),
              "caf\x82.txt");
}

}  // namespace
}  // namespace sorvel
