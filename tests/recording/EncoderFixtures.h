#pragma once
// Fixtures of the MP3 tests: sine-wave WAV files made in memory, MP3 files made from them by
// the real encoder, and the output of the command-line tools that check them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "recording/LameCoder.h"

namespace sorvel::test {

inline void PutLE(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A PCM WAV of a sine tone. extraChunk (a whole chunk, header included) goes between "fmt " and
// "data".
inline std::string SineWav(uint32_t rate, uint16_t channels, uint16_t bits, double seconds,
                           const std::string& extraChunk = "", double hz = 440.0)
{
    const uint32_t frames = uint32_t(rate * seconds);
    const uint16_t blockAlign = uint16_t(channels * bits / 8);
    std::string data;
    data.reserve(size_t(frames) * blockAlign);
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * M_PI * hz * i / rate);
        for (uint16_t c = 0; c < channels; ++c) {
            if (bits == 8)
                PutLE(data, uint32_t(128 + std::lround(v * 127)), 1);
            else
                PutLE(data, uint32_t(int32_t(std::lround(v * 32767))), 2);
        }
    }
    std::string w = "RIFF";
    PutLE(w, uint32_t(4 + 24 + extraChunk.size() + 8 + data.size()), 4);
    w += "WAVEfmt ";
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);
    PutLE(w, channels, 2);
    PutLE(w, rate, 4);
    PutLE(w, rate * blockAlign, 4);
    PutLE(w, blockAlign, 2);
    PutLE(w, bits, 2);
    w += extraChunk;
    w += "data";
    PutLE(w, uint32_t(data.size()), 4);
    return w + data;
}

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// One value of `ffprobe -show_entries stream=...` or format=..., e.g. "sample_rate".
inline std::string Probe(const std::string& file, const std::string& section,
                         const std::string& key)
{
    std::string out = CommandOutput("ffprobe -v error -select_streams a:0 -show_entries " +
                                    section + "=" + key + " -of default=nw=1:nk=1 '" + file + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Encodes wav into mp3 with the real encoder; settings adjusts the coder first.
template <typename Settings>
void EncodeFile(const std::string& wav, const std::string& mp3, Settings settings)
{
    TLameCoder coder;
    settings(coder);
    coder.SetInputFiles({wav});
    coder.SetOutputFiles({mp3});
    coder.Process();
}

inline void EncodeFile(const std::string& wav, const std::string& mp3)
{
    EncodeFile(wav, mp3, [](TLameCoder&) {});
}

}  // namespace sorvel::test
