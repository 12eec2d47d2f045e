// The talking clock with its real voice: the committed voice files played through a wave-out of
// the suite's sound server (its null sink), in order, the last heard to its end. Alone in the
// suite (RUN_SERIAL): what it plays would reach another test's recording of the null sink.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "support/audio/SoundServer.h"
#include "support/qt/QtWait.h"
#include "ui/clock/TalkingClockService.h"
#include "ui/clock/WaveVoicePlayer.h"

using namespace sorvel;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(TalkingClockSound, SpeaksTheShippedVoiceThroughTheWaveOut)
{
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    SetAppPathForTesting(SORVEL_SOURCE_ROOT "data");
    CurrentLanguage = "eng";
    QtDispatcher dispatcher;
    PulseAudioSystem audio(dispatcher, "Sorvel talking clock test");

    // Records the order while the real player plays.
    struct Recording final : IVoicePlayer {
        TWaveVoicePlayer real;
        Names& heard;
        Recording(IDispatcher& d, IAudioDevices& a, Names& h) : real(d, a), heard(h) {}
        void PlayInOrder(const std::vector<std::string>& files) override
        {
            for (const auto& f : files) heard.push_back(fs::path(f).filename());
            real.PlayInOrder(files);
        }
        void Abort() override { real.Abort(); }
    };
    Names heard;
    TTalkingClockService::TParts parts;
    parts.makePlayer = [&]() -> std::unique_ptr<IVoicePlayer> {
        return std::make_unique<Recording>(dispatcher, audio, heard);
    };
    TTalkingClockService clock(dispatcher, std::move(parts));
    const auto started = std::chrono::steady_clock::now();
    clock.SpeakTime(EncodeTime(0, 0, 0));
    ASSERT_TRUE(test::WaitFor([&] { return !clock.Speaking(); }, 30000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(heard, (Names{"now.wav", "0.wav", "hour.wav", "just.wav"}));
    // Four spoken words: each was waited for (the voice files last about half a second each).
    EXPECT_GT(seconds, 1.5);
}
