// The self-update hand-over: copy lists, the finish-update command line, and the whole hand-over
// from an installed program to its staged copy and back, in a temporary install folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "foundation/Funs.h"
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

TEST(ApplyCopyList, RefusesNamesOutsideTheFolderAndGoesOnWithTheRest)
{
    TempDir root;
    const std::string source = root.File("source/");
    const std::string dest = root.File("dest/");
    fs::create_directories(dest);
    root.Write("source/ok.txt", "ok");
    root.Write("source/escape.txt", "escape");
    const char* refused[] = {"../escape.txt", "/tmp/escape.txt", "a/../../escape.txt", "../up/",
                             "missing.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        fs::remove_all(dest);
        fs::create_directories(dest);
        root.Write("source/bin.txt", std::string(name) + "\nok.txt\n");
        EXPECT_FALSE(ApplyCopyList(source, dest, "bin"));
        EXPECT_EQ(ReadBytes(dest + "ok.txt"), "ok");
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
        EXPECT_EQ(FinishSelfUpdate(c.args, source.Path()), c.finish)
            << (c.args.empty() ? std::string("<none>") : c.args[0]);
        EXPECT_FALSE(fs::exists(dest.File("f.txt")));
    }
}

TEST(FinishSelfUpdate, LeavesAProcessAloneThatIsNotTheInstalledProgram)
{
    TempDir source, dest;
    source.Write("bin.txt", "f.txt\n");
    source.Write("f.txt", "new");
    const pid_t other = Spawn({"/bin/sleep", "30"});
    ASSERT_GT(other, 0);
    EXPECT_TRUE(FinishSelfUpdate({std::to_string(other), dest.Path()}, source.Path()));
    EXPECT_EQ(WaitChild(other, std::chrono::milliseconds(0)), -1);  // still running
    EXPECT_EQ(ReadBytes(dest.File("f.txt")), "new");  // the old program was not running
    kill(other, SIGKILL);
    WaitChild(other, std::chrono::seconds(5));
}

TEST(IsNewProgramReady, ComparesTheStagedFileVersion)
{
    TempDir app;
    EXPECT_FALSE(IsNewProgramReady(app.Path(), STUB_OLD));  // nothing staged
    CopyProgram(STUB_NEW, StagedProgramFileName(app.Path()));
    EXPECT_TRUE(IsNewProgramReady(app.Path(), STUB_OLD));
    EXPECT_FALSE(IsNewProgramReady(app.Path(), STUB_NEW));
}

TEST(SelfUpdate, TheStagedProgramReplacesTheInstalledOneAndStartsIt)
{
    // Staged with its modes, or from an archive that carries none.
    for (const auto mode : {fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir root;
        const std::string install = root.File("install/");
        CopyProgram(STUB_OLD, install + "Sorvel");
        CopyProgram(STUB_NEW, install + "temp/bin/Sorvel");
        fs::permissions(install + "temp/bin/Sorvel", mode);
        root.Write("install/temp/bin/plugins/codec.so", "codec");
        root.Write("install/temp/bin/bin.txt", "Sorvel\nplugins/\nplugins/codec.so\n");
        ASSERT_EQ(GetFileVersionStr(install + "Sorvel"), "1.0.0.0");

        // The installed program hands over and then does not end by itself.
        const pid_t old = Spawn({install + "Sorvel", "handover"});
        ASSERT_GT(old, 0);
        const int status = WaitChild(old, std::chrono::seconds(20));
        ASSERT_NE(status, -1) << "the old program was not ended";
        EXPECT_TRUE(WIFSIGNALED(status));

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ReadBytes(install + "started.txt").empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ReadBytes(install + "started.txt"), "started 9.0.0.0\n");
        EXPECT_EQ(GetFileVersionStr(install + "Sorvel"), "9.0.0.0");
        EXPECT_TRUE(IsExecutable(install + "Sorvel"));
        EXPECT_EQ(ReadBytes(install + "plugins/codec.so"), "codec");
        EXPECT_EQ(Entries(root.Path()), (std::set<std::string>{"install"}));
    }
}

TEST(SelfUpdate, AStagedCopyThatCannotStartLeavesThisProgramRunningAndIsRemoved)
{
    struct Window final : IHandOverWindow {
        int closed = 0, ended = 0;
        void CloseDown() override { ++closed; }
        void Terminate() override { ++ended; }
    } window;
    TempDir app;
    app.Write("temp/bin/Sorvel", "no program at all");
    EXPECT_FALSE(InstallProgramUpdate(true, window, app.Path()));
    EXPECT_EQ(window.ended, 0);
    // Nothing is offered again at the next start.
    EXPECT_FALSE(fs::exists(StagedProgramFileName(app.Path())));
    EXPECT_FALSE(IsNewProgramReady(app.Path(), STUB_OLD));
}

}  // namespace
}  // namespace sorvel::test
