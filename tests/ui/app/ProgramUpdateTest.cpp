// A program update as a user meets it: the real program, laid out with the shipped data, finds a
// newer program on its (loopback) update site, says it must upgrade and hands over. A new program
// that crashes, cannot be executed or never shows a window leaves the old one running with its
// windows and its folder as it was, Upgrade... then finds the running version current, and the
// next start is not offered that program again; one that runs takes over. A folder in the way of
// the new files is told with its cause, and the update comes again at the next start.
// Upgrade... compares the offer with the version that runs, also once the program file has been
// replaced. A rollback killed half way is finished by the next start, which plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"
#include "network/UpdateThreadUnit.h"
#include "platform/IniFile.h"
#include "support/ProcessMaps.h"
#include "support/TempDir.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"
#include "support/update/ArchiveTools.h"

#include <xcb/xcb.h>

extern char** environ;

namespace sorvel::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The program with a newer version in its version block, cut short right after it when asked
// (it then starts, as far as the system can tell, and crashes).
std::string WithVersion(std::string program, uint32_t major, bool cutAfterBlock)
{
    const uint32_t head[2] = {kFixedFileInfoSignature, kFixedFileInfoStrucVersion};
    const size_t at = program.find(std::string(reinterpret_cast<const char*>(head), sizeof head));
    EXPECT_NE(at, std::string::npos) << "no version block";
    TVSFixedFileInfo block;
    std::memcpy(&block, program.data() + at, sizeof block);
    block.dwFileVersionMS = block.dwProductVersionMS = major << 16;
    block.dwFileVersionLS = block.dwProductVersionLS = 0;
    std::memcpy(program.data() + at, &block, sizeof block);
    if (cutAfterBlock) program.resize(at + sizeof block);
    return program;
}

std::string Xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    RunCommand(argv, {}, &out);
    return out;
}

// The windows of the process that are shown, as xdotool lists them.
int VisibleWindows(pid_t pid)
{
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}));
    int n = 0;
    for (std::string id; ids >> id;) ++n;
    return n;
}

// The message boxes of that caption that are shown, by window id.
std::vector<std::string> ShownBoxes(const std::string& caption = "Information")
{
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", "^" + caption + "$"}));
    std::vector<std::string> found;
    for (std::string id; ids >> id;) found.push_back(id);
    return found;
}

bool BoxShown()
{
    return !ShownBoxes().empty();
}

bool QuestionShown()
{
    return !ShownBoxes("Question").empty();
}

// Answers a shown message box of that caption as a user pressing the key would (Return: its
// default button), then waits until that box is gone. A box that comes next is another window,
// whether or not it came before the test could look.
bool AnswerBox(const std::string& caption = "Information", const std::string& key = "Return")
{
    const std::vector<std::string> shown = ShownBoxes(caption);
    if (shown.empty()) return false;
    const std::string id = shown.front();
    Xdotool({"windowfocus", "--sync", id});
    Xdotool({"key", key});
    return WaitUntil(
        [&] {
            const auto now = ShownBoxes(caption);
            return std::find(now.begin(), now.end(), id) == now.end();
        },
        std::chrono::seconds(10));
}

// Tools > Upgrade... of the program's main window, picked as a user does: a right click on the
// window opens the main menu, then the keys of Tools and Upgrade.
void PickUpgrade(pid_t pid)
{
    const std::string ids =
        Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Sorvel$"});
    ASSERT_FALSE(ids.empty()) << "no main window";
    const std::string main = ids.substr(0, ids.find('\n'));
    const int windows = VisibleWindows(pid);
    Xdotool({"mousemove", "--window", main, "60", "60"});
    Xdotool({"click", "3"});
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(pid) > windows; }, std::chrono::seconds(10)))
        << "no menu";
    Xdotool({"key", "l"});
    ASSERT_TRUE(
        WaitUntil([&] { return VisibleWindows(pid) > windows + 1; }, std::chrono::seconds(10)))
        << "no Tools";
    Xdotool({"key", "g"});
}

bool Running(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Every name below folder, relative, that holds part.
std::vector<std::string> NamesHolding(const std::string& folder, const std::string& part)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().find(part) != std::string::npos)
            names.push_back(fs::relative(e.path(), folder).string());
    return names;
}

// The folders below folder, relative, leaving out the program's own temp/.
std::set<std::string> Folders(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_directory() && name != "temp" && name.rfind("temp/", 0) != 0) names.insert(name);
    }
    return names;
}

class ProgramUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        // A bare X server resets when its last client leaves, and refuses connections meanwhile:
        // the test stays connected between the programs it starts.
        display_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(display_), 0);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        fs::copy(SORVEL_SHIPPED_DATA, program_, fs::copy_options::recursive);
        fs::copy_file(SORVEL_EXE, program_ + "Sorvel");
        std::ofstream(program_ + "User.ini")
            << "[Language]\r\nCurLng=eng\r\n[Options]\r\nTrayIconVisible=0\r\nAutoPlay=0\r\n";
        original_ = ReadFile(program_ + "Sorvel");
        // The new programs are made from this one without its debugging information: the
        // sanitizers' build is large to send and unpack.
        RunCommand({"strip", "-o", tmp_.File("stripped"), program_ + "Sorvel"});
        stripped_ = ReadFile(tmp_.File("stripped"));
        ASSERT_FALSE(stripped_.empty());
    }
    void TearDown() override
    {
        for (const pid_t pid : started_) End(pid);
        if (display_) xcb_disconnect(display_);
    }

    // The site offers newProgram, with a library in a folder of its own, as a mandatory update
    // of that version. The same program is offered in the same archive each time.
    void Offer(const std::string& newProgram, const std::string& version = "9.0")
    {
        std::string md5;
        StringMD5(newProgram, md5);
        std::string& zip = archives_[md5];
        if (zip.empty()) zip = ZipBytes({{"Sorvel", newProgram}, {"lib/codec.so", "codec"}});
        StringMD5(zip, md5);
        HttpRoute manifest;
        manifest.contentType = "text/plain";
        manifest.body = "[bin]\r\nVer=" + version + "\r\nUrl=bin.zip\r\nMD5=" + md5 +
                        "\r\n[Info]\r\nMode=3\r\n";
        site_.SetRoute("/eng/", manifest);
        HttpRoute archive;
        archive.body = zip;
        site_.SetRoute("/eng/bin.zip", archive);
    }

    // Started as a user starts it; extra: variables besides the test's own ("NAME=value").
    pid_t Start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime_, "ASAN_OPTIONS=detect_leaks=0"};
        env.insert(env.end(), extra.begin(), extra.end());
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 &&
                std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = program_ + "Sorvel";
        char* argv[] = {exe.data(), nullptr};
        pid_t pid = 0;
        const int error = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data());
        EXPECT_EQ(error, 0) << std::strerror(error);
        // No process: nothing to end later (a signal to pid 0 would reach the test itself).
        if (error != 0) return -1;
        started_.push_back(pid);
        return pid;
    }

    // Ends a program as the end of a session does.
    static void End(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        if (!WaitUntil([&] { return !Running(pid); }, std::chrono::seconds(15))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // The old program ends once the new one runs, which then holds the folder with its windows.
    void ExpectTakenOver(pid_t old, const std::string& newProgram)
    {
        int status = 0;
        ASSERT_TRUE(WaitUntil([&] { return ::waitpid(old, &status, WNOHANG) == old; },
                              std::chrono::seconds(40)));
        started_.erase(std::remove(started_.begin(), started_.end(), old), started_.end());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ReadFile(program_ + "Sorvel"), newProgram);
        EXPECT_EQ(GetFileVersionStr(program_ + "Sorvel"), "9.0.0.0");
        EXPECT_EQ(ReadFile(program_ + "lib/codec.so"), "codec");
        EXPECT_FALSE(fs::exists(program_ + "temp/bin"));
        EXPECT_FALSE(fs::exists(program_ + "Sorvel.sorvel-old"));

        // The new program: the one process that runs the installed file.
        pid_t fresh = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const auto& e : fs::directory_iterator("/proc")) {
                    std::error_code ec;
                    const auto exe = fs::read_symlink(e.path() / "exe", ec);
                    if (!ec && exe == fs::path(program_ + "Sorvel"))
                        fresh = std::stoi(e.path().filename());
                }
                return fresh != 0 && VisibleWindows(fresh) >= 2;
            },
            std::chrono::seconds(30)));
        ::kill(fresh, SIGTERM);
        EXPECT_TRUE(WaitUntil([&] { return ::kill(fresh, 0) != 0; }, std::chrono::seconds(15)));
    }

    size_t Requests(const std::string& target) const
    {
        size_t n = 0;
        for (const auto& r : site_.Requests()) n += r.method == "GET" && r.target == target;
        return n;
    }

    TempDir tmp_;
    const std::string runtime_ = tmp_.File("runtime");
    const std::string program_ = tmp_.File("program/");
    std::string original_, stripped_;
    LoopbackHttpServer site_{SORVEL_SITE_PORT};
    std::vector<pid_t> started_;
    std::map<std::string, std::string> archives_;  // by the MD5 of the program they hold
    xcb_connection_t* display_ = nullptr;
};

TEST_F(ProgramUpdate, ANewProgramThatDoesNotRunLeavesTheOldOneRunning)
{
    struct Case {
        const char* what;
        std::string program;
        const char* mode;  // what the new program does when it was a stand-in
    };
    const Case cases[] = {
        {"crashes at start", WithVersion(stripped_, 9, true), ""},
        {"cannot be executed", VersionBlockOnly(9), ""},
        {"never shows a window", ReadFile(STUB_NEW), "hang"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(program_ + "temp");
        for (const char* log : {"Sorvel.log", "SorvelE.log"}) fs::remove(program_ + log);
        std::ofstream(program_ + "stub-mode") << c.mode;
        Offer(c.program);
        const pid_t old = Start();
        ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(60))) << "no mandatory update";
        const std::set<std::string> folders = Folders(program_);
        ASSERT_TRUE(AnswerBox()) << "the offer's box stays";
        const auto handedOver = Clock::now();

        // One message that the update failed, at the latest when the new program's time is up.
        ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(40))) << "the failure is not told";
        ASSERT_TRUE(AnswerBox()) << "the failure's box stays";
        std::this_thread::sleep_until(handedOver + std::chrono::seconds(20));
        EXPECT_TRUE(Running(old));
        EXPECT_GE(VisibleWindows(old), 2) << "the main and playlist windows";
        EXPECT_FALSE(BoxShown());
        EXPECT_EQ(ReadFile(program_ + "Sorvel"), original_);
        EXPECT_FALSE(fs::exists(program_ + "temp/bin"));
        EXPECT_FALSE(fs::exists(program_ + "Sorvel.sorvel-old"));
        // The folder as it was, its log where it was, holding why.
        EXPECT_EQ(Folders(program_), folders);
        EXPECT_EQ(NamesHolding(program_, "(deleted)"), std::vector<std::string>{});
        EXPECT_NE(ReadFile(program_ + "SorvelE.log").find("InstallProgramUpdate: "),
                  std::string::npos);

        // Upgrade... while the site offers the version that runs: it is the latest.
        const size_t fetched = Requests("/eng/bin.zip");
        Offer(stripped_, GetFileVersionStr(program_ + "Sorvel"));
        PickUpgrade(old);
        ASSERT_TRUE(
            WaitUntil([] { return BoxShown() || QuestionShown(); }, std::chrono::seconds(60)));
        EXPECT_GT(Requests("/eng/bin.zip"), fetched) << "the offer was not fetched";
        EXPECT_FALSE(QuestionShown()) << "the version that runs is offered as newer";
        ASSERT_TRUE(QuestionShown() ? AnswerBox("Question", "Escape") : AnswerBox());
        Offer(c.program);

        // The next start, with the site still offering that program: no box, no download.
        End(old);
        const size_t checks = Requests("/eng/"), downloads = Requests("/eng/bin.zip");
        const pid_t again = Start();
        ASSERT_TRUE(
            WaitUntil([&] { return Requests("/eng/") > checks; }, std::chrono::seconds(60)));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_TRUE(Running(again));
        EXPECT_FALSE(BoxShown());
        EXPECT_GE(VisibleWindows(again), 2);
        EXPECT_EQ(Requests("/eng/bin.zip"), downloads);
        End(again);
    }
}

TEST_F(ProgramUpdate, ANewProgramThatRunsTakesOver)
{
    const std::string newProgram = WithVersion(stripped_, 9, false);
    Offer(newProgram);
    const pid_t old = Start();
    ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(60))) << "no mandatory update";
    std::set<std::string> folders = Folders(program_);
    ASSERT_TRUE(AnswerBox());
    ExpectTakenOver(old, newProgram);
    // The new program's own folder, and the old one's last log lines in the program's log.
    folders.insert("lib");
    EXPECT_EQ(Folders(program_), folders);
    EXPECT_EQ(NamesHolding(program_, "(deleted)"), std::vector<std::string>{});
    EXPECT_NE(ReadFile(program_ + "Sorvel.log").find("the new program runs; this one ends"),
              std::string::npos);
}

TEST_F(ProgramUpdate, AFolderInTheWayIsToldAndTheUpdateComesAgainAtTheNextStart)
{
    const std::string newProgram = WithVersion(stripped_, 9, false);
    Offer(newProgram);
    // Where the new library is to go, the user keeps a folder of their own.
    fs::create_directories(program_ + "lib/codec.so/mine");
    const pid_t old = Start();
    ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(60))) << "no mandatory update";
    const std::set<std::string> folders = Folders(program_);
    ASSERT_TRUE(AnswerBox()) << "the offer's box stays";

    // Told once, the cause in the program's log; the old program runs on as it was.
    ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(40))) << "the failure is not told";
    ASSERT_TRUE(AnswerBox()) << "the failure's box stays";
    EXPECT_NE(ReadFile(program_ + "SorvelE.log").find("lib/codec.so is in the way"),
              std::string::npos);
    EXPECT_TRUE(Running(old));
    EXPECT_EQ(ReadFile(program_ + "Sorvel"), original_);
    EXPECT_EQ(Folders(program_), folders);
    EXPECT_EQ(NamesHolding(program_, "(deleted)"), std::vector<std::string>{});
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_FALSE(BoxShown()) << "told again";
    End(old);

    // Once the user has cleared the way, the next start brings the update.
    fs::remove_all(program_ + "lib/codec.so");
    const pid_t again = Start();
    ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(60))) << "the update does not come again";
    ASSERT_TRUE(AnswerBox());
    ExpectTakenOver(again, newProgram);
}

// The running program's file replaced since it started (as a package manager replaces it, a new
// file renamed over the old): Upgrade... compares the site's offer with the version that runs,
// not with the file's, and offers the newer program.
TEST_F(ProgramUpdate, UpgradeComparesTheOfferWithTheVersionThatRuns)
{
    // The check at start finds no program offered.
    HttpRoute manifest;
    manifest.contentType = "text/plain";
    manifest.body = "[bin]\r\n";
    site_.SetRoute("/eng/", manifest);
    const pid_t pid = Start();
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(pid) >= 2 && Requests("/eng/") > 0; },
                          std::chrono::seconds(60)));
    const std::string running = GetFileVersionStr(program_ + "Sorvel");
    const std::string newer = WithVersion(stripped_, 9, false);
    std::ofstream(program_ + "Sorvel.new", std::ios::binary) << newer;
    ASSERT_EQ(::rename((program_ + "Sorvel.new").c_str(), (program_ + "Sorvel").c_str()), 0);
    ASSERT_EQ(GetFileVersionStr(program_ + "Sorvel"), "9.0.0.0");

    Offer(newer);
    PickUpgrade(pid);
    EXPECT_TRUE(WaitUntil([] { return BoxShown() || QuestionShown(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(QuestionShown()) << "the program that runs (" << running
                                 << ") was taken for the file's version";
    EXPECT_TRUE(QuestionShown() ? AnswerBox("Question", "Escape") : AnswerBox());
    End(pid);
}

// Every file below folder, relative, with the MD5 of its bytes, leaving out what the program
// writes as it runs: its settings, its logs, the user's station table and temp/.
std::map<std::string, std::string> ProgramFiles(const std::string& folder)
{
    static const std::set<std::string> kWrittenAsItRuns = {"User.ini", "Sorvel.log", "SorvelE.log"};
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_regular_file() && !kWrittenAsItRuns.count(name) && e.path().stem() != "datauser" &&
            name.rfind("temp/", 0) != 0)
            FileMD5(e.path().string(), files[name]);
    }
    return files;
}

// The names of the files added, removed or changed from before to after.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> names;
    for (const auto& [name, md5] : before)
        if (const auto it = after.find(name); it == after.end() || it->second != md5)
            names.push_back(name);
    for (const auto& [name, md5] : after)
        if (!before.count(name)) names.push_back(name);
    return names;
}

// A new program that crashes as it takes over is rolled back by the old one; killed right after
// it has put the old program file back, the old program's next start finishes the rollback: it
// plays, and the program's files are the old set byte for byte.
TEST_F(ProgramUpdate, ARollbackCutShortIsFinishedByTheNextStart)
{
    ASSERT_TRUE(SoundServerRunning()) << kNoSoundServer;
    constexpr int kStation = 100001;
    LoopbackHttpServer station;
    LiveStation live;
    live.rate = 44100;  // the shared null sink's rate
    station.SetHandler("/live", [live](HttpExchange& ex) { ServeLiveStation(ex, live); });
    SetAppPathForTesting(program_);
    CurrentLanguage = "eng";
    ASSERT_TRUE(AppendTestStation(kStation, "Loopback FM", station.Url("/live"), "2"));

    // The new program finishes the install as the staged copy, then crashes as the new program.
    std::ofstream(program_ + "stub-mode") << "crash";
    Offer(ReadFile(STUB_NEW));
    const auto files = ProgramFiles(program_);
    const std::set<std::string> folders = Folders(program_);
    const std::string program = fs::canonical(program_).string() + "/Sorvel";
    const pid_t old = Start({"LD_PRELOAD=" + PreloadList(SORVEL_RENAME_THEN_KILL_LIB),
                             "SORVEL_KILL_AFTER_RENAMING=" + program + ".sorvel-old"});
    ASSERT_TRUE(WaitUntil(BoxShown, std::chrono::seconds(60))) << "no mandatory update";
    ASSERT_TRUE(AnswerBox());
    int status = 0;
    ASSERT_TRUE(WaitUntil([&] { return ::waitpid(old, &status, WNOHANG) == old; },
                          std::chrono::seconds(60)))
        << "the rollback never put the old program back";
    started_.erase(std::remove(started_.begin(), started_.end(), old), started_.end());
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(ReadFile(program) == original_) << "the old program is not back";
    EXPECT_TRUE(fs::exists(program_ + "lib/codec.so")) << "the rollback was not cut short";

    // The next start, as the user makes it: the station plays at once.
    IniFile(program_ + "User.ini").WriteString("Options", "AutoPlay", "1");
    IniFile(program_ + "User.ini").WriteInteger("Player", "CurPlayID", kStation);
    const pid_t again = Start();
    EXPECT_TRUE(WaitUntil([&] { return SinkInputsOf(again) > 0 || !Running(again); },
                          std::chrono::seconds(60)) &&
                Running(again))
        << "the next start does not play";
    EXPECT_EQ(Changed(files, ProgramFiles(program_)), std::vector<std::string>{});
    EXPECT_EQ(Folders(program_), folders);
    EXPECT_FALSE(fs::exists(ProgramJournal(program_)));
    End(again);
}

}  // namespace
}  // namespace sorvel::test
