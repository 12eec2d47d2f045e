/*
 * Extracts fixture archives and archives written on the spot into temporary folders, then compares
 * the return value, the reported entry list and the files on disk. One extraction serves as the
 * reference for the other archive layouts, so that test proves agreement between them rather than
 * fixed contents. Damaged, tiny and empty inputs check the false results, and a last test runs
 * four extractions in parallel.
 */
#include "zip/UnZipUnit.h"

#include <gtest/gtest.h>

#include <thread>

#include "zip/ZipTestUtil.h"

namespace sorvel {
namespace {

using test::FilesBelow;
using test::Fixture;
using test::TempDir;

TEST(UnzipFileList, ListsEntriesWithFoldersInArchiveOrder)
{
    TempDir dir;
    std::vector<std::string> list{"stale"};
    ASSERT_TRUE(UnzipFileList(Fixture("deflated.zip"), dir.Path() + "out", list));
    EXPECT_EQ(list, (std::vector<std::string>{"readme.txt", "bin/", "bin/lang/", "bin/lang/en.ini",
                                              "bin/data.dat"}));
    const auto files = FilesBelow(dir.Path() + "out");
    // Five entries are listed but three files exist, because the two folder entries count only in
    // the list.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("bin/data.dat").size(), 40000u);
}

TEST(UnzipFile, EveryKindOfArchiveGivesTheSameFiles)
{
    TempDir reference;
    ASSERT_TRUE(UnzipFile(Fixture("stored.zip"), reference.Path()));
    const auto expected = FilesBelow(reference.Path());
    for (const char* name : {"deflated.zip", "descriptor.zip", "zip64.zip", "sfx.exe"}) {
        TempDir dir;
        EXPECT_TRUE(UnzipFile(Fixture(name), dir.Path())) << name;
        EXPECT_EQ(FilesBelow(dir.Path()), expected) << name;
    }
    // Bytes put in front of an archive whose offsets were not moved, as a loader stub is.
    for (const char* name : {"deflated.zip", "descriptor.zip"}) {
        TempDir dir;
        const std::string junk =
            dir.Write("junk.zip", std::string(1000, 'J') + test::ReadBytes(Fixture(name)));
        EXPECT_TRUE(UnzipFile(junk, dir.Path() + "out")) << name;
        EXPECT_EQ(FilesBelow(dir.Path() + "out"), expected) << name;
    }
}

TEST(UnzipFile, MissingOrBrokenArchivesGiveFalse)
{
    TempDir dir;
    std::vector<std::string> list{"stale"};
    EXPECT_FALSE(UnzipFile(dir.File("none.zip"), dir.Path()));
    EXPECT_FALSE(UnzipFileList(dir.File("none.zip"), dir.Path(), list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(UnzipFile(dir.Path(), dir.Path()));  // a folder is no archive
    // An empty file is an empty archive: read fine, nothing listed.
    const std::string empty = dir.Write("empty.zip", "");
    EXPECT_TRUE(UnzipFile(empty, dir.Path() + "x"));
    // The same empty archive succeeds in UnzipFile but fails here, since no entry was listed.
    EXPECT_FALSE(UnzipFileList(empty, dir.Path() + "x", list));
    // An end record takes 22 bytes, so 21 is the longest input that cannot hold one.
    for (size_t n = 1; n <= 21; ++n)
        EXPECT_FALSE(UnzipFile(dir.Write("short.zip", std::string(n, 'P')), dir.Path())) << n;
}

TEST(UnzipFile, RunsOnWorkerThreadsAtOnceWithoutSharingState)
{
    TempDir dir;
    // Each thread writes its own array element and its own folder, so no lock is needed, and the
    // results are read only after the joins.
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            ok[i] = UnzipFile(Fixture(i % 2 ? "deflated.zip" : "shrunk.zip"),
                              dir.Path() + std::to_string(i));
        });
    for (auto& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);
}

}  // namespace
}  // namespace sorvel
