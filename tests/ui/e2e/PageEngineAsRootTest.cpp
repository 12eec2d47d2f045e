// The real program, run as root without being told to switch the page engine's sandbox off,
// plays a web-page station from a loopback server; when the page engine's process is killed the
// program goes on, and the station fails over to its next address.
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/ProgramFolder.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::SinkInputsOf;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;
constexpr int kPageStation = 100002;

std::string ReadText(const fs::path& file)
{
    std::ifstream f(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The page engine's page processes under the program: those its zygotes (its own children)
// forked, which keep the zygote's command line.
std::vector<pid_t> PageProcessesUnder(pid_t root)
{
    std::vector<pid_t> found, engines;
    std::vector<pid_t> parents{root};
    for (size_t i = 0; i < parents.size(); ++i)
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = ReadText(entry.path() / "stat");
            // pid (comm) state ppid ...: the command name may hold spaces and brackets.
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || std::atoi(stat.c_str() + close + 4) != parents[i])
                continue;
            const pid_t child = std::stoi(name);
            parents.push_back(child);
            if (ReadText(entry.path() / "cmdline").find("QtWebEngineProcess") == std::string::npos)
                continue;
            if (std::find(engines.begin(), engines.end(), parents[i]) != engines.end())
                found.push_back(child);
            engines.push_back(child);
        }
    return found;
}

TEST(PageEngineAsRoot, SurvivesItsPageProcessDyingAndFailsOver)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root needs the page engine's sandbox off";
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;

    test::TempDir tmp;
    test::LoopbackHttpServer server;
    test::MakeLoopbackProgram(tmp, server, kStation);
    test::HttpRoute page;
    page.contentType = "text/html";
    page.body =
        "<html><body><object classid=\"clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6\">"
        "<param name=\"URL\" value=\"/live\"></object></body></html>";
    server.SetRoute("/station.html", page);
    // At the sound server's own rate: a stream at another rate switches the shared null sink to
    // it, and the sound tests after this one would record from a sink they do not expect.
    test::LiveStation station;
    station.rate = 44100;
    for (const char* path : {"/live", "/backup"})
        server.SetHandler(path,
                          [station](HttpExchange& ex) { test::ServeLiveStation(ex, station); });
    // The page's object plays the station; its second address is a plain stream.
    ASSERT_TRUE(AppendTestStation(
        kPageStation, "Page FM",
        "http://127.0.0.1:9/unused->" + server.Url("/station.html") + "||" + server.Url("/backup"),
        "6"));
    test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng", "[Player]",
                                            "CurPlayID=" + std::to_string(kPageStation),
                                            "[Options]", "AutoPlay=1", "EnableSound=0"});
    const fs::path runtime = tmp.Path() + "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::error_code ec;
    fs::create_hard_link(SORVEL_EXE, tmp.File("Sorvel"), ec);
    if (ec) fs::copy_file(SORVEL_EXE, tmp.File("Sorvel"));

    QProcess program;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("QTWEBENGINE_DISABLE_SANDBOX");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QString::fromStdString(tmp.File("Sorvel")), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const auto pid = static_cast<pid_t>(program.processId());
    const auto running = [&] { return program.state() == QProcess::Running; };
    const auto requested = [&](const std::string& path) {
        for (const auto& r : server.Requests())
            if (r.target == path) return true;
        return false;
    };

    ASSERT_TRUE(WaitForProgram([&] { return SinkInputsOf(pid) > 0 || !running(); }, 30000))
        << "the page station never played";
    ASSERT_TRUE(running());
    ASSERT_TRUE(requested("/live"));
    ASSERT_FALSE(requested("/backup")) << "the page station failed before it played";
    const std::vector<pid_t> pages = PageProcessesUnder(pid);
    ASSERT_FALSE(pages.empty()) << "the station played without the page engine";
    for (pid_t p : pages) ::kill(p, SIGKILL);

    EXPECT_TRUE(WaitForProgram([&] { return requested("/backup") || !running(); }))
        << "the station did not fail over to its next address";
    EXPECT_TRUE(WaitForProgram([&] { return SinkInputsOf(pid) > 0 || !running(); }))
        << "the next address never played";
    EXPECT_TRUE(running()) << "the program ended with the page engine's process";

    // The end of the session closes it as the Exit command does.
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
