// The wave components on the suite's sound server: what TWaveOut plays into the null sink,
// TWaveIn records from its monitor.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <cstring>

#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "recording/AudioMixerU.h"
#include "recording/WaveUnit.h"
#include "support/TempDir.h"
#include "support/audio/SoundServer.h"
#include "support/media/WavTone.h"
#include "support/qt/QtWait.h"

namespace sorvel {
namespace {

using test::WaitFor;

struct WavePulse : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer; }

    QtDispatcher dispatcher;
    PulseAudioSystem system{dispatcher};
    test::TempDir dir;
};

std::vector<int16_t> Samples(const std::string& bytes)
{
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

TEST_F(WavePulse, AToneIntoTheNullSinkIsRecordedFromItsMonitor)
{
    system.SetRecordSource(test::kNullMonitor);
    TWaveOut out(system.CreateWaveOut());
    out.PlayLoop(dir.Write("tone.wav", test::WavFile(44100, 2000)));
    ASSERT_TRUE(out.GetActive());

    TWaveIn in(system.CreateWaveIn());
    in.SetSamplesPerSec(sp44k);
    in.SetChannels(ctMono);
    in.SetFileName(dir.File("rec.wav"));
    in.SetAutoSaveFile(true);
    int buffers = 0;
    in.OnData = [&](const char*, int count) {
        EXPECT_EQ(count, 88200);
        ++buffers;
    };
    QElapsedTimer clock;
    clock.start();
    in.Start();
    ASSERT_TRUE(WaitFor([&] { return buffers >= 3; }, 15000)) << buffers;
    const qint64 elapsed = clock.elapsed();
    in.Stop();
    out.Stop();

    // One-second buffers arrive about a second apart (the null sink may first finish a block of
    // up to two seconds it began while idle).
    EXPECT_GT(elapsed, 2500);
    EXPECT_LT(elapsed, 8000);
    const std::string file = test::ReadBytes(dir.File("rec.wav"));
    ASSERT_EQ(file.size(), size_t(buffers) * 88200 + 58);
    uint32_t rate;
    std::memcpy(&rate, file.data() + 24, 4);
    EXPECT_EQ(rate, 44100u);

    // The last second is the tone: loud, and 440 Hz (880 zero crossings) at the recorded rate.
    const std::vector<int16_t> s = Samples(file.substr(file.size() - 88200));
    double sum = 0;
    int crossings = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
        if (i > 0 && (s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    }
    EXPECT_GT(std::sqrt(sum / double(s.size())), 2000);
    EXPECT_NEAR(crossings, 880, 40);
}

TEST_F(WavePulse, ASoundPlayedOnceIsDoneWhenItHasBeenHeard)
{
    TWaveOut out(system.CreateWaveOut());
    bool done = false;
    out.OnDone = [&] { done = true; };
    QElapsedTimer clock;
    clock.start();
    out.PlayOnce(dir.Write("once.wav", test::WavFile(44100, 1500)));
    ASSERT_TRUE(WaitFor([&] { return done; }, 10000));
    EXPECT_GT(clock.elapsed(), 1200);
    EXPECT_FALSE(out.Playing());
    EXPECT_TRUE(out.GetActive());

    // A sound shorter than what the server gathers before it plays is heard too.
    done = false;
    out.PlayOnce(dir.Write("short.wav", test::WavFile(44100, 60)));
    EXPECT_TRUE(WaitFor([&] { return done; }, 10000));
}

TEST_F(WavePulse, TheShippedEventSoundsPlay)
{
    const std::string folder = std::string(SORVEL_SOURCE_DIR) + "/data/Sound/eng/";
    TWaveOut out(system.CreateWaveOut());
    bool done = false;
    out.OnDone = [&] { done = true; };
    QElapsedTimer clock;
    clock.start();
    out.PlayOnce(folder + "error.wav");
    ASSERT_TRUE(WaitFor([&] { return done; }, 10000));
    EXPECT_GT(clock.elapsed(), 400);

    // The waiting sound (about a second) goes on until it is stopped.
    done = false;
    out.PlayLoop(folder + "waiting.wav");
    clock.restart();
    EXPECT_FALSE(WaitFor([&] { return done || !out.Playing(); }, 3000));
    out.Stop();
    EXPECT_FALSE(out.Playing());
    EXPECT_FALSE(done);
}

TEST(NoSoundServer, SoundsAndRecordingFailWithAClearErrorAndNothingStaysOpen)
{
    test::NoSoundServerHere noServer;
    QtDispatcher dispatcher;
    PulseAudioSystem system(dispatcher);
    test::TempDir dir;
    TWaveOut out(system.CreateWaveOut());
    try {
        out.PlayLoop(dir.Write("waiting.wav", test::WavFile(8000, 500)));
        ADD_FAILURE() << "no exception";
    } catch (const EWaveException& e) {
        EXPECT_NE(std::string(e.what()).find("no sound server is running"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(out.GetActive());

    TWaveIn in(system.CreateWaveIn());
    in.SetFileName(dir.File("rec.wav"));
    in.SetAutoSaveFile(true);
    EXPECT_THROW(in.Start(), EWaveException);
    EXPECT_FALSE(in.GetActive());
    EXPECT_EQ(test::ReadBytes(dir.File("rec.wav")).size(), 58u);

    TAudioMixer mixer(system.CreateMixer());
    EXPECT_EQ(mixer.MixerId(), -1);
    EXPECT_EQ(mixer.Destinations().GetCount(), 0);
}

}  // namespace
}  // namespace sorvel
