// Installing a staged set: a kill at any moment leaves the old set or the new one once the next
// start has recovered, and the next start clears what interrupted work left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "network/StagedInstall.h"
#include "network/UpdateTestUtil.h"
#include "stationdb/RadioTextDB.h"
#include "support/stationdb/StationTableBuilder.h"
#include "zip/ZipTestUtil.h"

namespace sorvel::test {
namespace {

namespace fs = std::filesystem;

// Station lines of one generation: ids 1..count, each name telling the generation.
std::vector<std::string> StationLines(const std::string& generation, int count)
{
    std::vector<std::string> lines;
    for (int id = 1; id <= count; ++id)
        lines.push_back(std::to_string(id) + "\t" + generation + " " + std::to_string(id) +
                        "\tPop\tLand\t\tCity\tEnglish\t2\t\t128\t\t\thttp://x/\t\thttp://" +
                        generation + ".example/" + std::to_string(id));
    return lines;
}

// What a later start reads from the system table: the generation of every station found, and
// how many there were.
std::pair<std::set<std::string>, int> ReadGenerations(int maxId)
{
    std::set<std::string> generations;
    int found = 0;
    TRadioTable table;
    for (int id = 1; id <= maxId; ++id) {
        table.SelectTableForId(id);
        table.Open();
        table.ReadStationByID(id);
        if (table.VID.empty()) continue;
        ++found;
        const std::string generation = table.VRadioName.substr(0, table.VRadioName.find(' '));
        const bool whole =
            table.VRadioName == generation + " " + std::to_string(id) &&
            table.VStreamURL == "http://" + generation + ".example/" + std::to_string(id);
        generations.insert(whole ? generation : "torn");
    }
    return {generations, found};
}

// Names below folder that interrupted work leaves behind.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".sorvel-new") != std::string::npos ||
            name.find(".sorvel-old") != std::string::npos ||
            name.find(".part") != std::string::npos || name.ends_with(".jnl") ||
            name.ends_with(".stage"))
            found.push_back(e.path().string());
    }
    return found;
}

// The update tests' program folder, without a site: these install from local archives.
using StagedInstall = UpdateFixture;

TEST_F(StagedInstall, AKillAtAnyMomentLeavesTheOldSetOrTheNewOne)
{
    constexpr int kOld = 40, kNew = 55;
    // The new generation as the site ships it: table, both index files, a tree.
    TempDir site;
    fs::create_directories(site.File("Data/eng"));
    ASSERT_TRUE(WriteStationTable(site.File("Data/eng/data.dat"), StationLines("new", kNew), true));
    site.Write("Data/eng/treesys.dat", "new tree");
    const std::string archive = site.File("data_eng.zip");
    BuildZip(archive, {{"Data/eng/data.dat", ReadBytes(site.File("Data/eng/data.dat"))},
                       {"Data/eng/data.idp", ReadBytes(site.File("Data/eng/data.idp"))},
                       {"Data/eng/data.idi", ReadBytes(site.File("Data/eng/data.idi"))},
                       {"Data/eng/treesys.dat", "new tree"}});
    const std::string stage = app.File("temp/data_eng.stage/");

    // The steps: journal, four files placed, journal complete, four renames, journal gone. A
    // moment past the last lets the install finish; the moments come in a seeded order.
    constexpr int kSteps = 1 + 4 + 1 + 4 + 1, kComplete = 1 + 4 + 1;
    std::vector<int> moments;
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k <= kSteps + 1; ++k) moments.push_back(k);
    std::shuffle(moments.begin(), moments.end(), std::mt19937(20261213));
    ASSERT_GE(moments.size(), 30u);

    std::set<std::string> seen;
    for (const int killAt : moments) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        fs::remove_all(app.File("Data"));
        fs::remove_all(app.File("temp"));
        fs::create_directories(app.File("Data/eng"));
        ASSERT_TRUE(
            WriteStationTable(app.File("Data/eng/data.dat"), StationLines("old", kOld), true));
        // A partial entry that an older version left in the data folder.
        app.Write("Data/eng/.data.dat.part123456-7", "half");

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int step = 0;
            const auto stepDone = [&] {
                if (++step == killAt) raise(SIGKILL);
            };
            if (killAt == 0) raise(SIGKILL);  // while still unpacking, as far as Data is concerned
            const bool ok = StageArchive(DefaultUnzipRoutines(), archive, stage) &&
                            InstallStagedSet(stage, app.Path(), JournalOfStage(stage), stepDone);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0);

        RecoverInstalls(app.Path());
        const auto [generations, found] = ReadGenerations(kNew);
        ASSERT_EQ(generations.size(), 1u);
        const std::string generation = *generations.begin();
        seen.insert(generation);
        EXPECT_EQ(found, generation == "new" ? kNew : kOld);
        // Once the set was complete on disk, the next start finishes it.
        EXPECT_EQ(generation, killAt >= kComplete || WIFEXITED(status) ? "new" : "old");
        EXPECT_EQ(Leftovers(app.Path()), std::vector<std::string>{});
    }
    EXPECT_EQ(seen, (std::set<std::string>{"old", "new"}));
}

// Entry names whose line breaks would make journal lines of their own, naming a file and an empty
// folder outside the program folder: the archive is refused, and a kill after any of the first
// steps and the next start's recovery leave both where they are.
TEST_F(StagedInstall, AnEntryNameNeverReachesOutsideTheProgramFolder)
{
    TempDir outside;
    const std::string notes = outside.File("notes.txt");
    const std::string empty = outside.File("empty");
    const std::string archive = app.File("data_eng.zip");
    {
        ZipEntrySpec file, folder, table;
        file.name = "Data/eng/a\n+" + notes;
        folder.name = "Data/eng/b\n^" + empty + "/";
        table.name = "Data/eng/data.dat";
        file.data = table.data = "new";
        std::ofstream(archive, std::ios::binary) << BuildZip({table, file, folder});
    }
    const std::string stage = app.File("temp/data_eng.stage/");
    for (const int killAt : {1, 2, 3, 0}) {
        SCOPED_TRACE(killAt ? "killed after step " + std::to_string(killAt) : "not killed");
        outside.Write("notes.txt", "mine");
        fs::create_directories(empty);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int step = 0;
            const bool ok = StageArchive(DefaultUnzipRoutines(), archive, stage) &&
                            InstallStagedSet(stage, app.Path(), JournalOfStage(stage), [&] {
                                if (++step == killAt) raise(SIGKILL);
                            });
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        RecoverInstalls(app.Path());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the archive was taken";
        EXPECT_EQ(ReadBytes(notes), "mine");
        EXPECT_TRUE(fs::is_directory(empty));
        EXPECT_EQ(ReadBytes(app.File("Data/eng/data.dat")), "old table");
    }
}

// A journal line that names anything outside the program folder (as an earlier version wrote for
// such entry names) is ignored by the next start and by a rollback; an install refuses a target
// or a folder outside the folder it installs into, and a name holding a line break.
TEST_F(StagedInstall, NoJournalLineReachesOutsideTheProgramFolder)
{
    TempDir outside;
    const std::string notes = outside.File("notes.txt");
    const std::string empty = outside.File("empty");
    const std::string outsideName = fs::path(outside.Path()).parent_path().filename();
    const std::string target = app.File("Data/eng/data.dat");
    const std::string journal = app.File("temp/data_eng.stage.jnl");
    const auto prepare = [&] {
        outside.Write("notes.txt", "mine");
        fs::create_directories(empty);
        app.Write("Data/eng/data.dat.sorvel-old", "old table");
        app.Write("Data/eng/data.dat", "new table");
        app.Write("temp/data_eng.stage.jnl", "place\n^" + empty + "\n+" + notes + "\n+" +
                                                 app.Path() + "../" + outsideName +
                                                 "/notes.txt\n=" + target + "\n");
    };
    const std::pair<const char*, std::function<void()>> readers[] = {
        {"the next start", [&] { RecoverInstalls(app.Path()); }},
        {"a rollback", [&] { EXPECT_TRUE(RollBackInstall(journal, app.Path())); }},
    };
    for (const auto& [what, read] : readers) {
        SCOPED_TRACE(what);
        prepare();
        read();
        EXPECT_EQ(ReadBytes(notes), "mine");
        EXPECT_TRUE(fs::is_directory(empty));
        EXPECT_EQ(ReadBytes(target), "old table") << "the line inside is rolled back";
        EXPECT_EQ(Leftovers(app.Path()), std::vector<std::string>{});
    }

    const std::string source = app.Write("new.dat", "new");
    struct Case {
        const char* what;
        TInstallSet set;
    };
    const Case cases[] = {
        {"a target outside", {app.File("dest/"), {}, {{source, notes}}}},
        {"a target reaching up", {app.File("dest/"), {}, {{source, app.File("dest/../x.dat")}}}},
        {"a line break", {app.File("dest/"), {}, {{source, app.File("dest/a\n+") + notes}}}},
        {"a folder outside", {app.File("dest/"), {outside.File("new/")}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        EXPECT_FALSE(InstallFileSet(c.set, app.File("temp/j.jnl"), true, TInstallEnd::Finish));
        EXPECT_EQ(ReadBytes(notes), "mine");
        EXPECT_FALSE(fs::exists(outside.File("new")));
        EXPECT_FALSE(fs::exists(app.File("dest")));
        EXPECT_FALSE(fs::exists(app.File("temp/j.jnl")));
    }
}

TEST_F(StagedInstall, ASetThatCannotBePlacedLeavesTheFolderAsItWas)
{
    app.Write("dest/a.dat", "old a");
    app.Write("dest/b.dat", "old b");
    app.Write("stage/a.dat", "new a");
    app.Write("stage/b.dat/inner", "new b");  // b.dat is a file in dest: cannot be placed
    EXPECT_FALSE(InstallStagedSet(app.File("stage/"), app.File("dest/"), app.File("j.jnl")));
    EXPECT_EQ(ReadBytes(app.File("dest/a.dat")), "old a");
    EXPECT_EQ(ReadBytes(app.File("dest/b.dat")), "old b");
    EXPECT_EQ(Leftovers(app.Path()), std::vector<std::string>{});
}

TEST_F(StagedInstall, AFailureAtAnyStepPutsTheOldSetBack)
{
    // A stage folder too deep to be listed: its path passes the system's limit.
    const auto makeDeepStage = [this] {
        // Made one level at a time from inside, as only relative names stay short enough.
        const int root = ::open(app.File("stage").c_str(), O_RDONLY | O_DIRECTORY);
        int dir = root;
        for (int level = 0; level < 22; ++level) {
            const std::string name(200, 'd');
            ::mkdirat(dir, name.c_str(), 0700);
            const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
            if (dir != root) ::close(dir);
            dir = next;
        }
        const int file = ::openat(dir, "deep.dat", O_WRONLY | O_CREAT, 0600);
        ::close(file);
        ::close(dir);
        ::close(root);
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void(int step)> onStep;
    };
    const Case cases[] = {
        {"a listing error", makeDeepStage, {}},
        {"a rename refused midway",
         {},
         [this](int step) {
             // After the first rename, the second new file is taken away under the install.
             if (step == 1 + 4 + 1 + 1) fs::remove(app.File("dest/b.dat.sorvel-new"));
         }},
        {"a target in the way",
         [this] {
             app.Write("stage/c.dat", "new c");
             fs::create_directories(app.File("dest/c.dat/inner"));
         },
         {}},
    };
    // rm walks a tree whose paths are too long for the library.
    const auto removeStage = [this] { RunCommand({"rm", "-rf", app.File("stage")}, app.Path()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(app.File("dest"));
        removeStage();
        app.Write("dest/a.dat", "old a");
        app.Write("dest/b.dat", "old b");
        app.Write("stage/a.dat", "new a");
        app.Write("stage/b.dat", "new b");
        app.Write("stage/new.dat", "new file");
        app.Write("stage/new/sub/n.dat", "new file in a new folder");
        if (c.prepare) c.prepare();
        int step = 0;
        EXPECT_FALSE(
            InstallStagedSet(app.File("stage/"), app.File("dest/"), app.File("j.jnl"), [&] {
                if (c.onStep) c.onStep(++step);
            }));
        EXPECT_EQ(ReadBytes(app.File("dest/a.dat")), "old a");
        EXPECT_EQ(ReadBytes(app.File("dest/b.dat")), "old b");
        EXPECT_FALSE(fs::exists(app.File("dest/new.dat")));
        EXPECT_FALSE(fs::exists(app.File("dest/new"))) << "a folder the install made";
        EXPECT_FALSE(fs::exists(app.File("j.jnl")));
        removeStage();
        EXPECT_EQ(Leftovers(app.Path()), std::vector<std::string>{});
    }
}

// A journal an earlier version left names its targets bare, by their full names: the next start
// still finishes a complete one and rolls an incomplete one back.
TEST_F(StagedInstall, TheNextStartRecoversAJournalOfAnEarlierVersion)
{
    const struct {
        const char* state;
        const char* kept;
    } cases[] = {{"commit", "new"}, {"place", "old"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string target = app.Write("Data/eng/data.dat", "old");
        app.Write("Data/eng/data.dat.sorvel-new", "new");
        app.Write("temp/data_eng.stage.jnl", std::string(c.state) + "\n" + target + "\n");
        RecoverInstalls(app.Path());
        EXPECT_EQ(ReadBytes(target), c.kept);
        EXPECT_EQ(Leftovers(app.Path()), std::vector<std::string>{});
    }
}

TEST_F(StagedInstall, TheNextStartClearsWhatEarlierRunsLeftInTemp)
{
    const std::vector<std::string> leftovers = {
        "temp/data/Data/eng/data.dat",  // the manual update's stage
        "temp/res.stage/x.dat",         // an unpacking cut short
        "temp/data_eng.zip.part",       // a download cut short
        "temp/data_eng.zip",            // an archive fetched by a job
        "temp/bin.zip",
        "temp/0123456789ABCDEF0123456789ABCDEF.zip",  // a data package fetched from an address
        "temp/bin/Sorvel",  // a program copy no newer than the one running
        "temp/bin/bin.txt",
    };
    for (const auto& f : leftovers) app.Write(f, "left");
    const std::vector<std::string> kept = {"temp/res.zip.bad", "temp/notes.txt", "temp/my own.zip"};
    for (const auto& f : kept) app.Write(f, "kept");
    app.Write("Sorvel", "running program");
    RecoverInstalls(app.Path(), app.File("Sorvel"));
    for (const auto& f : leftovers) EXPECT_FALSE(fs::exists(app.File(f))) << f;
    for (const auto& f : kept) EXPECT_EQ(ReadBytes(app.File(f)), "kept") << f;
    EXPECT_EQ(std::distance(fs::directory_iterator(app.File("temp")), fs::directory_iterator()), 3);
}

TEST_F(StagedInstall, StagedFilesStayReplaceableAndBadArchivesStageNothing)
{
    // Read-only as an archive made on either system may say.
    const std::string archive = app.File("ro.zip");
    app.Write("src/locked.dat", "locked");
    fs::permissions(app.File("src/locked.dat"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(RunCommand({"zip", "-q", "-X", archive, "locked.dat"}, app.File("src")), 0);
    const std::string stage = app.File("temp/ro.stage/");
    ASSERT_TRUE(StageArchive(DefaultUnzipRoutines(), archive, stage));
    EXPECT_TRUE((fs::status(stage + "locked.dat").permissions() & fs::perms::owner_write) !=
                fs::perms::none);

    // A failed unpacking leaves no stage behind.
    app.Write("bad.zip", "not an archive");
    EXPECT_FALSE(StageArchive(DefaultUnzipRoutines(), app.File("bad.zip"), stage));
    EXPECT_FALSE(fs::exists(stage));
}

}  // namespace
}  // namespace sorvel::test
