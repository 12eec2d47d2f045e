// Converting 60 s of 44.1 kHz stereo sound to MP3 at 128 kbit/s: TLameCoder::Process against
// the lame command line with the same settings (CBR, stereo, CRC, no VBR header, no ReplayGain
// analysis). The two alternate for seven rounds; the figures are the least CPU time each used,
// the one least disturbed by other work on the machine; the ratio is ours over the tool's
// (goal: at most 1.05).
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "recording/EncoderFixtures.h"
#include "recording/LameCoder.h"
#include "support/TempDir.h"

using namespace sorvel;

namespace {

// CPU seconds (user and system) of this process or of its finished children.
double CpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double CpuTime(int who, const std::function<void()>& op)
{
    const double t0 = CpuSeconds(who);
    op();
    return CpuSeconds(who) - t0;
}

double Least(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

int main()
{
    test::TempDir dir(test::TempDir::MemoryBacked());
    // A chord rather than one tone, so the encoder has some work in every band.
    std::string wav = test::SineWav(44100, 2, 16, 60.0, "", 440.0);
    const std::string other = test::SineWav(44100, 2, 16, 60.0, "", 1234.5);
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        const int a = int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8);
        const int b = int16_t(uint8_t(other[i]) | uint8_t(other[i + 1]) << 8);
        const auto v = uint16_t(int16_t((a + b) / 2));
        wav[i] = char(v & 0xFF);
        wav[i + 1] = char(v >> 8);
    }
    const std::string in = dir.Write("in.wav", wav);
    const std::string ours = dir.File("ours.mp3");
    const std::string theirs = dir.File("lame.mp3");

    const std::string command =
        "lame --quiet --cbr -b 128 -m s -p -o -t --noreplaygain '" + in + "' '" + theirs + "'";
    std::vector<double> oursTimes, lameTimes;
    for (int round = 0; round < 7; ++round) {
        oursTimes.push_back(CpuTime(RUSAGE_SELF, [&] {
            TLameCoder coder;  // defaults: 128 kbit/s CBR, stereo, CRC, no VBR header
            coder.SetInputFiles({in});
            coder.SetOutputFiles({ours});
            coder.Process();
        }));
        lameTimes.push_back(CpuTime(RUSAGE_CHILDREN, [&] {
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "lame failed: %s\n", command.c_str());
                std::exit(1);
            }
        }));
    }
    const double tOurs = Least(oursTimes), tLame = Least(lameTimes);
    std::printf("WAV to MP3, 60 s stereo 44.1 kHz at 128 kbit/s (least CPU time of 7 rounds)\n");
    std::printf("  TLameCoder::Process  %.3f s  (%ju bytes)\n", tOurs,
                uintmax_t(std::filesystem::file_size(ours)));
    std::printf("  lame command line    %.3f s  (%ju bytes)\n", tLame,
                uintmax_t(std::filesystem::file_size(theirs)));
    std::printf("  same bytes           %s\n",
                test::ReadBytes(ours) == test::ReadBytes(theirs) ? "yes" : "no");
    std::printf("  ratio                %.3f  (goal <= 1.05)\n", tOurs / tLame);
    return 0;
}
