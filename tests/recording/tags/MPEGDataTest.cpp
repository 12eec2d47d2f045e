/*
 * Checks how an MPEG audio header word is decoded and how a whole file is summed up in a
 * TMPEGData. The header test feeds DecodeMPEGHeader a table of words; the file tests write files
 * into a temporary directory and read them back with ReadMPEGData. Some of those files come from
 * the encoder and are compared with what test::Probe reports, others are built by hand from Word
 * and FramesOf. FramesOf takes its frame length from DecodeMPEGHeader, so a change in the decoder
 * also changes the files that the later tests read.
 */
#include "recording/MPEGData.h"

#include <gtest/gtest.h>

#include <cmath>

#include "recording/EncoderFixtures.h"
#include "support/TempDir.h"

namespace sorvel {
namespace {

using test::ReadBytes;
using test::TempDir;

// Puts the high byte first, as MPEG headers and ID3v2.3 frame sizes are stored. The list of chars
// keeps zero bytes that a C string would end at: 0xFFFB9000 gives FF FB 90 00.
std::string Word(uint32_t h)
{
    return {char(h >> 24), char(h >> 16), char(h >> 8), char(h)};
}

TEST(MPEGHeader, DecodesVersionLayerRateAndFrameLength)
{
    struct Case {
        uint32_t header;
        bool valid;
        int version, layer;
        uint32_t rate, bitrate, length;
    };
    const Case cases[] = {
        {0xFFFB9000, true, 1, 3, 44100, 128, 417},  // MPEG-1 Layer III, no CRC
        {0xFFFB9200, true, 1, 3, 44100, 128, 418},  // with padding
        {0xFFF38000, true, 2, 3, 22050, 64, 208},   // MPEG-2 Layer III
        {0xFFE38000, true, 3, 3, 11025, 64, 417},   // MPEG-2.5
        {0xFFFD8400, true, 1, 2, 48000, 128, 384},  // Layer II
        {0xFFFF9000, true, 1, 1, 44100, 288, 312},  // Layer I: (12000 × 288 ÷ 44100) × 4
        {0xFFEB9000, false, 0, 0, 0, 0, 0},         // version bits 01
        {0xFFF99000, false, 1, 0, 44100, 0, 0},     // layer bits 00
        {0xFFFBF000, false, 1, 3, 44100, 0, 0},     // bit rate index 15
        {0xFFFB9C00, false, 1, 3, 0, 128, 0},       // rate index 3
        {0xFF7B9000, false, 0, 0, 0, 0, 0},         // no sync
    };
    for (const Case& c : cases) {
        // A new record for each word, so values decoded from the word before cannot pass for this
        // one's.
        TMPEGData d;
        EXPECT_EQ(DecodeMPEGHeader(c.header, d), c.valid) << std::hex << c.header;
        EXPECT_EQ(d.Version, c.version) << std::hex << c.header;
        EXPECT_EQ(d.Layer, c.layer) << std::hex << c.header;
        EXPECT_EQ(d.SampleRate, c.rate) << std::hex << c.header;
        EXPECT_EQ(d.Bitrate, c.bitrate) << std::hex << c.header;
        EXPECT_EQ(d.FrameLength, c.length) << std::hex << c.header;
    }
}

struct Encoded {
    const char* name;
    uint32_t rate;
    uint16_t channels;
    bool vbr;
};

TEST(ReadMPEGData, MatchesFfprobeOnFilesOfTheEncoder)
{
    TempDir dir;
    const Encoded cases[] = {{"CBR stereo", 44100, 2, false},
                             {"VBR stereo", 44100, 2, true},
                             {"CBR mono MPEG-2", 22050, 1, false},
                             {"VBR mono MPEG-2", 24000, 1, true}};
    for (const Encoded& c : cases) {
        const std::string mp3 = dir.File(std::string(c.name) + ".mp3");
        test::EncodeFile(dir.Write("in.wav", test::SineWav(c.rate, c.channels, 16, 12.0)), mp3,
                         [&](TLameCoder& coder) {
                             coder.SetEnableVBR(c.vbr);
                             coder.SetBitrate(c.vbr ? 32 : 64);
                         });
        TMPEGData d;
        ASSERT_EQ(ReadMPEGData(d, mp3), 0) << c.name;
        EXPECT_EQ(d.FileSize, ReadBytes(mp3).size());
        EXPECT_EQ(std::to_string(d.SampleRate), test::Probe(mp3, "stream", "sample_rate"))
            << c.name;
        // Channel mode 3 is the single channel; the other modes carry two.
        EXPECT_EQ(d.ChannelMode == 3 ? 1 : 2, c.channels) << c.name;
        // The probe answers in bits a second, Bitrate is in thousands. A variable rate is an
        // average over the file, so it gets a tenth of leeway instead of 1.
        const double probedRate = std::stod(test::Probe(mp3, "format", "bit_rate")) / 1000;
        EXPECT_NEAR(d.Bitrate, probedRate, c.vbr ? probedRate * 0.1 : 1.0) << c.name;
        const double probedTime = std::stod(test::Probe(mp3, "format", "duration"));
        EXPECT_NEAR(d.Duration, probedTime, 1.0) << c.name;
        // The frame count comes from a Xing header, so it must stay zero for the constant rate
        // files.
        EXPECT_EQ(d.Frames > 0, c.vbr) << c.name;
        if (c.vbr) {
            EXPECT_EQ(d.Encoder, "Audio Catalyst VBR");
        }
    }
}

// Frames of one kind: header word h, the frame's body zeros except bytes 2 and 3 of it.
std::string FramesOf(uint32_t h, int count, uint8_t b6 = 0, uint8_t b7 = 0)
{
    // h has to be a valid header, since the decoded FrameLength sizes the body. Each copy then
    // starts exactly where the one before says the next header is.
    TMPEGData d;
    EXPECT_TRUE(DecodeMPEGHeader(h, d));
    std::string frame = Word(h) + std::string(d.FrameLength - 4, '\0');
    frame[6] = char(b6);
    frame[7] = char(b7);
    std::string s;
    for (int i = 0; i < count; ++i) s += frame;
    return s;
}

TEST(ReadMPEGData, FalseSyncInsideAnID3v2PictureIsNotTaken)
{
    TempDir dir;
    // The picture holds what looks like a run of 22050 Hz frames.
    const std::string fake = FramesOf(0xFFF38000, 3);
    // The frame size counts what follows the 10-byte frame header: 13 bytes of encoding, type and
    // description, 7 filler bytes and the 624 bytes of three 208-byte fake frames, 644 in all.
    const std::string apic = "APIC" + Word(uint32_t(fake.size() + 20)) + std::string(2, '\0') +
                             std::string("\0image/png\0\3\0", 13) + std::string(7, 'p') + fake;
    const uint32_t size = uint32_t(apic.size());
    std::string tag = "ID3";
    tag += std::string("\3\0\0", 3);
    // The tag size is stored in four bytes of 7 bits each, high part first: 654 is 5 × 128 + 14,
    // written 00 00 05 0E. A reader that skips the 10-byte tag header and these 654 bytes lands on
    // the first real frame.
    for (int shift = 21; shift >= 0; shift -= 7) tag += char((size >> shift) & 0x7F);
    const std::string file = dir.Write("p.mp3", tag + apic + FramesOf(0xFFFB9000, 10));
    TMPEGData d;
    ASSERT_EQ(ReadMPEGData(d, file), 0);
    EXPECT_EQ(d.SampleRate, 44100u);
    EXPECT_EQ(d.Bitrate, 128u);
    EXPECT_EQ(d.FrameLength, 417u);
}

TEST(ReadMPEGData, ShortBrokenAndMissingFiles)
{
    TempDir dir;
    TMPEGData d;
    EXPECT_EQ(ReadMPEGData(d, dir.File("missing.mp3")), -1);
    EXPECT_EQ(ReadMPEGData(d, dir.Write("five", std::string("\xFF\xFB\x90\0\0", 5))), -1);
    EXPECT_EQ(ReadMPEGData(d, dir.Write("junk", std::string(5000, 'j'))), -1);
    // A lone header whose frame would run past the end of the file is no frame.
    EXPECT_EQ(ReadMPEGData(d, dir.Write("cut", FramesOf(0xFFFB9000, 1).substr(0, 300))), -1);
    // The size is filled in even though the read fails.
    EXPECT_EQ(d.FileSize, 300u);
    // One whole frame is enough.
    EXPECT_EQ(ReadMPEGData(d, dir.Write("one", FramesOf(0xFFFB9000, 1))), 0);

    // A Xing header that counts no frames is ignored: the header's own values stand.
    const std::string mp3 = dir.File("v.mp3");
    test::EncodeFile(dir.Write("in.wav", test::SineWav(44100, 2, 16, 2.0)), mp3,
                     [](TLameCoder& c) { c.SetEnableVBR(true); });
    std::string bytes = ReadBytes(mp3);
    const size_t xing = bytes.find("Xing");
    ASSERT_NE(xing, std::string::npos);
    // The frame count lies 8 bytes past the start of the word "Xing", after the word itself and 4
    // bytes of flags.
    bytes.replace(xing + 8, 4, std::string(4, '\0'));
    ASSERT_EQ(ReadMPEGData(d, dir.Write("zero.mp3", bytes)), 0);
    EXPECT_EQ(d.Frames, 0u);
    EXPECT_GT(d.Bitrate, 0u);
}

TEST(ReadMPEGData, GuessesTheEncoderFromTheFirstFrame)
{
    TempDir dir;
    struct Case {
        uint8_t b3, b6, b7;
        const char* encoder;
    };
    // The guess rests on the last header byte and on bytes 6 and 7 of the frame; the three 0x44
    // rows differ in the latter two alone.
    const Case cases[] = {
        {0x04, 0x0F, 0, "Mp3 Compressor"},
        {0x04, 0, 0, "Xing 2.20"},
        {0x44, 0, 0, "l3Enc"},
        {0x44, 1, 1, "Audioactive P. Studio"},
        {0x44, 0, 1, "mp3 Producer"},
        {0x6C, 0, 0, "Audio Catalyst"},
        {0x4C, 0, 0, "Audio Catalyst VBR"},
        {0x00, 0, 0, ""},
    };
    for (const Case& c : cases) {
        TMPEGData d;
        // b3 fills the low byte of the header, which holds the channel mode and flag bits. It has
        // no part in the frame length, so the frames stay 417 bytes long.
        const std::string file = dir.Write("e.mp3", FramesOf(0xFFFB9000 | c.b3, 4, c.b6, c.b7));
        ASSERT_EQ(ReadMPEGData(d, file), 0);
        EXPECT_EQ(d.Encoder, c.encoder) << std::hex << int(c.b3);
    }
}

}  // namespace
}  // namespace sorvel
