// The recorder end to end on the suite's sound server: libmpv plays a loopback station into the
// null sink, and the recorder records what plays to MP3 with the real encoder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "platform/media/MpvCore.h"
#include "recording/EncoderFixtures.h"
#include "recording/RecorderModel.h"
#include "support/TempDir.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

namespace sorvel {
namespace {

using test::WaitFor;

struct Station : IRecorderHost {
    std::string GetPlayingName() override { return "Loopback FM"; }
    void PlayUrl(const std::string&) override {}
    void ShowRecordState(bool) override {}
    void NotifyUserRecordStop() override {}
};

// The level of a line of the suite's mixer, put back when the test ends: the recorder sets the
// level of the source it records from, and the other sound tests record from the same one.
class KeepLevel {
public:
    explicit KeepLevel(IAudioDevices& audio) : mixer_(audio.CreateMixer())
    {
        bool stereo, volDisabled, muteDisabled, isSelect;
        int m;
        ok_ = mixer_.GetVolume(kWaveIn, 0, l_, r_, m, stereo, volDisabled, muteDisabled, isSelect);
    }
    ~KeepLevel()
    {
        if (ok_) mixer_.SetVolume(kWaveIn, 0, l_, r_, -1);
    }

private:
    static constexpr int kWaveIn = 1;  // after "Speakers"
    TAudioMixer mixer_;
    bool ok_ = false;
    int l_ = 0, r_ = 0;
};

TEST(RecorderPulse, WhatPlaysIsRecordedToMP3)
{
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    test::TempDir dir;
    SetAppPathForTesting(dir.Path());
    for (int i = 0; i < UIStrCount; ++i) UIStr[size_t(i)] = UIStrDefaults[size_t(i)];

    test::LoopbackHttpServer server;
    server.SetHandler("/station", [](test::HttpExchange& ex) {
        test::ServeLiveStation(ex, test::LiveStation{.rate = 44100});
    });
    QtDispatcher dispatcher;
    PulseAudioSystem audio(dispatcher);
    KeepLevel keep(audio);

    // The player sounds through the sound server (its default output is the null sink).
    MpvConfig config;
    config.ao = "pulse";
    config.vo = "null";
    MpvCore player(dispatcher, config);
    ASSERT_TRUE(player.Ok());
    ASSERT_TRUE(player.LoadFiles({server.Url("/station")}, MpvNetSettings{}));
    ASSERT_TRUE(WaitFor([&] { return player.Snapshot().timePos > 0.5; }, 15000));

    Station station;
    TRecorderModel recorder(TRecorderServices{audio, station});
    ASSERT_TRUE(recorder.HasCoder());
    // A first run: MP3, 44100 Hz stereo, the source that carries what plays.
    recorder.LoadSettings(IniFile(dir.File("User.ini")));
    ASSERT_EQ(recorder.FileFormat(), 1);
    ASSERT_EQ(recorder.DeviceIndex(), 0);
    ASSERT_EQ(recorder.ConnectionIndex(), 0);
    recorder.SetPath(dir.File("rec"));

    recorder.StartClick();
    ASSERT_TRUE(recorder.Recording());
    int buffers = 0;
    auto record = recorder.WaveIn().OnData;
    recorder.WaveIn().OnData = [&](const char* data, int count) {
        record(data, count);
        ++buffers;
    };
    ASSERT_TRUE(WaitFor([&] { return buffers >= 3; }, 15000)) << buffers;
    recorder.StopRecording();
    player.Stop();

    const std::string file = dir.File("rec/" + recorder.RecFiles().at(0));
    EXPECT_EQ(file.substr(file.size() - 4), ".mp3");
    EXPECT_NEAR(std::stod(test::Probe(file, "format", "duration")), 3.0, 0.15);
    EXPECT_EQ(test::Probe(file, "stream", "sample_rate"), "44100");
    EXPECT_EQ(test::Probe(file, "stream", "channels"), "2");
    // The tone, not silence: its mean level is far above the encoder's noise floor.
    const std::string levels = test::CommandOutput("ffmpeg -hide_banner -nostats -i '" + file +
                                                   "' -af volumedetect -f null - 2>&1");
    const size_t at = levels.find("mean_volume:");
    ASSERT_NE(at, std::string::npos) << levels;
    EXPECT_GT(std::stod(levels.substr(at + 12)), -40.0) << levels.substr(at, 40);
}

}  // namespace
}  // namespace sorvel
