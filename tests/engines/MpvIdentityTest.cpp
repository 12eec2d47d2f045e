// How the player shows itself: the name the sound server lists, the user agent stations see, and
// how long a server that never answers may hold an opening.
#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/QtDispatcher.h"
#include "platform/media/MpvCore.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;

namespace {

// Both flags latch: no method sets them back to false, so a listener serves one opening only.
struct Listener final : IMpvListener {
    bool started = false;
    bool failed = false;
    void MpvEntryStarted() override {}
    void MpvEntryLoaded() override {}
    void MpvPlaybackStarted() override { started = true; }
    void MpvEntryEnded(MpvEndReason reason) override
    {
        // Keeps an earlier error when a later entry ends for some other reason.
        failed = failed || reason == MpvEndReason::Error;
    }
    void MpvIdle() override {}
    void MpvPropertyChanged(MpvProperty) override {}
};

// Accepts, reads the request and never answers, until the server stops.
void SilentServer(HttpExchange& ex)
{
    while (!ex.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

TEST(MpvIdentity, SoundServerAndStationsSeeSorvel)
{
    if (!test::SoundServerRunning()) GTEST_SKIP() << test::kNoSoundServer;
    LoopbackHttpServer server;
    server.SetHandler("/live", [](HttpExchange& ex) { test::ServeLiveStation(ex, {}); });
    QtDispatcher dispatcher;
    Listener listener;
    MpvCore core(dispatcher, MpvConfig{});  // the output the program chooses, not a test one
    ASSERT_TRUE(core.Ok());
    // Set before the load, so that no event of the opening is missed; declared before the core,
    // the listener also outlives it.
    core.SetListener(&listener);
    ASSERT_TRUE(core.LoadFiles({server.Url("/live")}, {}));
    // Waits for playback, not just for the load, because pactl below can list the stream only once
    // the sound output is open.
    ASSERT_TRUE(test::WaitFor([&] { return listener.started; }, 15000));

    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    // rfind from position 0 can match only at the very start, so the result is 0 for a leading
    // "Sorvel/" and npos otherwise.
    EXPECT_EQ(requests[0].headers.at("user-agent").rfind("Sorvel/", 0), 0u)
        << requests[0].headers.at("user-agent");

    QProcess pactl;
    pactl.start("pactl", {"list", "sink-inputs"});
    ASSERT_TRUE(pactl.waitForFinished(5000));
    const QString inputs = QString::fromUtf8(pactl.readAllStandardOutput());
    EXPECT_TRUE(inputs.contains("application.name = \"Sorvel\"")) << inputs.toStdString();
    // The quotes limit this to a whole value of mpv; a longer value that merely contains the word
    // does not fail it.
    EXPECT_FALSE(inputs.contains("\"mpv\"")) << inputs.toStdString();
}

TEST(MpvIdentity, SilentServerFailsWithinTheBoundAndRefusedAtOnce)
{
    LoopbackHttpServer server;
    server.SetHandler("/silent", SilentServer);
    QtDispatcher dispatcher;
    MpvConfig config;
    config.ao = "null";
    struct Case {
        const char* name;
        std::string url;
        int atLeastMs, atMostMs;
    };
    // The silent case has a window on both sides: were the constant 10, the failure would have to
    // come between 9000 and 13000 ms. The other two have no lower limit.
    const Case cases[] = {
        {"silent", server.Url("/silent"), (kSilentServerSeconds - 1) * 1000,
         (kSilentServerSeconds + 3) * 1000},
        {"missing", server.Url("/nothing-here"), 0, 3000},
        {"refused", "http://127.0.0.1:1/", 0, 3000},
    };
    for (const auto& c : cases) {
        Listener listener;
        // Made anew for each case along with its listener, since a failed flag left from the case
        // before would end the wait at once.
        MpvCore core(dispatcher, config);
        ASSERT_TRUE(core.Ok());
        core.SetListener(&listener);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(core.LoadFiles({c.url}, {}));
        EXPECT_TRUE(test::WaitFor([&] { return listener.failed; }, c.atMostMs)) << c.name;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        // Catches only a failure that comes too early; the upper limit is the timeout of the wait
        // above.
        EXPECT_GE(ms, c.atLeastMs) << c.name;
    }
}
