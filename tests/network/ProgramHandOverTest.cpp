// The running program's side of a self-update, with real processes: its staged copy and the new
// program it installs either end up running, or are ended and leave the old program in place,
// running, with the user told once and the same offer never staged again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"
#include "platform/IniFile.h"
#include "platform/QtChildProcesses.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "support/update/ArchiveTools.h"

namespace sorvel::test {
namespace {

namespace fs = std::filesystem;

struct CountingBoxes final : IMessageBoxes {
    std::vector<std::string>* shown;
    explicit CountingBoxes(std::vector<std::string>* s) : shown(s) {}
    bool AskYesNo(const std::string& text, QWidget*) override
    {
        shown->push_back(text);
        return true;
    }
    void ShowInfo(const std::string& text, QWidget*) override { shown->push_back(text); }
};

struct Window final : IHandOverWindow {
    int saved = 0, closed = 0, ended = 0;
    void SaveState() override { ++saved; }
    void CloseDown() override { ++closed; }
    void Terminate() override { ++ended; }
};

class ProgramHandOver : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetMessageBoxes(std::make_unique<CountingBoxes>(&shown_));
        install_ = app_.Path();
        fs::copy_file(STUB_OLD, install_ + "Sorvel");
        app_.Write("plugins/codec.so", "old codec");
        app_.Write("User.ini", "[Update]\nbin=9.0\nStagedProgram=||9.0|ABC\n");
    }
    void TearDown() override
    {
        for (const int pid : leftRunning_) ::kill(pid, SIGKILL);
        SetMessageBoxes(std::move(previous_));
    }

    // Stages the new program (the new stub, or bytes of no program) and how it behaves.
    void Stage(const std::string& program, const std::string& finisherMode,
               const std::string& newMode)
    {
        fs::create_directories(install_ + "temp/bin");
        if (program.empty())
            fs::copy_file(STUB_NEW, install_ + "temp/bin/Sorvel");
        else
            app_.Write("temp/bin/Sorvel", program);
        app_.Write("temp/bin/plugins/codec.so", "new codec");
        app_.Write("temp/bin/lib/extra.so", "new library");
        app_.Write("temp/bin/bin.txt", "Sorvel\nplugins/\nplugins/codec.so\nlib/extra.so\n");
        app_.Write("temp/bin/stub-mode", finisherMode);
        app_.Write("stub-mode", newMode);
    }

    std::string Program() const { return ReadBytes(install_ + "Sorvel"); }

    TempDir app_;
    std::string install_;
    std::vector<std::string> shown_;
    std::vector<int> leftRunning_;
    std::unique_ptr<IMessageBoxes> previous_;
};

TEST_F(ProgramHandOver, ANewProgramThatDoesNotRunLeavesTheOldOneAsItWas)
{
    // Bytes with a newer version block that no system can run.
    const std::string noProgram = VersionBlockOnly(9);

    struct Case {
        const char* what;
        std::string program;
        const char* finisher;
        const char* newProgram;
    };
    const Case cases[] = {
        {"cannot be executed", noProgram, "", ""},
        {"crashes as the finishing copy", "", "crash-finish", ""},
        {"crashes at start", "", "", "crash"},
        {"ends at start", "", "", "exit"},
        {"never says that it runs", "", "", "hang"},
    };
    const std::string oldProgram = Program();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install_ + "temp");
        shown_.clear();
        Stage(c.program, c.finisher, c.newProgram);
        Window window;
        QtChildProcesses processes;
        TProgramHandOver handOver(window, processes, install_, 3000);

        const bool started = handOver.Install(true);
        ASSERT_TRUE(WaitFor([&] { return !handOver.Busy(); }, 15000));
        EXPECT_EQ(started, std::string(c.what) != "cannot be executed");
        // Told once that it must upgrade, once that the update failed; still running.
        EXPECT_EQ(shown_.size(), 2u);
        EXPECT_EQ(window.closed + window.ended, 0);
        EXPECT_EQ(Program(), oldProgram);
        EXPECT_EQ(ReadBytes(install_ + "plugins/codec.so"), "old codec");
        EXPECT_FALSE(fs::exists(install_ + "temp/bin"));
        EXPECT_EQ(std::set<std::string>({"Sorvel", "User.ini", "plugins", "stub-mode", "temp"}),
                  [&] {
                      std::set<std::string> names;
                      for (const auto& e : fs::directory_iterator(install_))
                          names.insert(e.path().filename());
                      return names;
                  }());
        EXPECT_FALSE(IsNewProgramReady(install_, GetFileVersionStr(install_ + "Sorvel")));
        // The same offer is not staged again; the versions noted at staging are forgotten.
        IniFile user(install_ + "User.ini");
        EXPECT_TRUE(IsFailedProgram(install_ + "User.ini", "||9.0|ABC"));
        EXPECT_EQ(user.ReadString("Update", "bin", "none"), "none");
        EXPECT_FALSE(IsFailedProgram(install_ + "User.ini", "||9.1|ABD"));
        IniFile(install_ + "User.ini").DeleteKey("Update", "FailedProgram");
    }
}

TEST_F(ProgramHandOver, AFolderInTheWayIsToldWithItsCauseAndTriedAgainAtTheNextStart)
{
    Stage("", "", "run");
    // Where the new codec goes, the user keeps a folder of their own.
    fs::remove(install_ + "plugins/codec.so");
    fs::create_directories(install_ + "plugins/codec.so/mine");
    const std::string oldProgram = Program();
    {
        Window window;
        QtChildProcesses processes;
        TProgramHandOver handOver(window, processes, install_, 15000);
        ASSERT_TRUE(handOver.Install(true));
        ASSERT_TRUE(WaitFor([&] { return !handOver.Busy(); }, 15000));
        ASSERT_EQ(shown_.size(), 2u);
        EXPECT_NE(shown_[1].find(install_ + "plugins/codec.so"), std::string::npos) << shown_[1];
        EXPECT_EQ(window.closed + window.ended, 0);
        EXPECT_EQ(Program(), oldProgram);
        EXPECT_FALSE(fs::exists(install_ + "lib"));
        EXPECT_FALSE(fs::exists(install_ + "temp/bin"));
        // The cause, from the staged copy, is in the program's own log.
        EXPECT_NE(ReadBytes(install_ + "SorvelE.log").find("plugins/codec.so is in the way"),
                  std::string::npos);
        // Not the program's fault: it is staged again at the next check.
        EXPECT_FALSE(IsFailedProgram(install_ + "User.ini", "||9.0|ABC"));
        EXPECT_EQ(IniFile(install_ + "User.ini").ReadString("Update", "bin", "none"), "none");

        // Staged again in this run, it is not forced on the user a second time.
        Stage("", "", "run");
        EXPECT_FALSE(handOver.Install(true));
        EXPECT_EQ(shown_.size(), 2u);
        EXPECT_FALSE(handOver.Busy());
    }

    // The next start, the way cleared: the new program takes over.
    fs::remove_all(install_ + "plugins/codec.so");
    Window window;
    QtChildProcesses processes;
    TProgramHandOver handOver(window, processes, install_, 15000);
    ASSERT_TRUE(handOver.Install(true));
    ASSERT_TRUE(WaitFor([&] { return !ReadBytes(install_ + "running.txt").empty(); }, 15000));
    const int pid = std::stoi(ReadBytes(install_ + "running.txt"));
    leftRunning_.push_back(pid);
    handOver.NewProgramRuns(pid);
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(ReadBytes(install_ + "plugins/codec.so"), "new codec");
    EXPECT_EQ(ReadBytes(install_ + "lib/extra.so"), "new library");
}

TEST_F(ProgramHandOver, ANewProgramThatRunsTakesOver)
{
    Stage("", "", "run");
    Window window;
    QtChildProcesses processes;
    TProgramHandOver handOver(window, processes, install_, 15000);
    ASSERT_TRUE(handOver.Install(false));
    EXPECT_EQ(window.saved, 1);

    // Until the new program says it runs, the old files are kept and nothing closes.
    ASSERT_TRUE(WaitFor([&] { return !ReadBytes(install_ + "running.txt").empty(); }, 15000));
    const int pid = std::stoi(ReadBytes(install_ + "running.txt"));
    leftRunning_.push_back(pid);
    EXPECT_EQ(GetFileVersionStr(install_ + "Sorvel"), "9.0.0.0");
    EXPECT_TRUE(fs::exists(install_ + "Sorvel.sorvel-old"));
    EXPECT_EQ(window.closed + window.ended, 0);

    handOver.NewProgramRuns(pid + 1);  // not the program it started
    EXPECT_EQ(window.ended, 0);
    handOver.NewProgramRuns(pid);
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(ReadBytes(install_ + "plugins/codec.so"), "new codec");
    EXPECT_FALSE(fs::exists(install_ + "Sorvel.sorvel-old"));
    EXPECT_FALSE(fs::exists(install_ + "temp/bin"));
    EXPECT_FALSE(fs::exists(ProgramJournal(install_)));
    EXPECT_EQ(shown_.size(), 1u) << "only the question";
}

}  // namespace
}  // namespace sorvel::test
