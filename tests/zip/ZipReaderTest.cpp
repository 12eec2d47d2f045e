// Reading directories and extracting: the overwrite table, failures that must leave old files
// alone, names that must never leave the destination, and limits on what an archive may write.
#include "zip/ZipReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "zip/UnZipUnit.h"
#include "zip/ZipLib.h"
#include "zip/ZipTestUtil.h"

namespace sorvel {
namespace {

namespace fs = std::filesystem;
using test::BuildZip;
using test::FilesBelow;
using test::Fixture;
using test::ReadBytes;
using test::TempDir;
using test::ZipEntrySpec;

// Collects what the reader reports through its events. The handlers keep a reference to it, so it
// must live as long as the reader may raise them.
struct Recorded {
    std::vector<std::pair<TSkipReason, std::string>> skips;
    std::vector<int> badCRCs;
    std::vector<int> messages;
};

// Sets up an extraction of all entries with their folders, but leaves the overwrite mode alone:
// tests that need a certain one set it afterwards. The directory is not read here, as ExtractFiles
// can be called straight away.
void Prepare(TZipReader& r, const std::string& archive, const std::string& dest, Recorded& rec)
{
    r.SetZipName(archive);
    r.SetDestDir(dest);
    r.DoAll = true;
    r.RecreateDirs = true;
    r.OnSkippingFile = [&rec](TZipReader&, TSkipReason why, const std::string& name, int, bool&) {
        rec.skips.emplace_back(why, name);
    };
    r.OnBadCRC = [&rec](TZipReader&, uint32_t, uint32_t, int index) {
        rec.badCRCs.push_back(index);
    };
    r.OnHandleMessage = [&rec](TZipReader&, int id, const std::string&, const std::string&,
                               uint32_t, int& result) {
        // Recording the id and answering OK lets a test check which messages came up without a
        // user.
        rec.messages.push_back(id);
        result = IDOK;
    };
}

void SetMTime(const std::string& file, int64_t unixTime)
{
    // Sets access and modification time alike, to whole seconds, so that a file can match an
    // entry's time exactly.
    const timespec t[2] = {{unixTime, 0}, {unixTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
}

TEST(ZipReaderOverwrite, TableOfModesAgainstOlderEqualAndNewerFiles)
{
    TempDir dir;
    const std::string archive = dir.Write("a.zip", BuildZip({{.name = "f.txt", .data = "new"}}));
    int64_t entryTime = 0;
    // The archive's entry does not set a time of its own, so the default of ZipEntrySpec is the
    // time every case is measured against.
    ASSERT_TRUE(DosDateTimeToUnix(ZipEntrySpec{}.dosTime, entryTime));
    struct Case {
        TUZOverwriteMode mode;
        // For example, -86400 makes the existing file one day older than the entry, so ifNewer
        // replaces it and ifOlder does not.
        int64_t fileAge;  // existing file's time minus the entry's
        bool prompted;    // the handler's answer in Prompt mode
        bool replaced;
    };
    const Case cases[] = {
        {TUZOverwriteMode::Always, -86400, false, true},
        {TUZOverwriteMode::Always, 86400, false, true},
        {TUZOverwriteMode::Never, -86400, false, false},
        {TUZOverwriteMode::ifNewer, -86400, false, true},  // the entry is newer
        {TUZOverwriteMode::ifNewer, 0, false, false},      // equal times are never replaced
        {TUZOverwriteMode::ifNewer, 86400, false, false},
        {TUZOverwriteMode::ifOlder, -86400, false, false},
        {TUZOverwriteMode::ifOlder, 0, false, false},
        {TUZOverwriteMode::ifOlder, 86400, false, true},
        {TUZOverwriteMode::Prompt, 0, true, true},
        {TUZOverwriteMode::Prompt, 0, false, false},
    };
    for (const auto& c : cases) {
        // Each case starts from the old content again, since the case before may have replaced it.
        // The time must be set after the write, which would otherwise stamp the file with the
        // present.
        const std::string target = dir.Write("out/f.txt", "old");
        SetMTime(target, entryTime + c.fileAge);
        TZipReader r;
        Recorded rec;
        Prepare(r, archive, dir.Path() + "out", rec);
        r.OverwriteMode = c.mode;
        // Installed in every mode. The Always cases answer no here and still expect the new file,
        // so they would fail if that mode asked the handler.
        r.OnPromptForOverwrite = [&](TZipReader&, bool& overWrite, int, std::string&) {
            overWrite = c.prompted;
        };
        EXPECT_EQ(r.ExtractFiles(), c.replaced ? 1 : 0);
        EXPECT_EQ(ReadBytes(target), c.replaced ? "new" : "old")
            << int(c.mode) << " age " << c.fileAge;
        if (!c.replaced) {
            // A refused overwrite is reported once, with its reason, and is not counted in the
            // result of ExtractFiles.
            ASSERT_EQ(rec.skips.size(), 1u);
            EXPECT_EQ(rec.skips[0].first, srNoOverwrite);
        }
    }
}

TEST(ZipReaderOverwrite, PromptWithoutHandlerAsksTheHeadlessUiWhichSaysNo)
{
    TempDir dir;
    const std::string archive = dir.Write("a.zip", BuildZip({{.name = "f.txt", .data = "new"}}));
    const std::string target = dir.Write("out/f.txt", "old");
    // Neither a mode nor a handler is set, so this covers the defaults: the run comes back without
    // waiting for an answer and extracts nothing.
    TZipReader r;
    r.SetZipName(archive);
    r.SetDestDir(dir.Path() + "out");
    r.DoAll = true;
    EXPECT_EQ(r.ExtractFiles(), 0);
    EXPECT_EQ(ReadBytes(target), "old");
}

TEST(ZipReaderOverwrite, ReadOnlyFileIsReplacedOnlyWithReplaceReadOnly)
{
    TempDir dir;
    const std::string archive = dir.Write("a.zip", BuildZip({{.name = "f.txt", .data = "new"}}));
    for (bool replace : {false, true}) {
        const std::string target = dir.Write("out/f.txt", "old");
        ::chmod(target.c_str(), 0444);
        TZipReader r;
        Recorded rec;
        Prepare(r, archive, dir.Path() + "out", rec);
        r.OverwriteMode = TUZOverwriteMode::Always;
        r.ReplaceReadOnly = replace;
        r.ExtractFiles();
        EXPECT_EQ(ReadBytes(target), replace ? "new" : "old");
        // The file may still be read-only, and then the next round could not open it to write the
        // old content. Removing it needs write permission on the folder only.
        fs::remove(target);
    }
}

TEST(ZipReaderExtract, FailedEntriesLeaveTheOldFileByteForByte)
{
    TempDir dir;
    struct Case {
        std::string archive;
        std::string name;
        bool runContinues;  // later entries still extracted
    };
    // The first entry inflates to 5000 bytes but declares 100. The second follows it so that its
    // presence shows whether the run went on.
    const std::string bigger =
        dir.Write("bigger.zip", BuildZip({{.name = "readme.txt",
                                           .data = std::string(5000, 'x'),
                                           .method = 8,
                                           .declaredSize = 100},
                                          {.name = "good.txt", .data = "good"}}));
    // Claims 100000 packed bytes where only 5 are stored, so the data run into the directory and
    // then out of the file.
    const std::string cut = dir.Write("cut.zip", BuildZip({{.name = "readme.txt",
                                                            .data = "short",
                                                            .declaredSize = 5,
                                                            .declaredPacked = 100000}}));
    const Case cases[] = {
        {Fixture("badcrc.zip"), "readme.txt", true},  // stored CRC does not fit
        {bigger, "readme.txt", true},                 // more data than its stated size
        {cut, "readme.txt", false},                   // data cut short: the run ends
    };
    for (const auto& c : cases) {
        TempDir out;
        // The target exists beforehand under the name of the failing entry, so writing straight
        // into it would show as changed bytes.
        const std::string target = out.Write(c.name, "old bytes");
        EXPECT_FALSE(UnzipFile(c.archive, out.Path())) << c.archive;
        EXPECT_EQ(ReadBytes(target), "old bytes") << c.archive;
        const auto files = FilesBelow(out.Path());
        // Nothing with a dot name may stay beside the target either, so a failed entry must clean
        // up what it wrote.
        for (const auto& [name, bytes] : files) EXPECT_FALSE(name.starts_with(".")) << name;
        EXPECT_EQ(files.count("good.txt"), c.runContinues && c.archive != cut ? 1u : 0u)
            << c.archive;
    }
}

TEST(ZipReaderExtract, UnknownMethodTellsTheUserAndFailsOnlyThatEntry)
{
    TempDir dir;
    TZipReader r;
    Recorded rec;
    Prepare(r, Fixture("unknownmethod.zip"), dir.Path(), rec);
    // The entry with the unknown method is left out of the count, while fine.txt is still
    // extracted and counted.
    EXPECT_EQ(r.ExtractFiles(), 1);
    EXPECT_EQ(rec.messages, std::vector<int>{197});
    EXPECT_EQ(FilesBelow(dir.Path()).size(), 1u);
    EXPECT_TRUE(fs::exists(dir.File("fine.txt")));
}

TEST(ZipReaderExtract, OutputPastTheRunLimitIsDamagedAndLeavesNothing)
{
    TempDir dir;
    // Each entry unpacks to 3 MiB of zeros. Either one fits the 4 MiB limit set below, but
    // together they need 6 MiB.
    const std::string bomb = dir.Write(
        "bomb.zip", BuildZip({{.name = "a.bin", .data = std::string(3 << 20, '\0'), .method = 8},
                              {.name = "b.bin", .data = std::string(3 << 20, '\0'), .method = 8}}));
    TZipReader r;
    Recorded rec;
    Prepare(r, bomb, dir.Path() + "out", rec);
    r.MaxTotalBytes = 4 << 20;
    EXPECT_EQ(r.ExtractFiles(), 1);
    // The limit holds for the sum over the run: entry 0 stays, and entry 1 is reported like a bad
    // CRC and leaves no file.
    EXPECT_EQ(rec.badCRCs, std::vector<int>{1});
    EXPECT_EQ(FilesBelow(dir.Path() + "out").size(), 1u);
}

// Bytes this process has handed to write() so far.
int64_t BytesWritten()
{
    // The wchar counter covers the whole process and only grows, so callers take the difference of
    // two readings.
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("wchar:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

// Entries whose data overlap: each local header is followed by a stored block quoting the next
// header, and the last by one deflated kernel, so every entry unpacks the headers after its own
// and then the whole kernel again.
std::string OverlappingBomb(int entries, const std::string& kernelOutput)
{
    using test::PutLE;
    const std::string kernel = test::Deflate(kernelOutput);
    // Starting at 100 keeps every name at four characters for up to 900 entries. The offsets below
    // rely on all headers having the same length.
    auto name = [](int i) { return "f" + std::to_string(100 + i); };
    // A header is 30 fixed bytes plus the name, 34 here. The quote is the 5-byte prefix of a
    // stored deflate block: one byte for the block type, two for the length and two for its
    // complement.
    const size_t headerSize = 30 + name(0).size(), quoteSize = 5;
    // The offset just behind the kernel, where the data of every entry end. For 12 entries it is
    // 11 * 39 + 34 = 463 plus the kernel's size.
    const size_t end = (entries - 1) * (headerSize + quoteSize) + headerSize + kernel.size();
    // Each header holds its entry's CRC and sizes, and is part of the entries before it: made
    // from the last one back.
    std::vector<std::string> headers(entries);
    std::string quoted;  // the headers after the current one
    // An entry's CRC covers the headers after it, so those must be finished first. The last entry
    // unpacks to the kernel output alone; with 12 entries, the first adds 11 * 34 = 374 bytes of
    // headers.
    for (int i = entries - 1; i >= 0; --i) {
        const std::string output = quoted + kernelOutput;
        std::string& h = headers[i];
        PutLE(h, 0x04034B50, 4);
        PutLE(h, 20, 2);
        PutLE(h, 0, 2);
        PutLE(h, 8, 2);
        PutLE(h, ZipEntrySpec{}.dosTime, 4);
        PutLE(h, crc32(0, reinterpret_cast<const Bytef*>(output.data()), output.size()), 4);
        // The packed size runs from the end of this header to the common end, and so spans all
        // later headers and quotes. For the first of 12 entries that is 429 bytes plus the kernel;
        // for the last it is the kernel alone.
        PutLE(h, end - (i * (headerSize + quoteSize) + headerSize), 4);
        PutLE(h, output.size(), 4);
        PutLE(h, name(i).size(), 2);
        PutLE(h, 0, 2);
        h += name(i);
        // The new header goes in front, because the entry before this one unpacks it first.
        quoted = h + quoted;
    }
    std::string body, central;
    for (int i = 0; i < entries; ++i) {
        const size_t offset = body.size();
        body += headers[i];
        if (i + 1 < entries) {
            body += '\0';  // a stored block, not the last, quoting the next header
            // The length and its one's complement, as a stored block requires: 34 gives 0x0022 and
            // 0xFFDD. Without the match an inflater rejects the block.
            PutLE(body, headerSize, 2);
            PutLE(body, ~headerSize & 0xFFFF, 2);
        }
        PutLE(central, 0x02014B50, 4);
        PutLE(central, (3u << 8) | 20, 2);
        // Skips the 4-byte signature and takes the other 26 fixed bytes. The central header has
        // the same fields in the same order after its own version field, so both copies agree on
        // CRC and sizes.
        central += headers[i].substr(4, 26);  // the local header's fields from its version on
        // Three 2-byte fields in one go: comment length, starting disk and internal attributes.
        PutLE(central, 0, 6);
        PutLE(central, 0100644u << 16, 4);
        PutLE(central, offset, 4);
        central += name(i);
    }
    // The kernel is stored once, directly behind the last header, and closes the deflate stream of
    // every entry.
    body += kernel;
    std::string out = body + central;
    PutLE(out, 0x06054B50, 4);
    PutLE(out, 0, 4);
    PutLE(out, entries, 2);
    PutLE(out, entries, 2);
    PutLE(out, central.size(), 4);
    PutLE(out, body.size(), 4);
    PutLE(out, 0, 2);
    return out;
}

TEST(ZipReaderExtract, BombsAreRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first archive promises over 48 MiB, as 12 entries each unpack the same 4 MiB kernel. The
    // second holds 8 MiB of zeros but declares 2 GiB.
    const Case cases[] = {
        {"overlapping entries", OverlappingBomb(12, std::string(4 << 20, '\0'))},
        {"an entry declaring 2 GiB", BuildZip({{.name = "big",
                                                .data = std::string(8 << 20, '\0'),
                                                .method = 8,
                                                .declaredSize = int64_t(2) << 30}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = dir.Write(std::string(c.name) + ".zip", c.bytes);
        const std::string out = dir.Path() + c.name;
        fs::create_directories(out);
        // Taken after the archive is written and the folder made, so that only the extraction's
        // own writes are counted.
        const int64_t before = BytesWritten();
        EXPECT_FALSE(UnzipFile(archive, out));
        // One MiB leaves room for small writes such as test output, while unpacking even one entry
        // would take at least 4 MiB.
        EXPECT_LT(BytesWritten() - before, 1 << 20);
        EXPECT_TRUE(FilesBelow(out).empty());
    }
    // Info-ZIP unzip sees the same bomb in it.
    std::string said;
    if (FILE* p =
            ::popen(("unzip -t '" + dir.Path() + "overlapping entries.zip' 2>&1").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, n);
        ::pclose(p);
    }
    // This needs an unzip command that detects overlaps. If it cannot be run, the shell's message
    // is caught through the redirected error output and shown with the failure.
    EXPECT_NE(said.find("overlapped components"), std::string::npos) << said;
}

TEST(ZipReaderExtract, TraversalCorpusWritesNothingOutsideTheFolder)
{
    TempDir dir;
    const std::string outside = dir.Path() + "outside";
    fs::create_directories(outside);
    // Three levels deep, so that a name climbing up to three folders still lands inside the
    // temporary folder, where the full listing below would show it.
    const std::string dest = dir.Path() + "a/b/dest";
    fs::create_directories(dest);
    // A link already in the destination, named like a folder of the archive.
    fs::create_symlink(outside, dest + "/inner");
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        // inner/ok2.txt has a sound name but meets the link: not written, still listed.
        {"traversal.zip", {"ok.txt", "inner/ok2.txt"}},
        {"nulname.zip", {"fine.txt"}},
        {"symlink.zip", {"readme.txt"}},
    };
    for (const auto& [archive, listed] : cases) {
        std::vector<std::string> list;
        // The call returns false for the bad entries but still fills the list, so callers may not
        // take false to mean that nothing was extracted.
        EXPECT_FALSE(UnzipFileList(Fixture(archive), dest, list)) << archive;
        EXPECT_EQ(list, listed) << archive;
    }
    // A write that followed the link named inner would have ended up here.
    EXPECT_TRUE(fs::is_empty(outside));
    std::vector<std::string> everything;
    // The iterator does not follow links by default, so inner appears as one item without
    // contents. Relative names keep the comparison independent of where the temporary folder lies.
    for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
        everything.push_back(e.path().lexically_relative(dir.Path()).generic_string());
    std::sort(everything.begin(), everything.end());
    EXPECT_EQ(everything, (std::vector<std::string>{"a", "a/b", "a/b/dest", "a/b/dest/fine.txt",
                                                    "a/b/dest/inner", "a/b/dest/ok.txt",
                                                    "a/b/dest/readme.txt", "outside"}));
    // The link must also survive as a link, not be swapped for a real folder to make room for the
    // entry.
    EXPECT_TRUE(fs::is_symlink(dest + "/inner"));
}

TEST(ZipReaderExtract, UnixModesLoseSetuidAndZeroKeepsTheDefault)
{
    TempDir dir;
    // The upper 16 bits of the attributes hold the Unix mode: 0104755 is a regular file with
    // setuid and 0755. For the entry with host 0 the low bits count instead, where 1 means
    // read-only.
    const std::string archive =
        dir.Write("m.zip", BuildZip({{.name = "suid", .data = "x", .attributes = 0104755u << 16},
                                     {.name = "plain", .data = "y", .attributes = 0},
                                     {.name = "dosro", .data = "z", .host = 0, .attributes = 1}}));
    ASSERT_TRUE(UnzipFile(archive, dir.Path() + "out"));
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() + "out/suid").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((dir.Path() + "out/plain").c_str(), &st), 0);
    // The mask can only be read by setting another, so it is put back at once. With a mask of 022
    // the expected default is 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    ASSERT_EQ(::stat((dir.Path() + "out/dosro").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    int64_t entryTime = 0;
    DosDateTimeToUnix(ZipEntrySpec{}.dosTime, entryTime);
    // The stat data are still those of dosro, so this shows that making a file read-only does not
    // cost it the entry's time.
    EXPECT_EQ(st.st_mtime, entryTime);
}

TEST(ZipReaderDirectory, DamagedDirectoriesAreRebuiltFromLocalHeaders)
{
    // Two central records on one local header, and an end record found in the comment (the
    // one nearest the end wins) that points nowhere: both read the local headers instead.
    for (const char* name : {"duplicate.zip", "fakesig.zip"}) {
        TempDir dir;
        TZipReader r;
        Recorded rec;
        Prepare(r, Fixture(name), dir.Path(), rec);
        // Rebuilding must be asked for: this mode makes the reader search for local headers where
        // the directory cannot be used.
        r.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
        r.ReadDirectory();
        // Each fixture has a single local header, so the duplicate central record must not give a
        // second entry.
        EXPECT_EQ(r.EntryCount(), 1) << name;
        EXPECT_EQ(r.ExtractFiles(), 1) << name;
        EXPECT_EQ(FilesBelow(dir.Path()).size(), 1u) << name;
    }
}

TEST(ZipReaderDirectory, FoldersOnlyMasksSortingAndReReading)
{
    TempDir dir;
    const std::string folders =
        dir.Write("f.zip", BuildZip({{.name = "a/", .data = ""}, {.name = "a/b/", .data = ""}}));
    // An archive with no files in it still counts as success, as long as its folders could be
    // made.
    EXPECT_TRUE(UnzipFile(folders, dir.Path() + "f"));
    EXPECT_TRUE(fs::is_directory(dir.Path() + "f/a/b"));

    TZipReader r;
    Recorded rec;
    Prepare(r, Fixture("deflated.zip"), dir.Path() + "m", rec);
    r.ReadDirectory();
    // The second call finds the directory already loaded and does not go back to the file, as the
    // counter shows.
    r.ReadDirectory();
    EXPECT_EQ(r.DirectoryReads(), 1);
    r.DoAll = false;
    r.FilesList = {"*.INI"};  // case is ignored; the star crosses folders
    EXPECT_EQ(r.ExtractFiles(), 1);
    // A run uses up the list, so it must be filled again before the next ExtractFiles with DoAll
    // off.
    EXPECT_TRUE(r.FilesList.empty());
    EXPECT_EQ(FilesBelow(dir.Path() + "m").count("bin/lang/en.ini"), 1u);
    // Without folders the entry's path is dropped and bin/data.dat lands directly in the
    // destination.
    r.RecreateDirs = false;
    r.FilesList = {"bin/data.dat"};
    EXPECT_EQ(r.ExtractFiles(), 1);
    EXPECT_TRUE(fs::exists(dir.Path() + "m/data.dat"));

    // Sorting changes what an index refers to, so indexes kept from before no longer fit. Valid
    // ones here run from 0 to 4.
    r.Sort(TZipSortMode::ByName);
    EXPECT_EQ(r.GetEntryName(0), "bin/");
    EXPECT_EQ(r.GetEntryName(4), "readme.txt");
    EXPECT_THROW(r.GetEntryName(5), EListError);
    EXPECT_EQ(r.DirectoryReads(), 1);
}

TEST(ZipReaderDirectory, EndRecordSearchFindsTheLastRecordWithinReach)
{
    TempDir dir;
    const std::string good = BuildZip({{.name = "a.txt", .data = "alpha"}}, "hello");
    TZipReader r;
    r.SetZipName(dir.Write("good.zip", good));
    r.ReadDirectory();
    EXPECT_EQ(r.GetZipComment(), "hello");
    // 70000 junk bytes behind the record put it out of reach of the search.
    TZipReader junk;
    // The search reaches back 65557 bytes at most, the record plus the longest comment, and 70000
    // lies beyond that.
    junk.SetZipName(dir.Write("junk.zip", good + std::string(70000, 'j')));
    // One and the same file gives three outcomes, chosen by IncompleteZipMode alone. The reader is
    // reused after each exception, so a failed read must leave it ready for another try.
    EXPECT_THROW(junk.ReadDirectory(), EIncompleteZip);
    junk.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
    EXPECT_THROW(junk.ReadDirectory(), ENotAZipFile);
    junk.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    junk.ReadDirectory();
    EXPECT_EQ(junk.EntryCount(), 1);
}

TEST(ZipReaderNames, ZipNameWithQuestionMarkNeverOpensADialogHeadless)
{
    TZipReader r;
    // A question mark as the last part of the path asks for a name just as a bare one does;
    // without a user that ends as a cancel.
    EXPECT_THROW(r.SetZipName("/tmp/?"), EUserCanceled);
    EXPECT_THROW(r.SetDestDir("?"), EUserCanceled);
    r.SetDestDir("/some/where/");
    // The destination loses its trailing slash, while the root folder below gains one, so code
    // joining paths must treat the two differently.
    EXPECT_EQ(r.DestDir(), "/some/where");
    r.SetRootDir("bin");
    EXPECT_EQ(r.RelativePathList, std::vector<std::string>{"bin/"});
}

}  // namespace
}  // namespace sorvel
