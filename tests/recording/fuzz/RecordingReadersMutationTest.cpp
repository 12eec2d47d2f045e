// A bounded mutation run over the tag and frame readers, from files the encoder and the tag
// writer make: every mutant must be read without a fault (the suite runs under ASan and UBSan)
// and keep the promises CheckRecordingReaders checks.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "RecordingReaders.h"
#include "recording/EncoderFixtures.h"
#include "recording/ID3Tag.h"
#include "recording/MPEGData.h"
#include "support/TempDir.h"

namespace sorvel {
namespace {

using test::TempDir;

// Seven starting files: a constant and a variable bitrate MP3, each bare and then tagged, and
// three tags built by hand. The tagged v.mp3 stays in dir, where the test reads it again.
std::vector<std::string> Seeds(const TempDir& dir)
{
    std::vector<std::string> seeds;
    const std::string wav = dir.Write("s.wav", test::SineWav(22050, 1, 16, 0.2));
    for (bool vbr : {false, true}) {
        const std::string mp3 = dir.File(vbr ? "v.mp3" : "c.mp3");
        test::EncodeFile(wav, mp3, [&](TLameCoder& c) {
            c.SetEnableVBR(vbr);
            c.SetBitrate(32);
        });
        seeds.push_back(test::ReadBytes(mp3));
        TID3Tag tag;
        tag.SetFileName(mp3);
        tag.SetV1Title("Title");
        tag.SetV1Genre("Rock");
        tag.SetV2Title("\xE4\xB8\xAD\xE6\x96\x87");
        tag.SetV2Comment("Comment");
        tag.SetV2URL("http://a.invalid/");
        tag.ReadID3v1();  // the tag's place
        tag.SetV1Title("Title");
        tag.WriteID3v1();
        tag.WriteID3v2();
        seeds.push_back(test::ReadBytes(mp3));
    }
    // Hand-made: a 2.3 tag with an extended header and unsynchronisation, a 2.2 tag, a 2.4 tag
    // with a footer.
    seeds.push_back(std::string("ID3\3\0\xC0\0\0\0\x30", 10) +
                    std::string("\0\0\0\6\0\0\0\0\0\0", 10) + "TIT2" +
                    std::string("\0\0\0\5\0\0\0\xFF\0a", 10) + std::string(20, '\0') +
                    "\xFF\xFB\x90\x00");
    // The size byte 0x20 is 32 and the body is 3 + 6 + 1 + 22 = 32 bytes, so the tag ends at byte
    // 42, exactly where the file does. The literals are given a length because a plain C string
    // would stop at its first NUL.
    seeds.push_back(std::string("ID3\2\0\0\0\0\0\x20", 10) + "TT2" +
                    std::string("\0\0\4\1\xFF\xFE", 6) + "a" + std::string(22, '\0'));
    // 16 bytes of body between a 10-byte header and a 10-byte footer: TagEnd gives 36, the whole
    // file, so deleting the tag leaves nothing.
    seeds.push_back(std::string("ID3\4\0\x10\0\0\0\x10", 10) + "TIT2" +
                    std::string("\0\0\0\2\0\1\3a", 8) + std::string(4, '\0') +
                    std::string("3DI\4\0\x10\0\0\0\x10", 10));
    return seeds;
}

// Applies one to eight random edits to a copy of the seed. Each edit copes with a string that
// earlier edits have emptied.
std::string Mutate(std::string s, std::mt19937& rng)
{
    static const char* const tokens[] = {"ID3\3\0\0",
                                         "ID3\4\0\x40",
                                         "TAG",
                                         "Xing",
                                         "TIT2",
                                         "COMM",
                                         "\xFF\xFB\x90\x00",
                                         "\xFF\xF3\x80\x00",
                                         "\xFF\xFE",
                                         "\0\0\0\x0F",
                                         "\x7F\x7F\x7F\x7F"};
    // Gives 0 to n - 1, and 0 for n = 0 instead of dividing by zero.
    auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
    const int count = 1 + int(rng() % 8);
    for (int i = 0; i < count; ++i) {
        switch (rng() % 6) {
            case 0:
                if (!s.empty()) s[pick(s.size())] ^= char(1 << (rng() % 8));
                break;
            case 1: {
                static const char values[] = {0, '\xFF', 0x7F, '\x80', 1};
                if (!s.empty()) s[pick(s.size())] = values[rng() % sizeof values];
                break;
            }
            case 2: {
                const std::string t = tokens[rng() % std::size(tokens)];
                // A token that starts with a NUL is empty as a C string, so four zero bytes go in
                // instead. The + 1 lets the insertion fall at the very end.
                s.insert(pick(s.size() + 1), t.empty() ? std::string(4, '\0') : t);
                break;
            }
            case 3:
                s.resize(pick(s.size() + 1));
                break;
            case 4:
                if (s.size() > 4) {
                    // Leaves room for four bytes: with size 5, at is 0 or 1 and the last write
                    // lands on index 4 at most.
                    const size_t at = pick(s.size() - 3);
                    for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(rng());
                }
                break;
            default:
                // Copies a run of up to 511 bytes to a random place; from 200000 bytes on the
                // string no longer grows this way, which bounds the cost of a run.
                if (!s.empty() && s.size() < 200000) {
                    const size_t from = pick(s.size()),
                                 n = pick(std::min<size_t>(s.size() - from, 512));
                    s.insert(pick(s.size() + 1), s.substr(from, n));
                }
                break;
        }
    }
    return s;
}

TEST(RecordingReaders, SurviveMutatedFiles)
{
    TempDir dir(TempDir::MemoryBacked());
    const auto seeds = Seeds(dir);
    const std::string scratch = dir.File("scratch.mp3");
    TMPEGData mpeg;
    ASSERT_EQ(ReadMPEGData(mpeg, dir.File("v.mp3")), 0);  // the starting files hold frames and tags
    EXPECT_EQ(mpeg.SampleRate, 22050u);
    // The unchanged seeds go first: a break here is not the work of a mutation.
    for (const std::string& s : seeds)
        test::CheckRecordingReaders(reinterpret_cast<const uint8_t*>(s.data()), s.size(), scratch);

    std::mt19937 rng(20261212);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    int runs = 0;
    // Ends at 5000 mutants or after 25 seconds, whichever comes first; a slow machine still passes
    // if it gets through 500.
    for (; runs < 5000 && std::chrono::steady_clock::now() < deadline; ++runs) {
        const std::string m = Mutate(seeds[rng() % seeds.size()], rng);
        test::CheckRecordingReaders(reinterpret_cast<const uint8_t*>(m.data()), m.size(), scratch);
    }
    EXPECT_GE(runs, 500);
}

}  // namespace
}  // namespace sorvel
