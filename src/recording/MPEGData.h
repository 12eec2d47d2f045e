#pragma once
// What the first MPEG audio frame of a file says: version, layer, rate, bit rate, mode and
// flags, the frame length, a Xing VBR header's average, the playing time and a guess at the
// encoder.
#include <cstdint>
#include <string>

namespace sorvel {

struct TMPEGData {
    uint32_t Duration = 0;  // seconds
    uint64_t FileSize = 0;  // bytes of the whole file
    uint8_t Version = 0;    // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5, 0 invalid
    uint8_t Layer = 0;      // 1, 2 or 3; 0 invalid
    uint32_t SampleRate = 0;
    uint32_t Bitrate = 0;     // kbit/s
    uint8_t ChannelMode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    uint8_t Copyright = 0;
    uint8_t Original = 0;
    uint8_t Protection = 0;  // 1: no CRC follows the header
    uint8_t Padding = 0;
    uint32_t FrameLength = 0;  // bytes; the average for a Xing file
    uint32_t Frames = 0;       // from a Xing header; 0 when the file has none
    std::string Encoder;

    bool Valid() const { return Version > 0 && Layer > 0 && Bitrate > 0 && SampleRate > 0; }
};

// Decodes a header word (its first byte in bits 31..24) into data's header fields and
// FrameLength; true when it is a valid header. FileSize and the rest are left alone.
bool DecodeMPEGHeader(uint32_t header, TMPEGData& data);

// 0 when a frame was found; -1 when the file does not exist or holds no frame; otherwise the
// error number of opening it.
int ReadMPEGData(TMPEGData& data, const std::string& fileName);

}  // namespace sorvel
