/*
 * Builds a mono 16-bit tone and its header as byte strings, both through one little-endian writer;
 * a complete file makes the samples first, since the header states their byte count.
 */
#include "support/media/WavTone.h"

#include <cmath>

namespace sorvel::test {
namespace {

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WavHeader(int rate, uint32_t dataBytes)
{
    const uint32_t r = static_cast<uint32_t>(rate);
    std::string h = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so 1000 data bytes give 1036. The
    // unknown-length mark goes out as it is: adding 36 would wrap it to 35.
    PutLe(h, dataBytes == kWavUnknownLength ? dataBytes : 36 + dataBytes, 4);
    h += "WAVEfmt ";
    PutLe(h, 16, 4);
    PutLe(h, 1, 2);  // PCM
    PutLe(h, 1, 2);  // mono
    PutLe(h, r, 4);
    PutLe(h, r * 2, 4);  // bytes a second
    PutLe(h, 2, 2);      // bytes a frame
    PutLe(h, 16, 2);
    h += "data";
    PutLe(h, dataBytes, 4);
    return h;
}

std::string ToneMaker::Pcm(int samples)
{
    std::string pcm;
    pcm.reserve(2 * static_cast<size_t>(samples));
    // phase_ carries on after the call, so two calls of 100 samples give the same bytes as one of
    // 200.
    for (int i = 0; i < samples; ++i, ++phase_) {
        const double value = 8000 * std::sin(2 * M_PI * 440 * static_cast<double>(phase_) / rate_);
        PutLe(pcm, static_cast<uint16_t>(static_cast<int16_t>(value)), 2);
    }
    return pcm;
}

std::string WavFile(int rate, int milliseconds)
{
    const std::string pcm = ToneMaker(rate).Pcm(rate * milliseconds / 1000);
    return WavHeader(rate, static_cast<uint32_t>(pcm.size())) + pcm;
}

}  // namespace sorvel::test
