// Writes the two event sounds of the program folder: waiting.wav (a soft pulse, played in a loop
// while a station connects) and error.wav (a falling two-tone, played when an address fails).
// Usage: sorvel-make-sounds <folder>   (writes <folder>/waiting.wav and <folder>/error.wav)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Tone {
    double hz;
    double seconds;
    double level;  // 0..1; 0 is silence
};

std::vector<int16_t> Render(const std::vector<Tone>& tones)
{
    std::vector<int16_t> samples;
    for (const auto& t : tones) {
        const int n = static_cast<int>(t.seconds * kRate);
        const int fade = std::min(n / 4, kRate / 100);  // 10 ms edges: no clicks
        for (int i = 0; i < n; ++i) {
            double env = 1.0;
            if (i < fade) env = double(i) / fade;
            if (n - 1 - i < fade) env = double(n - 1 - i) / fade;
            const double v = t.level * env * std::sin(2 * std::numbers::pi * t.hz * i / kRate);
            samples.push_back(static_cast<int16_t>(std::lround(v * 32767)));
        }
    }
    return samples;
}

void Put(std::ofstream& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::string& fileName, const std::vector<int16_t>& samples)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    Put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);  // PCM format block
    Put(out, 1, 2);   // PCM
    Put(out, 1, 2);   // mono
    Put(out, kRate, 4);
    Put(out, kRate * 2, 4);  // bytes per second
    Put(out, 2, 2);          // block align
    Put(out, 16, 2);         // bits per sample
    out.write("data", 4);
    Put(out, dataBytes, 4);
    for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const auto waiting = Render({{660, 0.12, 0.35}, {0, 0.08, 0}, {880, 0.12, 0.35}, {0, 0.68, 0}});
    const auto error = Render({{587, 0.18, 0.5}, {0, 0.04, 0}, {392, 0.30, 0.5}});
    if (!WriteWav(folder + "/waiting.wav", waiting) || !WriteWav(folder + "/error.wav", error)) {
        std::fprintf(stderr, "cannot write the sounds to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
