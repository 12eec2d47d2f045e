/*
 * Exercises the file and folder routines on real files: sizes, dates, tree deletion, tree copying
 * and folder listing. Each test lays out files, links or a pipe in its own TempDir, calls the
 * routine, then checks the return value or looks at the disk again. Errors are expected as -1, 0
 * or false, while CopyFolderTree is judged only by what it leaves behind. Links are planted so
 * that following one would visibly touch data outside the tree.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/Funs.h"
#include "support/TempDir.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

TEST(GetFileSizeByName, CountsBeyondFourGibibytes)
{
    test::TempDir dir;
    const std::string name = dir.Write("sparse.bin", "");
    // truncate extends the empty file to 5368709120 bytes without writing data. A size cut to 32
    // bits would come back as 1073741824.
    ASSERT_EQ(truncate(name.c_str(), int64_t{5} << 30), 0);
    EXPECT_EQ(GetFileSizeByName(name), int64_t{5} << 30);
    EXPECT_EQ(GetFileSizeByName(dir.File("missing")), -1);
    EXPECT_EQ(GetFileSizeByName(""), -1);
}

TEST(FileDates, SetTimesReadBackAsLocalTime)
{
    test::TempDir dir;
    const std::string name = dir.Write("f.txt", "x");
    const TDateTime accessed = EncodeDate(2010, 1, 2) + EncodeTime(3, 4, 5, 600);
    const TDateTime modified = EncodeDate(2011, 8, 31) + EncodeTime(23, 59, 58);
    ASSERT_TRUE(SetFileDates(name, 0, accessed, modified));
    // The tolerance is in days: 1e-6 is about 0.09 s, so losing the 600 ms of the access time
    // (about 6.9e-6) would fail.
    EXPECT_NEAR(GetFileDate(name, 1), accessed, 1e-6);
    EXPECT_NEAR(GetFileModifiedDate(name), modified, 1e-6);
    // The single-date call must move the access time too, which selector 1 reads back.
    ASSERT_TRUE(SetFileDate(name, modified));
    EXPECT_NEAR(GetFileDate(name, 1), modified, 1e-6);
}

TEST(FileDates, FailuresGiveZeroOrFalseAndNothingWaits)
{
    test::TempDir dir;
    const std::string name = dir.Write("f.txt", "x");
    // The file exists here, so the 0 comes from the selector 3 and not from a failed lookup.
    EXPECT_EQ(GetFileDate(name, 3), 0);
    EXPECT_EQ(GetFileDate(dir.File("missing"), 2), 0);
    EXPECT_FALSE(SetFileDate(dir.File("missing"), 40000));
    EXPECT_FALSE(SetFileDate(dir.Path(), 40000)) << "a folder is not opened for writing";
    // A named pipe without a writer or reader answers at once instead of holding the caller.
    const std::string pipe = dir.File("pipe");
    // Opening a pipe normally blocks until its other end is opened, so a plain open in either
    // routine would hang the run instead of failing it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_GT(GetFileModifiedDate(pipe), 0);
    EXPECT_FALSE(SetFileDate(pipe, 40000));
}

TEST(DeleteFolderTree, EmptiesTheTreeWithoutFollowingLinksOut)
{
    test::TempDir dir;
    // Both links in the tree lead to this file, one through its folder and one directly, so
    // following either would lose it.
    const std::string outside = dir.Write("outside/keep.txt", "precious");
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/b.txt", "b");
    dir.Write("tree/sub/deeper/c.txt", "c");
    fs::create_directory_symlink(dir.File("outside"), dir.File("tree/sub/linkdir"));
    fs::create_symlink(outside, dir.File("tree/linkfile"));

    EXPECT_TRUE(DeleteFolderTree(dir.File("tree")));
    EXPECT_EQ(test::ReadBytes(outside), "precious");
    EXPECT_TRUE(fs::is_empty(dir.File("tree")));
    // The folder itself goes only when it held nothing.
    EXPECT_TRUE(DeleteFolderTree(dir.File("tree")));
    EXPECT_FALSE(fs::exists(dir.File("tree")));

    EXPECT_FALSE(DeleteFolderTree(""));
    // The second call removed the folder, so this is the missing-folder case.
    EXPECT_FALSE(DeleteFolderTree(dir.File("tree")));
    fs::create_directory_symlink(dir.File("outside"), dir.File("link"));
    // With a trailing slash the system resolves the link to its target, so the link has to be
    // noticed in both spellings.
    for (const std::string& link : {dir.File("link"), dir.File("link") + "/"})
        EXPECT_FALSE(DeleteFolderTree(link)) << link << ": a link to a folder is not a folder here";
    EXPECT_TRUE(fs::exists(outside));
}

TEST(CopyFolderTree, CopiesFilesAndFoldersButNotHiddenNamesOrLinks)
{
    test::TempDir dir;
    const std::string secret = dir.Write("secret.txt", "secret");
    dir.Write("src/a.txt", "new a");
    dir.Write("src/.hidden", "h");
    dir.Write("src/.git/x", "x");
    dir.Write("src/sub/b.txt", "b");
    fs::create_symlink(secret, dir.File("src/leak.txt"));
    // This link points to the folder that holds src itself, so following it would copy src into
    // itself again and again.
    fs::create_directory_symlink(dir.Path(), dir.File("src/up"));
    // The source is read-only, but its copy must be writable by the owner: the mode is not carried
    // over unchanged.
    ASSERT_EQ(chmod((dir.File("src/sub/b.txt")).c_str(), 0444), 0);
    // A link in the destination is replaced, never written through.
    const std::string victim = dir.Write("victim.txt", "untouched");
    fs::create_directories(dir.File("dst"));
    fs::create_symlink(victim, dir.File("dst/a.txt"));

    CopyFolderTree(dir.File("src/"), dir.File("dst/"));
    EXPECT_EQ(test::ReadBytes(dir.File("dst/a.txt")), "new a");
    EXPECT_FALSE(fs::is_symlink(dir.File("dst/a.txt")));
    EXPECT_EQ(test::ReadBytes(victim), "untouched");
    EXPECT_EQ(test::ReadBytes(dir.File("dst/sub/b.txt")), "b");
    EXPECT_TRUE((fs::status(dir.File("dst/sub/b.txt")).permissions() & fs::perms::owner_write) !=
                fs::perms::none);
    // symlink_status does not follow links, so a copied link counts as present even if its target
    // is missing.
    for (const char* absent : {"dst/.hidden", "dst/.git", "dst/leak.txt", "dst/up"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File(absent)))) << absent;

    // A source or a destination that is itself a link is refused.
    fs::create_directories(dir.File("outside"));
    fs::create_directory_symlink(dir.File("outside"), dir.File("linked"));
    CopyFolderTree(dir.File("src/"), dir.File("linked/"));
    EXPECT_TRUE(fs::is_empty(dir.File("outside")));
    fs::create_directory_symlink(dir.File("src"), dir.File("srclink"));
    CopyFolderTree(dir.File("srclink/"), dir.File("fromlink/"));
    // Only the file is checked; whether the folder fromlink gets created is left open.
    EXPECT_FALSE(fs::exists(dir.File("fromlink/a.txt")));

    CopyFolderTree(dir.File("src/"), dir.File("made/with/parents/"));
    EXPECT_EQ(test::ReadBytes(dir.File("made/with/parents/sub/b.txt")), "b");
}

TEST(ListFolderFiles, ListsFilesOnlyInNameOrder)
{
    test::TempDir dir;
    dir.Write("Language/eng.ini", "");
    dir.Write("Language/chs.ini", "");
    dir.Write("Language/.swp", "");
    dir.Write("Language/cht/genre.txt", "");
    // The entry already in the list must survive, so results are appended. The hidden file, the
    // subfolder and its contents are left out, and chs comes before eng although it was written
    // later.
    std::vector<std::string> list{"kept"};
    ListFolderFiles(dir.File("Language"), list);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", dir.File("Language/chs.ini"),
                                              dir.File("Language/eng.ini")}));
}

}  // namespace
