// Every entry method, encryption, split parts and self-extracting archives, over the committed
// fixtures. A good extraction is a proof in itself: each entry's data must match its CRC-32.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "zip/ZipReader.h"
#include "zip/ZipTestUtil.h"

namespace sorvel {
namespace {

using test::FilesBelow;
using test::Fixture;
using test::TempDir;

struct Outcome {
    int extracted = 0;
    int entries = 0;
    std::vector<TSkipReason> skips;
    int badCRCs = 0;
};

Outcome Extract(TZipReader& r, const std::string& archive, const std::string& dest)
{
    Outcome run;
    r.SetZipName(archive);
    r.SetDestDir(dest);
    r.DoAll = true;
    r.RecreateDirs = true;
    r.OverwriteMode = TUZOverwriteMode::Always;
    r.OnSkippingFile = [&](TZipReader&, TSkipReason reason, const std::string&, int, bool&) {
        run.skips.push_back(reason);
    };
    r.OnBadCRC = [&](TZipReader&, uint32_t, uint32_t, int) { ++run.badCRCs; };
    r.ReadDirectory();
    run.entries = r.EntryCount();
    run.extracted = r.ExtractFiles();
    return run;
}

TEST(ZipMethods, OldMethodsDecodeToTheirCRC)
{
    struct Case {
        const char* archive;
        int entries;
        uint16_t method;
    };
    const Case cases[] = {
        {"shrunk.zip", 2, 1},    // with KwKwK codes, code-size steps and a partial clear
        {"reduced.zip", 4, 2},   // factors 1 to 4, follower sets, 144 escapes, long lengths
        {"imploded.zip", 4, 6},  // flags 0/2/4/6, 4K and 8K windows, length code 63
    };
    for (const auto& c : cases) {
        TempDir dir;
        TZipReader r;
        const Outcome run = Extract(r, Fixture(c.archive), dir.Path());
        EXPECT_EQ(run.entries, c.entries) << c.archive;
        EXPECT_EQ(run.extracted, c.entries) << c.archive;
        EXPECT_EQ(run.badCRCs, 0) << c.archive;
        for (int i = 0; i < r.EntryCount(); ++i) {
            EXPECT_GE(r.Entry(i).CompressionMethod, c.method) << c.archive;
            EXPECT_EQ(std::filesystem::file_size(dir.File(r.GetFileName(i))),
                      r.Entry(i).UncompressedSize())
                << c.archive;
        }
    }
}

TEST(ZipMethods, ImplodedAndReducedMatchesBeforeTheStartReadZeros)
{
    // The decoders' windows start zeroed for each entry: the second entry of the same run must
    // not see the first one's bytes. Both archives hold several entries of the same text.
    for (const char* archive : {"imploded.zip", "reduced.zip"}) {
        TempDir dir;
        TZipReader r;
        Extract(r, Fixture(archive), dir.Path());
        const auto files = FilesBelow(dir.Path());
        ASSERT_FALSE(files.empty());
        for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, files.begin()->second) << name;
    }
}

TEST(ZipMethods, WrongPasswordSkipsAndTheHandlersRetrySucceeds)
{
    TempDir dir;
    TZipReader r;
    r.Password = "wrong";
    Outcome run = Extract(r, Fixture("encrypted.zip"), dir.Path() + "a");
    EXPECT_EQ(run.extracted, 2);  // the two folders
    ASSERT_EQ(run.skips.size(), 3u);
    for (TSkipReason s : run.skips) EXPECT_EQ(s, srBadPassword);
    EXPECT_EQ(FilesBelow(dir.Path() + "a").size(), 0u);

    TZipReader retried;
    retried.Password = "wrong";
    int asked = 0;
    retried.OnBadPassword = [&](TZipReader&, int, std::string& password) {
        ++asked;
        password = "secret";
    };
    run = Extract(retried, Fixture("encrypted.zip"), dir.Path() + "b");
    EXPECT_EQ(run.extracted, 5);
    EXPECT_EQ(asked, 1);  // the new password then holds for the rest
    TempDir plain;
    TZipReader reference;
    Extract(reference, Fixture("deflated.zip"), plain.Path());
    EXPECT_EQ(FilesBelow(dir.Path() + "b"), FilesBelow(plain.Path()));
}

TEST(ZipMethods, DecoderErrorInAnEncryptedEntryIsACrcFailureNotTheEndOfTheRun)
{
    // The password check passes (1 in 256 wrong passwords do), but the data are no deflate
    // stream: that entry fails like a bad CRC, the next one is still extracted.
    const std::string plain = "\xff\xff\xff\xff garbage, not deflate data";
    TZipReader keys;
    const uint32_t crc = 0xAB000000;
    std::string packed = std::string(11, 'h') + char(crc >> 24) + plain;
    keys.InitKeys("secret");
    for (char& ch : packed) {
        const uint8_t p = static_cast<uint8_t>(ch);
        ch = static_cast<char>(p ^ keys.DecryptByte());
        keys.UpdateKeys(p);
    }
    TempDir dir;
    test::ZipEntrySpec encrypted;
    encrypted.name = "enc.bin";
    encrypted.data = "x";
    encrypted.method = 8;
    encrypted.flag = 1;
    encrypted.packed = packed;
    test::ZipEntrySpec after;
    after.name = "plain.txt";
    after.data = "plain";
    std::string archive = test::BuildZip({encrypted, after});
    // The stated CRC's high byte is the check byte the header carries.
    archive.replace(archive.find("enc.bin") - 16, 4, std::string("\0\0\0\xab", 4));
    const auto central = archive.find(std::string("PK\1\2", 4));
    archive.replace(central + 16, 4, std::string("\0\0\0\xab", 4));
    TZipReader r;
    r.Password = "secret";
    const Outcome run = Extract(r, dir.Write("e.zip", archive), dir.Path() + "out");
    EXPECT_EQ(run.extracted, 1);
    EXPECT_EQ(run.skips, std::vector<TSkipReason>{srBadPassword});
    EXPECT_EQ(FilesBelow(dir.Path() + "out").size(), 1u);
}

TEST(ZipMethods, StoredEntryEncryptedWithTheEmptyPasswordIsDecrypted)
{
    TempDir dir;
    TZipReader r;
    const Outcome run = Extract(r, Fixture("emptypass.zip"), dir.Path());
    EXPECT_EQ(run.extracted, 1);
    EXPECT_EQ(test::ReadBytes(dir.File("plain.txt")), "empty password data");
}

TEST(ZipMethods, SplitSetIsFollowedAcrossItsParts)
{
    TempDir dir;
    for (const char* part : {"split.z01", "split.z02", "split.zip"})
        std::filesystem::copy_file(Fixture(part), dir.File(part));
    TZipReader r;
    const Outcome run = Extract(r, dir.File("split.zip"), dir.Path() + "out");
    EXPECT_EQ(r.PartMode(), 2);
    EXPECT_EQ(r.NumberOfParts(), 3);
    EXPECT_EQ(run.extracted, 2);
    EXPECT_EQ(std::filesystem::file_size(dir.Path() + "out/big.bin"), 150000u);

    std::filesystem::remove(dir.File("split.z01"));
    TZipReader missing;
    EXPECT_THROW(Extract(missing, dir.File("split.zip"), dir.Path() + "again"), EFOpenError);
}

TEST(ZipMethods, DirectorySpreadOverPartsIsReadAcrossThem)
{
    // Many small entries: the central directory alone outgrows a 64 KiB part, so its records
    // run on from one part into the next, and the entries lie on several parts.
    TempDir dir;
    for (int i = 0; i < 1500; ++i)
        dir.Write(
            "src/a-rather-long-folder-name/file-with-a-long-name-" + std::to_string(i) + ".txt",
            std::to_string(i));
    const std::string cmd = "cd '" + dir.Path() + "src' && zip -q -r -0 -s 64k ../set.zip . ";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(dir.File("set.z03")));
    TZipReader r;
    const Outcome run = Extract(r, dir.File("set.zip"), dir.Path() + "out");
    EXPECT_EQ(run.entries, 1501);
    EXPECT_EQ(run.extracted, 1501);
    EXPECT_EQ(test::ReadBytes(dir.Path() +
                              "out/a-rather-long-folder-name/file-with-a-long-name-1499.txt"),
              "1499");
}

TEST(ZipMethods, SplitPartNamesFollowTheBlockMode)
{
    TempDir dir;
    for (const char* part : {"split.z01", "split.z02", "split.zip"})
        std::filesystem::copy_file(Fixture(part), dir.File(part));
    TZipReader r;
    std::vector<std::string> asked;
    r.OnFileNameForSplitPart = [&](TZipReader&, std::string& name, int part, TSplitPartType) {
        asked.push_back(name + "#" + std::to_string(part));
        name = dir.File(part == 3 ? "split.zip" : "split.z0" + std::to_string(part));
    };
    Extract(r, dir.File("split.zip"), dir.Path() + "out");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), dir.File("split") + "#1");  // the base drops the last extension only
}

TEST(ZipMethods, SelfExtractingArchiveIsReadThroughItsStub)
{
    TempDir dir;
    TZipReader r;
    const Outcome run = Extract(r, Fixture("sfx.exe"), dir.Path());
    EXPECT_EQ(run.extracted, run.entries);
    EXPECT_EQ(FilesBelow(dir.Path()).size(), 3u);
}

TEST(ZipMethods, DamagedSelfExtractingArchiveIsRebuiltPastItsStub)
{
    // Without its end record the archive is rebuilt from local headers, searched from offset
    // 14000 of a ".exe" so that the program stub is passed over.
    TempDir dir;
    std::string sfx = test::ReadBytes(Fixture("sfx.exe"));
    sfx.resize(sfx.rfind(std::string("PK\5\6", 4)));
    // A local signature inside the stub that must not be taken for an entry.
    sfx.replace(100, 6, std::string("PK\3\4\x14\0", 6));
    TZipReader r;
    r.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    const Outcome run = Extract(r, dir.Write("damaged.EXE", sfx), dir.Path() + "out");
    EXPECT_EQ(run.entries, 5);
    EXPECT_EQ(run.extracted, 5);
    EXPECT_EQ(FilesBelow(dir.Path() + "out").size(), 3u);
}

TEST(ZipMethods, DosHostNamesAndZip64RecordsAreRead)
{
    TZipReader dos;
    dos.SetZipName(Fixture("dos.zip"));
    dos.ReadDirectory();
    ASSERT_EQ(dos.EntryCount(), 1);
    EXPECT_EQ(dos.Entry(0).HostSystem(), 0);
    EXPECT_EQ(dos.GetEntryName(0), "README.TXT");

    TempDir dir;
    TZipReader z;
    const Outcome run = Extract(z, Fixture("pyzip64.zip"), dir.Path());
    EXPECT_EQ(run.extracted, 2);
    EXPECT_TRUE(z.Entry(1).HasZip64);
    EXPECT_EQ(std::filesystem::file_size(dir.File("two/three.txt")), 5000u);
}

}  // namespace
}  // namespace sorvel
