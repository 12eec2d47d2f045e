// A recording stopped by a crash or a power cut: the WAV file must play up to within a second of
// the moment it stopped, and the next start gives it the sizes of all the sound it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "recording/EncoderFixtures.h"
#include "recording/WaveUnit.h"
#include "support/KillChild.h"
#include "support/TempDir.h"

namespace sorvel {
namespace {

using test::TempDir;

TEST(WaveRecordingCrash, AKilledRecordingPlaysToItsLastSecondAndIsRepairedAtTheNextStart)
{
    // A kill leaves what the process wrote to the file in the system's cache, synced or not.
    TempDir dir(TempDir::MemoryBacked());
    const WaveFormat format{1, 1, 8000, 8000, 1, 8, 0};  // 8000 bytes a second
    constexpr int64_t kChunk = 800;                      // a tenth of a second, as captured
    const int64_t second = format.nAvgBytesPerSec;
    std::mt19937 moments(5);
    int killed = 0;
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::string file = dir.File("rec" + std::to_string(kill) + ".wav");
        const test::KillResult r = test::RunAndKill(
            [&](test::ChildProgress& progress) {
                TWaveFileStream wave(file, true, format);
                const std::string chunk(kChunk, '\x80');
                for (int64_t k = 1; k <= 200; ++k) {
                    progress.started = k;
                    wave.Write(chunk.data(), kChunk);
                    progress.done = k;
                    // Sound arrives at a pace, a hundred times real time.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            },
            std::chrono::microseconds(moments() % 60000));
        ASSERT_GE(r.started, 1);
        if (r.killed) ++killed;
        const int64_t length = static_cast<int64_t>(std::filesystem::file_size(file));
        {
            // The file plays as it was left, in this program's reader...
            TWaveFileStream read(file, false);
            EXPECT_EQ(read.DataStart(), kWaveHeaderSize);
            EXPECT_GE(read.DataSize(), r.done * kChunk - second);
            EXPECT_LE(read.DataSize(), length - kWaveHeaderSize);
        }
        // ...and in another one.
        if (kill == 0) {
            EXPECT_GE(std::stod("0" + test::Probe(file, "stream", "duration")) + 1.0,
                      double(r.done * kChunk) / double(second));
        }

        RepairWaveFile(file);
        TWaveFileStream repaired(file, false);
        EXPECT_EQ(repaired.DataSize(), length - kWaveHeaderSize);
        EXPECT_FALSE(RepairWaveFile(file)) << "a whole file is left as it is";
    }
    EXPECT_GT(killed, 40);
}

// Only this program's own WAV layout, grown past its sizes, is rewritten; older versions wrote
// zeros around the format until the recording stopped.
TEST(WaveRecordingCrash, RepairTouchesOnlyRecordingsThatOutgrewTheirHeader)
{
    TempDir dir;
    const WaveFormat format{1, 2, 8000, 32000, 4, 16, 0};
    const std::string sound(4000, '\x11');
    const std::string current = WaveFileHeader(format, 1000);
    std::string zeros = std::string(20, '\0') + current.substr(20, 18) + std::string(20, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        bool repaired;
    };
    const Case cases[] = {
        {"sizes behind the length", current + sound, true},
        {"zeros around the format", zeros + sound, true},
        {"whole", WaveFileHeader(format, 4000) + sound, false},
        {"another layout", "RIFF" + std::string(54, '\x01') + sound, false},
        {"shorter than a header", current.substr(0, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("a.WAV");
        {
            std::FILE* f = std::fopen(file.c_str(), "wb");
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        EXPECT_EQ(RepairWaveFile(file), c.repaired);
        if (!c.repaired) continue;
        RepairWaveFiles(dir.Path());  // through the folder, again: nothing left to do
        TWaveFileStream read(file, false);
        EXPECT_EQ(read.DataSize(), 4000);
        EXPECT_EQ(read.Format().nSamplesPerSec, 8000u);
    }
}

}  // namespace
}  // namespace sorvel
