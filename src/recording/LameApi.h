#pragma once
// The MP3 encoder's five-function interface (init, encode a chunk, flush, close, version) as the
// coder drives it. The real implementation is our own layer over libmp3lame, which is loaded at
// run time: a machine without the library still records, only without MP3.
#include <cstdint>
#include <memory>
#include <string>

namespace sorvel {

using BE_ERR = uint32_t;
using HBE_STREAM = uintptr_t;

constexpr BE_ERR BE_ERR_SUCCESS = 0;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;

constexpr uint32_t BE_CONFIG_LAME = 256;

// nMode
constexpr int32_t BE_MP3_MODE_STEREO = 0;
constexpr int32_t BE_MP3_MODE_JSTEREO = 1;
constexpr int32_t BE_MP3_MODE_DUALCHANNEL = 2;
constexpr int32_t BE_MP3_MODE_MONO = 3;

// nPreset
constexpr int32_t LQP_NORMAL_QUALITY = 0;
constexpr int32_t LQP_LOW_QUALITY = 1;
constexpr int32_t LQP_HIGH_QUALITY = 2;
constexpr int32_t LQP_VOICE_QUALITY = 3;

// The configuration record in its LAME form: 331 bytes, packed, every byte not named zero.
#pragma pack(push, 1)
struct BE_CONFIG {
    uint32_t dwConfig;  // BE_CONFIG_LAME
    uint32_t dwStructVersion;
    uint32_t dwStructSize;
    uint32_t dwSampleRate;
    uint32_t dwReSampleRate;  // 0: the input rate
    int32_t nMode;
    uint32_t dwBitrate;     // kbit/s; the VBR minimum
    uint32_t dwMaxBitrate;  // kbit/s; the VBR maximum
    int32_t nPreset;
    uint32_t dwMpegVersion;
    uint32_t dwPsyModel;
    uint32_t dwEmphasis;
    int32_t bPrivate;
    int32_t bCRC;
    int32_t bCopyright;
    int32_t bOriginal;
    int32_t bWriteVBRHeader;
    int32_t bEnableVBR;
    int32_t nVBRQuality;
    uint8_t btReserved[255];
};

// The version record; the coder keeps its first four bytes.
struct BE_VERSION {
    uint8_t byDLLMajorVersion;  // this layer
    uint8_t byDLLMinorVersion;
    uint8_t byMajorVersion;  // the encoder library
    uint8_t byMinorVersion;
    uint8_t byDay;
    uint8_t byMonth;
    uint16_t wYear;
    char zHomepage[129];
    uint8_t byAlphaLevel;
    uint8_t byBetaLevel;
    uint8_t byMMXEnabled;
    uint8_t btReserved[125];
};
#pragma pack(pop)
static_assert(sizeof(BE_CONFIG) == 331);

// The encoder library as the coder sees it. Tests put a fake in its place.
class ILameApi {
public:
    virtual ~ILameApi() = default;
    // samples: 16-bit samples to pass per chunk (1152 or 576 per channel); bufferSize: bytes an
    // output buffer needs for one encoding call of up to twice that many samples.
    virtual BE_ERR beInitStream(BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize,
                                HBE_STREAM* stream) = 0;
    // pcm: samples 16-bit samples, interleaved for two channels.
    virtual BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t* pcm,
                                 uint8_t* output, uint32_t* outputBytes) = 0;
    // Flushes the last frames into output (bufferSize bytes).
    virtual BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes) = 0;
    virtual BE_ERR beCloseStream(HBE_STREAM stream) = 0;
    virtual void beVersion(BE_VERSION* version) = 0;
    // After the flush, with bWriteVBRHeader: the final VBR header frame that replaces the empty
    // one the stream began with (the caller knows where its file put it). 0 bytes otherwise.
    virtual BE_ERR beGetVBRHeader(HBE_STREAM stream, uint8_t* output, uint32_t size,
                                  uint32_t* outputBytes)
    {
        (void)stream, (void)output, (void)size;
        *outputBytes = 0;
        return BE_ERR_SUCCESS;
    }
};

// The real encoder over the named library; none when the library or one of the functions the
// layer needs is missing. The library is unloaded when the result is destroyed.
std::unique_ptr<ILameApi> LoadLame(const std::string& libraryName = "libmp3lame.so.0");

}  // namespace sorvel
