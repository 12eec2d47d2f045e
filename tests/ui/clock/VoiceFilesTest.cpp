// The shipped voice files: every one there for every language, in a format the wave-out plays,
// and exactly what the committed generator writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// File names without their extension; with three languages they make 45 files.
const char* const kNames[] = {"now", "0", "1", "2",  "3",    "4",      "5",   "6",
                              "7",   "8", "9", "10", "hour", "minute", "just"};
const char* const kLanguages[] = {"eng", "chs", "cht"};

// A file that cannot be opened reads as an empty string, which the size check below then reports.
std::string ReadAll(const fs::path& file)
{
    std::ifstream f(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Reads a little-endian number, highest byte first: the bytes 22 56 00 00 (hex) give 0x5622, which
// is 22050. The caller must make sure that the bytes exist. The cast to uint8_t keeps a byte above
// 127 from being sign-extended.
uint32_t Le(const std::string& s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
    return v;
}

}  // namespace

TEST(VoiceFiles, EveryLanguageHasEveryFileAsMonoPcm)
{
    const fs::path sound = SORVEL_SOURCE_ROOT "data/Sound";
    for (const char* lang : kLanguages) {
        for (const char* name : kNames) {
            const fs::path file = sound / lang / (std::string(name) + ".wav");
            const std::string wav = ReadAll(file);
            // An assertion, because the reads below go up to byte 43 and need the whole header.
            ASSERT_GT(wav.size(), 44u) << file;
            EXPECT_EQ(wav.substr(0, 4), "RIFF") << file;
            EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ") << file;
            EXPECT_EQ(Le(wav, 20, 2), 1u) << file << ": PCM";
            EXPECT_EQ(Le(wav, 22, 2), 1u) << file << ": mono";
            EXPECT_EQ(Le(wav, 24, 4), 22050u) << file;
            EXPECT_EQ(Le(wav, 34, 2), 16u) << file;
            EXPECT_EQ(wav.substr(36, 4), "data") << file;
            // The length field ends at byte 44, where the samples begin. One second is 22050
            // samples of 2 bytes, so a fifth of a second is 8820 bytes.
            const uint32_t data = Le(wav, 40, 4);
            EXPECT_EQ(data + 44, wav.size()) << file << ": the data chunk is the rest";
            // Something is said: at least a fifth of a second.
            EXPECT_GT(data, 22050u * 2 / 5) << file;
        }
    }
}

TEST(VoiceFiles, TheGeneratorWritesTheCommittedFilesAgain)
{
    sorvel::test::TempDir tmp;
    const std::string cmd = "python3 " SORVEL_SOURCE_ROOT "scripts/make-voice-files --out '" +
                            tmp.Path() + "' 2>/dev/null";
    // Stops here when the generator fails; otherwise the comparison would add one failure for each
    // file and bury the cause.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "espeak-ng missing? scripts/install-deps has it";
    for (const char* lang : kLanguages)
        for (const char* name : kNames) {
            const std::string file = std::string(lang) + "/" + name + ".wav";
            EXPECT_EQ(ReadAll(tmp.File(file)),
                      ReadAll(fs::path(SORVEL_SOURCE_ROOT "data/Sound") / file))
                << file << " differs from what the generator writes";
        }
}
