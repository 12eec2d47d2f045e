// The libmpv player itself: what comes out of the sound output, written to a file; and the
// player a start opens before its windows, taken over by the first player made after them and
// claimed by the start's ticket.
#include "platform/media/MpvCore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/QtDispatcher.h"
#include "platform/media/DetachedTasks.h"
#include "platform/media/MpvEarlyPlayer.h"
#include "support/TempDir.h"
#include "support/audio/PrivateSoundServer.h"
#include "support/audio/SinkInputs.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/media/WavTone.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;

namespace {

constexpr int kRate = 8000;
constexpr int kTonePeak = 8000;       // the amplitude of WavTone's tone
constexpr TStartTicket kTicket = 41;  // the start's

struct EndListener final : IMpvListener {
    bool idle = false;
    bool failed = false;
    int started = 0;
    int loaded = 0;
    void MpvEntryStarted() override { ++started; }
    void MpvEntryLoaded() override { ++loaded; }
    void MpvPlaybackStarted() override {}
    void MpvEntryEnded(MpvEndReason reason) override
    {
        failed = failed || reason == MpvEndReason::Error;
    }
    void MpvIdle() override { idle = true; }
    void MpvPropertyChanged(MpvProperty) override {}
};

// The loudest sample of each channel of a 16-bit WAV file, over its first maxFrames frames.
std::vector<int> ChannelPeaks(const std::string& wav, size_t maxFrames = SIZE_MAX)
{
    const auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8;
    };
    const size_t data = wav.find("data");
    if (wav.size() < 44 || data == std::string::npos) return {};
    const unsigned channels = u16(22);
    std::vector<int> peaks(channels, 0);
    size_t frame = 0;
    for (size_t at = data + 8; at + 1 < wav.size() && frame / channels < maxFrames;
         at += 2, ++frame) {
        const int sample = static_cast<int16_t>(u16(at));
        int& peak = peaks[frame % channels];
        peak = std::max(peak, std::abs(sample));
    }
    return peaks;
}

MpvConfig PcmOutput(const std::string& file)
{
    MpvConfig config;
    config.ao = "pcm";
    config.options = {{"ao-pcm-file", file}};
    return config;
}

// Starts url playing before any player is made, through config's outputs, under kTicket.
bool StartEarly(const MpvConfig& config, const std::string& url)
{
    MpvEarlyPlay play;
    play.config = config;
    play.url = url;
    play.ticket = kTicket;
    return StartEarlyPlayer(play);
}

// Plays a mono tone file of ms milliseconds to its end, at volume and balance, started early
// (before the player) or by the player; what came out, as a WAV file.
std::string PlayedTone(int ms, int volume, int balance, bool early, EndListener& listener)
{
    test::TempDir dir;
    const std::string tone = dir.File("tone.wav");
    const std::string out = dir.File("out.wav");
    test::WriteBytes(tone, test::WavFile(kRate, ms));
    QtDispatcher dispatcher;
    {
        const MpvConfig config = PcmOutput(out);
        if (early) {
            MpvEarlyPlay play;
            play.config = config;
            play.url = tone;
            play.volume = volume;
            play.balance = balance;
            play.ticket = kTicket;
            EXPECT_TRUE(StartEarlyPlayer(play));
            // The windows take longer than the first sound: some of it is out before the
            // player is made.
            EXPECT_TRUE(test::WaitFor([&] {
                std::error_code ec;
                const auto size = std::filesystem::file_size(out, ec);
                return !ec && size > 4000;
            }));
        }
        MpvCore core(dispatcher, config);
        EXPECT_TRUE(core.Ok());
        core.SetListener(&listener);
        // As a new engine sets up its player before it opens a stream: its own defaults first,
        // then the owner's.
        core.SetVolume(100);
        core.SetBalance(0);
        core.SetMute(false);
        core.SetVolume(volume);
        core.SetBalance(balance);
        EXPECT_TRUE(core.LoadFiles({tone}, {}, early ? kTicket : 0));
        EXPECT_TRUE(test::WaitFor([&] { return listener.idle; }, 8000));
        EXPECT_FALSE(listener.failed);
    }
    // The output writes the last of the file while the player shuts down.
    EXPECT_TRUE(WaitForDetachedTasks(10000));
    return test::ReadBytes(out);
}

std::vector<int> PlayedPeaks(int balance)
{
    EndListener listener;
    return ChannelPeaks(PlayedTone(300, 100, balance, false, listener));
}

}  // namespace

TEST(MpvCore, BalanceLowersOneSideOnlyAndKeepsAMonoSourceAtItsLevel)
{
    struct Case {
        int balance;
        std::vector<double> share;  // of the source's peak, by channel
    };
    const Case cases[] = {
        {0, {1.0}},  // no filter: mono stays mono
        {-40, {1.0, 0.6}},
        {25, {0.75, 1.0}},
        {100, {0.0, 1.0}},
    };
    for (const auto& c : cases) {
        const std::vector<int> peaks = PlayedPeaks(c.balance);
        ASSERT_EQ(peaks.size(), c.share.size()) << "balance " << c.balance;
        for (size_t ch = 0; ch < peaks.size(); ++ch)
            EXPECT_NEAR(peaks[ch], c.share[ch] * kTonePeak, 0.03 * kTonePeak)
                << "balance " << c.balance << ", channel " << ch;
    }
}

TEST(MpvCore, TakesOverTheStreamStartedBeforeItAndPlaysItOnceAsItWouldHave)
{
    EndListener made, taken;
    const std::string reference = PlayedTone(600, 40, -40, false, made);
    const std::string played = PlayedTone(600, 40, -40, true, taken);
    // Reported as one load of its own: opened, loaded and ended once.
    EXPECT_EQ(taken.started, 1);
    EXPECT_EQ(taken.loaded, 1);
    // Played through once, at the volume and balance of the player's own start from the first
    // sample on.
    EXPECT_NEAR(static_cast<double>(played.size()), static_cast<double>(reference.size()),
                0.05 * reference.size());
    const std::vector<int> whole = ChannelPeaks(reference);
    ASSERT_EQ(whole.size(), 2u);
    constexpr size_t kFirstFrames = kRate / 10;
    for (const auto& peaks : {ChannelPeaks(played), ChannelPeaks(played, kFirstFrames)}) {
        ASSERT_EQ(peaks.size(), whole.size());
        for (size_t ch = 0; ch < peaks.size(); ++ch)
            EXPECT_NEAR(peaks[ch], whole[ch], 0.03 * kTonePeak) << "channel " << ch;
    }
}

TEST(MpvCore, ReportsNothingOfATakenOverStreamUntilALoadClaimsIt)
{
    test::TempDir dir;
    const std::string tone = dir.File("tone.wav");
    test::WriteBytes(tone, test::WavFile(kRate, 3000));
    MpvConfig config;
    config.ao = "null";  // plays in real time: the stream goes on reporting while it waits
    ASSERT_TRUE(StartEarly(config, tone));

    QtDispatcher dispatcher;
    EndListener listener;
    {
        MpvCore core(dispatcher, config);
        core.SetListener(&listener);
        // The page engine asks the address what it is before it loads it.
        EXPECT_FALSE(test::WaitFor([&] { return listener.started > 0; }, 500));
        ASSERT_TRUE(core.LoadFiles({tone}, {}, kTicket));
        EXPECT_TRUE(test::WaitFor([&] { return listener.loaded > 0; }, 8000));
        EXPECT_EQ(listener.started, 1);
    }
    EXPECT_TRUE(WaitForDetachedTasks(10000));
}

TEST(MpvCore, ReplacesATakenOverStreamWhenItLoadsAnotherAndNeverReportsIt)
{
    test::TempDir dir;
    const std::string early = dir.File("early.wav");
    const std::string other = dir.File("other.wav");
    test::WriteBytes(early, test::WavFile(kRate, 2000));
    test::WriteBytes(other, test::WavFile(kRate, 300));
    const MpvConfig config = PcmOutput(dir.File("out.wav"));
    ASSERT_TRUE(StartEarly(config, early));

    QtDispatcher dispatcher;
    EndListener listener;
    {
        MpvCore core(dispatcher, config);
        core.SetListener(&listener);
        ASSERT_TRUE(core.LoadFiles({other}, {}));
        EXPECT_TRUE(test::WaitFor([&] { return listener.idle; }, 8000));
    }
    EXPECT_EQ(listener.started, 1);
    EXPECT_EQ(listener.loaded, 1);
    EXPECT_FALSE(listener.failed);
    EXPECT_TRUE(WaitForDetachedTasks(10000));
}

// The stream started before the windows plays on only as the load that names its ticket, its
// address and its network settings; a load begun for another start, another address or another
// connection opens its own stream, which the station sees as a second listener.
TEST(MpvCore, ClaimsOnlyTheStreamItsLoadNames)
{
    test::TempDir dir;
    test::LiveStation station;
    station.mp3 = test::MakeMp3(dir.Path(), 5);  // opens at once
    ASSERT_FALSE(station.mp3.empty());
    test::LoopbackHttpServer server;
    std::atomic<int> requests{0};
    for (const char* path : {"/live", "/other"})
        server.SetHandler(path, [&](test::HttpExchange& ex) {
            ++requests;
            test::ServeLiveStation(ex, station);
        });
    MpvNetSettings buffered;
    buffered.bufferMs = 500;
    struct Case {
        const char* what;
        TStartTicket ticket;
        std::string url;
        MpvNetSettings net;
        bool claimed;
    };
    const Case cases[] = {
        {"the start's own", kTicket, server.Url("/live"), {}, true},
        {"no ticket", 0, server.Url("/live"), {}, false},
        {"another start's ticket", kTicket + 1, server.Url("/live"), {}, false},
        {"another address", kTicket, server.Url("/other"), {}, false},
        {"other network settings", kTicket, server.Url("/live"), buffered, false},
    };
    MpvConfig config;
    config.ao = "null";
    QtDispatcher dispatcher;
    for (const Case& c : cases) {
        requests = 0;
        ASSERT_TRUE(StartEarly(config, server.Url("/live"))) << c.what;
        ASSERT_TRUE(test::WaitFor([&] { return requests == 1; })) << c.what;
        EndListener listener;
        {
            MpvCore core(dispatcher, config);
            core.SetListener(&listener);
            ASSERT_TRUE(core.LoadFiles({c.url}, c.net, c.ticket)) << c.what;
            // A load of its own has connected by the time it is open.
            EXPECT_TRUE(test::WaitFor([&] { return listener.loaded > 0; }, 8000)) << c.what;
            EXPECT_EQ(requests.load(), c.claimed ? 1 : 2) << c.what;
            EXPECT_EQ(listener.started, 1) << c.what;
        }
        EXPECT_TRUE(WaitForDetachedTasks(10000));
    }
}

TEST(MpvCore, LeavesAStreamStartedForOtherOutputsWhichThenStops)
{
    test::LoopbackHttpServer server;
    std::atomic<int> listening{0};
    server.SetHandler("/live", [&listening](test::HttpExchange& ex) {
        ++listening;
        test::LiveStation station;
        station.rate = kRate;
        test::ServeLiveStation(ex, station);
        --listening;
    });
    MpvConfig earlyOutput;
    earlyOutput.ao = "null";  // plays in real time: the station goes on until it is left
    ASSERT_TRUE(StartEarly(earlyOutput, server.Url("/live")));
    ASSERT_TRUE(test::WaitFor([&] { return listening == 1; })) << "the station was never asked";

    test::TempDir dir;
    QtDispatcher dispatcher;
    {
        MpvCore core(dispatcher, PcmOutput(dir.File("own.wav")));
        EXPECT_TRUE(core.Ok());
        // Stopped when the other player was made, not left playing beside it: the station sees
        // its listener go.
        EXPECT_TRUE(test::WaitFor([&] { return listening == 0; }, 15000));
    }
    EXPECT_FALSE(TakeEarlyPlayer(earlyOutput));
    EXPECT_TRUE(WaitForDetachedTasks(10000));
}

// A new engine sets its player up before it opens, its own defaults first (full volume), and on a
// busy machine that takes a while: a stream taken over meanwhile is heard at the sound it was
// started with until a load claims it, then at the owner's.
TEST(MpvCore, AStreamTakenOverIsHeardAtItsStartsVolumeWhileItsPlayerIsSetUp)
{
    test::PrivateSoundServer sound;
    ASSERT_TRUE(sound.Running()) << "pulseaudio did not start";
    test::MonitorRecording recording(sound);
    ASSERT_TRUE(recording.Started());
    test::TempDir dir;
    const std::string tone = dir.File("tone.wav");
    test::WriteBytes(tone, test::WavFile(test::kSinkRate, 6000));
    MpvConfig config;
    config.ao = "pulse";
    config.options = {{"pulse-host", sound.Address().toStdString()}};
    MpvEarlyPlay play;
    play.config = config;
    play.url = tone;
    play.volume = 40;
    play.ticket = kTicket;
    ASSERT_TRUE(StartEarlyPlayer(play));
    const qint64 self = QCoreApplication::applicationPid();
    ASSERT_TRUE(test::WaitFor([&] { return test::SinkInputsOf(self, sound.Address()) > 0; }))
        << "the early stream was never heard";

    QtDispatcher dispatcher;
    EndListener listener;
    {
        MpvCore core(dispatcher, config);
        core.SetListener(&listener);
        core.SetVolume(100);
        core.SetMute(false);
        test::WaitFor([] { return false; }, 500);  // the rest of the set-up comes later
        core.SetVolume(40);
        ASSERT_TRUE(core.LoadFiles({tone}, {}, kTicket));
        EXPECT_TRUE(test::WaitFor([&] { return listener.loaded > 0; }));
        test::WaitFor([] { return false; }, 1500);  // heard as the claimed load
    }
    const test::StartLevels l = test::ReadStartLevels(recording.Stop());
    ASSERT_GE(l.firstSound, 0);
    EXPECT_LE(l.loudestDb, l.steadyDb + 1.5)
        << "louder at +" << (l.loudestAt - l.firstSound) * 10 << " ms";
    EXPECT_TRUE(WaitForDetachedTasks(10000));
}
