// The libmpv player itself: what comes out of the sound output, written to a file.
#include "platform/media/MpvCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/QtDispatcher.h"
#include "platform/media/DetachedTasks.h"
#include "support/TempDir.h"
#include "support/media/WavTone.h"
#include "support/qt/QtWait.h"

using namespace sorvel;

namespace {

constexpr int kRate = 8000;
constexpr int kTonePeak = 8000;  // the amplitude of WavTone's tone

struct EndListener final : IMpvListener {
    bool idle = false;
    bool failed = false;
    void MpvEntryStarted() override {}
    void MpvEntryLoaded() override {}
    void MpvPlaybackStarted() override {}
    void MpvEntryEnded(MpvEndReason reason) override
    {
        failed = failed || reason == MpvEndReason::Error;
    }
    void MpvIdle() override { idle = true; }
    void MpvPropertyChanged(MpvProperty) override {}
};

// The loudest sample of each channel of a 16-bit WAV file.
std::vector<int> ChannelPeaks(const std::string& wav)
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
    for (size_t at = data + 8; at + 1 < wav.size(); at += 2, ++frame) {
        const int sample = static_cast<int16_t>(u16(at));
        int& peak = peaks[frame % channels];
        peak = std::max(peak, std::abs(sample));
    }
    return peaks;
}

// Plays a mono tone file to its end with the given balance; the peaks of what came out.
std::vector<int> PlayedPeaks(int balance)
{
    test::TempDir dir;
    const std::string tone = dir.File("tone.wav");
    const std::string out = dir.File("out.wav");
    test::WriteBytes(tone, test::WavFile(kRate, 300));
    QtDispatcher dispatcher;
    EndListener listener;
    {
        MpvConfig config;
        config.ao = "pcm";
        config.options = {{"ao-pcm-file", out}};
        MpvCore core(dispatcher, config);
        EXPECT_TRUE(core.Ok());
        core.SetListener(&listener);
        core.SetBalance(balance);
        EXPECT_TRUE(core.LoadFiles({tone}, {}));
        EXPECT_TRUE(test::WaitFor([&] { return listener.idle; }, 8000));
        EXPECT_FALSE(listener.failed);
    }
    // The output writes the last of the file while the player shuts down.
    EXPECT_TRUE(WaitForDetachedTasks(10000));
    return ChannelPeaks(test::ReadBytes(out));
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
