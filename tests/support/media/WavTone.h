#pragma once
// 16-bit mono WAV made in memory: a 440 Hz tone the players can probe, decode and time.
#include <cstdint>
#include <string>

namespace sorvel::test {

// The length a live stream gives in its WAV header: not known.
inline constexpr uint32_t kWavUnknownLength = 0xFFFFFFFFu;

// The 44-byte header; dataBytes kWavUnknownLength marks a stream without an end.
std::string WavHeader(int rate, uint32_t dataBytes);

// Samples of the tone, continuing where the previous piece ended.
class ToneMaker {
public:
    explicit ToneMaker(int rate) : rate_(rate) {}
    int Rate() const { return rate_; }
    std::string Pcm(int samples);
    std::string Seconds(double seconds) { return Pcm(static_cast<int>(rate_ * seconds)); }

private:
    int rate_;
    int64_t phase_ = 0;
};

// A complete WAV file of the tone.
std::string WavFile(int rate, int milliseconds);

}  // namespace sorvel::test
