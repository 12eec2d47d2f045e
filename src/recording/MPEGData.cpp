/*
 * Finds the first believable MPEG audio frame in a file and derives format, bit rate, duration and
 * a guessed encoder name from it. ReadMPEGData first trims the range to what lies between a
 * leading ID3v2 and a trailing ID3v1 tag, then tries each byte position through a Cursor, with
 * DecodeMPEGHeader judging the four bytes found there. The figures from that one frame stand for
 * the whole file unless a Xing header supplies a frame count, which then replaces them with
 * averages. GuessEncoder runs last and may overwrite the encoder name.
 */
#include "recording/MPEGData.h"

#include <sys/stat.h>

#include <algorithm>

#include "recording/BinaryFile.h"

namespace sorvel {
namespace {

// Indexed by Version (1, 2, or 3 for MPEG-2.5), then by the header's two-bit rate index. Row 0
// only fills the place of the reserved version, which DecodeMPEGHeader rejects before the lookup.
const uint32_t kSampleRates[4][3] = {
    {0, 0, 0}, {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// [MPEG-1 or not][layer - 1][index]
const uint16_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

// The frame length coefficient: length = K × bit rate ÷ sample rate (+ padding).
uint32_t FrameCoefficient(const TMPEGData& d)
{
    if (d.Layer == 1) return 48000;
    return d.Layer == 3 && d.Version != 1 ? 72000 : 144000;
}

// Must agree with FrameCoefficient, which is this count ÷ 8 bits × 1000 for kbit/s: 1152 gives
// 144000, 576 gives 72000 and 384 gives 48000.
uint32_t SamplesPerFrame(const TMPEGData& d)
{
    if (d.Layer == 1) return 384;
    return d.Layer == 3 && d.Version != 1 ? 576 : 1152;
}

uint32_t BigEndian32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(s[at + i]);
    return v;
}

// Reads a file forwards in blocks for the frame scan.
class Cursor {
public:
    // Keeps a reference, so the file must outlive the cursor; end is exclusive.
    Cursor(const TBinaryFile& file, int64_t end) : file_(file), end_(end) {}
    // The byte at pos, or -1 past the end.
    int At(int64_t pos)
    {
        if (pos < 0 || pos >= end_) return -1;
        // A position outside the held block replaces it with up to 64 KiB starting at that
        // position, so mostly forward access costs few reads. A failed read looks like the end of
        // the data.
        if (pos < start_ || pos >= start_ + int64_t(block_.size())) {
            start_ = pos;
            block_ = file_.ReadAt(pos, size_t(std::min<int64_t>(1 << 16, end_ - pos)));
            if (block_.empty()) return -1;
        }
        return uint8_t(block_[size_t(pos - start_)]);
    }
    bool Word(int64_t pos, uint32_t& w)
    {
        w = 0;
        for (int i = 0; i < 4; ++i) {
            const int b = At(pos + i);
            if (b < 0) return false;
            w = w << 8 | uint32_t(b);
        }
        return true;
    }

private:
    const TBinaryFile& file_;
    int64_t end_;
    int64_t start_ = 0;
    std::string block_;
};

// Where the audio begins: after an ID3v2 tag at the start (a picture inside it may hold what
// looks like a frame header).
int64_t AudioStart(const TBinaryFile& f, int64_t size)
{
    const std::string h = f.ReadAt(0, 10);
    if (h.size() < 10 || h.compare(0, 3, "ID3") != 0) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(h.data());
    // The tag size has seven bits per byte, the top bit unused: bytes 0, 0, 2, 1 give 2 × 128 + 1
    // = 257. It leaves out the ten-byte header, which is added next.
    int64_t tag = int64_t(p[6] & 0x7F) << 21 | int64_t(p[7] & 0x7F) << 14 |
                  int64_t(p[8] & 0x7F) << 7 | int64_t(p[9] & 0x7F);
    tag += 10;
    if (p[3] >= 4 && (p[5] & 0x10)) tag += 10;  // a footer
    return std::min(tag, size);
}

// Where the audio ends: before an ID3v1 tag at the end.
int64_t AudioEnd(const TBinaryFile& f, int64_t size, int64_t start)
{
    if (size - 128 < start) return size;
    return f.ReadAt(size - 128, 3) == "TAG" ? size - 128 : size;
}

void GuessEncoder(const std::string& b, TMPEGData& d)
{
    if (b.size() < 8) return;
    const auto b3 = uint8_t(b[3]), b6 = uint8_t(b[6]), b7 = uint8_t(b[7]);
    switch (b3) {
        case 0x04:
            d.Encoder = b6 == 0x0F ? "Mp3 Compressor" : "Xing 2.20";
            break;
        case 0x44:
            d.Encoder = b7 == 0 ? "l3Enc" : b6 == 1 ? "Audioactive P. Studio" : "mp3 Producer";
            break;
        case 0x6C:
            d.Encoder = "Audio Catalyst";
            break;
        case 0x4C:
            d.Encoder = "Audio Catalyst VBR";
            break;
        default:
            break;
    }
}

}  // namespace

bool DecodeMPEGHeader(uint32_t h, TMPEGData& d)
{
    d.Version = d.Layer = d.ChannelMode = d.Copyright = d.Original = d.Protection = d.Padding = 0;
    d.SampleRate = d.Bitrate = d.FrameLength = 0;
    // The eleven sync bits must all be set.
    if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
    // Index 1 is the reserved version code and maps to 0, meaning none.
    static const uint8_t versions[4] = {3, 0, 2, 1};
    d.Version = versions[(h >> 19) & 3];
    if (d.Version == 0) return false;
    const uint32_t layerBits = (h >> 17) & 3;
    d.Layer = layerBits ? uint8_t(4 - layerBits) : 0;
    const uint32_t rateIndex = (h >> 10) & 3;
    d.SampleRate = rateIndex < 3 ? kSampleRates[d.Version][rateIndex] : 0;
    if (d.Layer) d.Bitrate = kBitrates[d.Version == 1 ? 0 : 1][d.Layer - 1][(h >> 12) & 15];
    d.Protection = (h >> 16) & 1;
    d.Copyright = (h >> 3) & 1;
    d.Original = (h >> 2) & 1;
    d.ChannelMode = (h >> 6) & 3;
    d.Padding = (h >> 9) & 1;
    if (d.SampleRate && d.Layer) {
        // Layer 1 counts in four-byte slots, so it must round down and add the padding slot before
        // multiplying. Layer 3 of MPEG-1 at 128 kbit/s and 44100 Hz gives 144000 × 128 ÷ 44100 =
        // 417 bytes, or 418 with padding.
        d.FrameLength = d.Layer == 1 ? (12000 * d.Bitrate / d.SampleRate + d.Padding) * 4
                                     : FrameCoefficient(d) * d.Bitrate / d.SampleRate + d.Padding;
    }
    return d.Valid();
}

// Returns 0 on success, the file's open error, or -1 when the file can't be examined, is too short
// or holds no acceptable frame.
int ReadMPEGData(TMPEGData& data, const std::string& fileName)
{
    data = TMPEGData{};
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) return -1;
    int error = 0;
    TBinaryFile f(fileName, false, error);
    if (error) return error;
    const int64_t size = f.Size();
    if (size <= 5) return -1;
    data.FileSize = uint64_t(size);

    // Scan for a header whose frame fits in the file and, when more follows, is followed by the
    // header of a frame of the same kind.
    const int64_t start = AudioStart(f, size);
    const int64_t end = AudioEnd(f, size, start);
    Cursor cursor(f, end);
    int64_t pos = -1;
    uint32_t h = 0;
    for (int64_t p = start; cursor.Word(p, h); ++p) {
        TMPEGData d;
        if (!DecodeMPEGHeader(h, d) || p + d.FrameLength > end) continue;
        uint32_t next = 0;
        // The mask compares sync, version, layer and sample rate, leaving out bit rate and
        // padding, which may change from frame to frame. With fewer than four bytes after the
        // frame, there is nothing to compare and the candidate stands.
        if (cursor.Word(p + d.FrameLength, next) && (next & 0xFFFE0C00u) != (h & 0xFFFE0C00u))
            continue;
        pos = p;
        break;
    }
    if (pos < 0) return -1;
    // h still holds the accepted header, since the look-ahead read into next.
    DecodeMPEGHeader(h, data);
    const uint64_t audioBytes = uint64_t(end - pos);
    // Assumes a constant bit rate, in whole seconds: 1,600,000 bytes at 128 kbit/s give 100.
    data.Duration = uint32_t(audioBytes * 8 / (uint64_t(data.Bitrate) * 1000));

    // A Xing header sits where the first frame's side information ends.
    const bool mono = data.ChannelMode == 3;
    const int64_t sideInfo = data.Version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // With CRC frames some encoders leave room for the CRC before it and some do not.
    std::string xing = f.ReadAt(pos + 4 + sideInfo, 12);
    // A clear protection bit means a two-byte CRC follows the header, hence offset 6 instead of 4.
    if (!data.Protection && xing.compare(0, 4, "Xing") != 0)
        xing = f.ReadAt(pos + 6 + sideInfo, 12);
    // The lowest flag bit says that a frame count follows in bytes 8 to 11; without it those bytes
    // mean something else.
    if (xing.size() == 12 && xing.compare(0, 4, "Xing") == 0 && (uint8_t(xing[7]) & 1)) {
        const uint32_t frames = BigEndian32(xing, 8);
        const uint64_t average = frames ? audioBytes / frames : 0;
        // The frame length formula turned round to get kbit/s from the average frame size: 417
        // bytes at 44100 Hz give 127 after rounding down.
        const uint64_t bitrate = average * data.SampleRate / FrameCoefficient(data);
        if (average > 0 && bitrate > data.Padding) {
            data.Encoder = "Audio Catalyst VBR";
            data.Frames = frames;
            data.FrameLength = uint32_t(std::min<uint64_t>(average, UINT32_MAX));
            data.Bitrate = uint32_t(std::min<uint64_t>(bitrate - data.Padding, UINT32_MAX));
            // Needs no bit rate: 10000 frames of 1152 samples at 44100 Hz last 261 seconds.
            data.Duration = uint32_t(uint64_t(frames) * SamplesPerFrame(data) / data.SampleRate);
        }
    }
    GuessEncoder(f.ReadAt(pos, 8), data);
    return 0;
}

}  // namespace sorvel
