// The self-update hand-over: copy lists, the finish-update command line, the program files put
// in place as one set, and the whole hand-over from a running program to its staged copy and the
// new program, in a temporary install folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"
#include "support/TempDir.h"

extern char** environ;

namespace sorvel::test {
namespace {

namespace fs = std::filesystem;

void CopyProgram(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

bool IsExecutable(const std::string& file)
{
    struct stat st {};
    return stat(file.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

// The exit status of a child, or -1 when it did not end within the limit.
int WaitChild(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
}

// Every name below folder, relative, folders ending in "/".
std::set<std::string> Tree(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(e.path(), folder).generic_string() +
                     (e.is_directory() ? "/" : ""));
    return names;
}

TEST(ApplyCopyList, CreatesFoldersAndCopiesListedFiles)
{
    TempDir source, dest;
    source.Write("bin.txt", "sub\\\r\nsub\\a.dll\r\n\r\nprog\r\n");
    source.Write("sub/a.dll", "library");
    source.Write("prog", "program");
    fs::permissions(source.File("prog"), fs::perms::owner_all);
    dest.Write("prog", "old program");

    EXPECT_TRUE(ApplyCopyList(source.Path(), dest.Path(), "bin"));
    EXPECT_TRUE(ApplyCopyList(source.Path(), dest.Path(), "dll"));  // no list: nothing to do
    EXPECT_EQ(ReadBytes(dest.File("sub/a.dll")), "library");
    EXPECT_EQ(ReadBytes(dest.File("prog")), "program");
    EXPECT_TRUE(IsExecutable(dest.File("prog")));
    EXPECT_EQ(ReadBytes(source.File("bin.txt")), "sub\\\r\nsub\\a.dll\r\n\r\nprog\r\n");
    EXPECT_EQ(Entries(dest.Path()), (std::set<std::string>{"prog", "sub"}));
}

TEST(ApplyCopyList, ABadLineInstallsNothing)
{
    TempDir root;
    const std::string source = root.File("source/");
    const std::string dest = root.File("dest/");
    root.Write("source/ok.txt", "new");
    root.Write("source/escape.txt", "escape");
    const char* refused[] = {"../escape.txt", "/tmp/escape.txt", "a/../../escape.txt", "../up/",
                             "missing.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        fs::remove_all(dest);
        root.Write("dest/ok.txt", "old");
        root.Write("source/bin.txt", std::string("ok.txt\n") + name + "\n");
        EXPECT_FALSE(ApplyCopyList(source, dest, "bin"));
        EXPECT_EQ(ReadBytes(dest + "ok.txt"), "old");
        EXPECT_EQ(Entries(root.Path()), (std::set<std::string>{"source", "dest"}));
        EXPECT_EQ(Entries(dest), (std::set<std::string>{"ok.txt"}));
    }
}

TEST(FinishSelfUpdate, CommandLinesThatDoNothing)
{
    TempDir source, dest;
    source.Write("bin.txt", "f.txt\n");
    source.Write("f.txt", "new");
    struct Case {
        std::vector<std::string> args;
        bool finish;
    };
    const Case cases[] = {
        {{}, false},
        {{"1234"}, false},  // one argument: a normal start
        {{"-platform", "xcb"}, false},
        {{"0", dest.Path()}, true},  // no process id: the staged copy only ends
        {{"1234", dest.File("missing/")}, true},
        {{"1234", source.Path()}, true},  // the staged folder is no install folder
    };
    for (const auto& c : cases) {
        int code = 0;
        EXPECT_EQ(FinishSelfUpdate(c.args, source.Path(), &code), c.finish)
            << (c.args.empty() ? std::string("<none>") : c.args[0]);
        if (c.finish) {
            EXPECT_EQ(code, 1);
        }
        EXPECT_FALSE(fs::exists(dest.File("f.txt")));
    }
}

TEST(IsNewProgramReady, ComparesTheStagedFileVersionWithTheVersionThatRuns)
{
    TempDir app;
    EXPECT_FALSE(IsNewProgramReady(app.Path(), "1.0.0.0"));  // nothing staged
    CopyProgram(STUB_NEW, StagedProgramFileName(app.Path()));
    EXPECT_TRUE(IsNewProgramReady(app.Path(), "1.0.0.0"));
    EXPECT_FALSE(IsNewProgramReady(app.Path(), "9.0.0.0"));
    EXPECT_FALSE(IsNewProgramReady(app.Path(), "10.0.0.0"));
}

TEST(SelfUpdate, WithTheOldProgramGoneTheStagedCopyInstallsAndStartsTheNewOne)
{
    // Staged with its modes, or from an archive that carries none.
    for (const auto mode : {fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir root;
        const std::string install = root.File("install/");
        CopyProgram(STUB_OLD, install + "Sorvel");
        CopyProgram(STUB_NEW, install + "temp/bin/Sorvel");
        fs::permissions(install + "temp/bin/Sorvel", mode);
        fs::permissions(install + "temp/bin/Sorvel", fs::perms::owner_exec, fs::perm_options::add);
        root.Write("install/temp/bin/plugins/codec.so", "codec");
        root.Write("install/temp/bin/bin.txt", "Sorvel\nplugins/\nplugins/codec.so\n");
        ASSERT_EQ(GetFileVersionStr(install + "Sorvel"), "1.0.0.0");

        // Its old program is not the one that started it (that one ended before).
        const pid_t finisher = Spawn({install + "temp/bin/Sorvel", "1", install});
        ASSERT_GT(finisher, 0);
        const int status = WaitChild(finisher, std::chrono::seconds(20));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadBytes(install + "started.txt").empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ReadBytes(install + "started.txt"), "started 9.0.0.0\n");
        EXPECT_EQ(GetFileVersionStr(install + "Sorvel"), "9.0.0.0");
        EXPECT_TRUE(IsExecutable(install + "Sorvel"));
        EXPECT_EQ(ReadBytes(install + "plugins/codec.so"), "codec");
        EXPECT_EQ(Entries(install),
                  (std::set<std::string>{"Sorvel", "plugins", "started.txt", "temp"}));
    }
}

// The program files of one generation: the program, a library in a sub-folder, a new file in a
// new sub-folder.
void StageGeneration(const TempDir& app)
{
    app.Write("Sorvel", "old program");
    app.Write("lib/codec.so", "old codec");
    app.Write("temp/bin/Sorvel", "new program");
    app.Write("temp/bin/lib/codec.so", "new codec");
    app.Write("temp/bin/ext/extra.so", "new extra");
    app.Write("temp/bin/dll.txt", "lib/\nlib/codec.so\next/\next/extra.so\n");
    app.Write("temp/bin/bin.txt", "Sorvel\n");
}

std::string Generation(const TempDir& app)
{
    const std::string program = ReadBytes(app.File("Sorvel"));
    const std::string codec = ReadBytes(app.File("lib/codec.so"));
    const bool extra = fs::exists(app.File("ext/extra.so"));
    if (program == "old program" && codec == "old codec" && !extra) return "old";
    if (program == "new program" && codec == "new codec" &&
        ReadBytes(app.File("ext/extra.so")) == "new extra")
        return "new";
    return "torn: " + program + ", " + codec + (extra ? ", extra" : "");
}

// Every name below the program folder once one generation is installed, the stage as it was.
std::set<std::string> GenerationTree(bool newGeneration)
{
    std::set<std::string> names = {"Sorvel",           "lib/",
                                   "lib/codec.so",     "temp/",
                                   "temp/bin/",        "temp/bin/Sorvel",
                                   "temp/bin/lib/",    "temp/bin/lib/codec.so",
                                   "temp/bin/ext/",    "temp/bin/ext/extra.so",
                                   "temp/bin/dll.txt", "temp/bin/bin.txt"};
    if (newGeneration) names.insert({"ext/", "ext/extra.so"});
    return names;
}

TEST(InstallProgramFiles, AKillAtAnyStepLeavesOneGeneration)
{
    // Journal, three files placed, journal complete, three renames, journal on trial. A moment
    // past the last lets the install end.
    constexpr int kSteps = 1 + 3 + 1 + 3;
    for (const bool supervised : {true, false}) {
        for (int killAt = 1; killAt <= kSteps + 1; ++killAt) {
            SCOPED_TRACE((supervised ? "the old program decides, killed at step "
                                     : "everything ended, killed at step ") +
                         std::to_string(killAt));
            TempDir app;
            StageGeneration(app);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int step = 0;
                const bool ok =
                    InstallProgramFiles(app.File("temp/bin/"), app.Path(), TInstallEnd::Trial, [&] {
                        if (++step == killAt) raise(SIGKILL);
                    });
                _exit(ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ASSERT_TRUE(WIFSIGNALED(status) || finished);
            if (supervised) {
                // The old program saw its finishing copy end without a new program running.
                EXPECT_TRUE(RollBackInstall(ProgramJournal(app.Path()), app.Path()));
                EXPECT_EQ(Generation(app), "old");
            } else {
                // The next start keeps a set whose renames were all done, and only that.
                RecoverInstalls(app.Path());
                EXPECT_EQ(Generation(app), finished ? "new" : "old");
            }
            EXPECT_EQ(Tree(app.Path()), GenerationTree(Generation(app) == "new"))
                << "nothing but the one generation is left";
        }
    }
}

TEST(InstallProgramFiles, ARollbackKilledAtAnyStepIsFinishedByTheNextStart)
{
    // The journal marked, three files put back or removed (the program first), the folder the
    // install made removed, the journal gone. A moment past the last lets the rollback end.
    constexpr int kSteps = 1 + 3 + 1 + 1;
    for (int killAt = 0; killAt <= kSteps + 1; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        TempDir app;
        StageGeneration(app);
        ASSERT_TRUE(InstallProgramFiles(app.File("temp/bin/"), app.Path(), TInstallEnd::Trial));
        ASSERT_EQ(Generation(app), "new");
        // The old program saw the new one fail and rolls the install back.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (killAt == 0) raise(SIGKILL);  // still deciding
            int step = 0;
            const bool restored = RollBackInstall(ProgramJournal(app.Path()), app.Path(), [&] {
                if (++step == killAt) raise(SIGKILL);
            });
            _exit(restored ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0);

        // The next start keeps the trial that was never decided and finishes a rollback begun.
        RecoverInstalls(app.Path());
        EXPECT_EQ(Generation(app), killAt == 0 ? "new" : "old");
        EXPECT_EQ(Tree(app.Path()), GenerationTree(killAt == 0))
            << "nothing but the one generation is left";
    }
}

}  // namespace
}  // namespace sorvel::test
