#pragma once
// The MP3 coder: the stream operations the recorder uses to encode while it captures, and a
// batch conversion of WAV or raw 16-bit PCM files into MP3 files with progress and cancel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "recording/LameApi.h"

namespace sorvel {

SORVEL_EXCEPTION(ELameError, Exception);

enum MPEG_QUALITY { NORMAL_QUALITY, LOW_QUALITY, HIGH_QUALITY, VOICE_QUALITY };
enum TLameMode { STEREO, JSTEREO, DUALCHANNEL, MONO };

// The version of the loaded encoder: this layer's ("DLL") and the library's.
class TLameVersion {
public:
    explicit TLameVersion(ILameApi& api);
    uint8_t DLLMajorVersion() const { return bytes_[0]; }
    uint8_t DLLMinorVersion() const { return bytes_[1]; }
    uint8_t MajorVersion() const { return bytes_[2]; }
    uint8_t MinorVersion() const { return bytes_[3]; }
    void Assign(const TLameVersion& source) { *this = source; }

private:
    uint8_t bytes_[4] = {};
};

class TLameCoder {
public:
    using TNotifyEvent = std::function<void()>;
    using TProcessFileEvent = std::function<void(uint16_t num, const std::string& fileName)>;
    using TProgressEvent = std::function<void(uint16_t percentComplete)>;

    // Loads the encoder library; ELameError "Load LAME_ENC.DLL Error!" when it is missing.
    TLameCoder();
    // Over the given encoder (none: the same error).
    explicit TLameCoder(std::unique_ptr<ILameApi> api);
    ~TLameCoder();
    TLameCoder(const TLameCoder&) = delete;
    TLameCoder& operator=(const TLameCoder&) = delete;

    // Copies the encoding settings (sample rate through VBR quality).
    void Assign(const TLameCoder& source);

    uint32_t SampleRate() const { return sampleRate_; }
    void SetSampleRate(uint32_t value) { sampleRate_ = value; }
    uint32_t Bitrate() const { return bitrate_; }
    void SetBitrate(uint32_t value) { bitrate_ = value; }
    uint32_t MaxBitrate() const { return maxBitrate_; }
    void SetMaxBitrate(uint32_t value) { maxBitrate_ = value; }
    MPEG_QUALITY Quality() const { return quality_; }
    void SetQuality(MPEG_QUALITY value) { quality_ = value; }
    bool Private() const { return private_; }
    void SetPrivate(bool value) { private_ = value; }
    bool CRC() const { return crc_; }
    void SetCRC(bool value) { crc_ = value; }
    bool Copyright() const { return copyright_; }
    void SetCopyright(bool value) { copyright_ = value; }
    bool Original() const { return original_; }
    void SetOriginal(bool value) { original_ = value; }
    TLameMode Mode() const { return mode_; }
    void SetMode(TLameMode value) { mode_ = value; }
    bool WriteVBRHeader() const { return writeVBRHeader_; }
    void SetWriteVBRHeader(bool value) { writeVBRHeader_ = value; }
    bool EnableVBR() const { return enableVBR_; }
    // Also sets WriteVBRHeader to the same value.
    void SetEnableVBR(bool value) { enableVBR_ = writeVBRHeader_ = value; }
    int VBRQuality() const { return vbrQuality_; }
    void SetVBRQuality(int value) { vbrQuality_ = value; }
    const std::vector<std::string>& InputFiles() const { return inputFiles_; }
    // Copies the list and derives OutputFiles: each name with its extension replaced by DefaultExt.
    void SetInputFiles(const std::vector<std::string>& files);
    const std::vector<std::string>& OutputFiles() const { return outputFiles_; }
    void SetOutputFiles(const std::vector<std::string>& files) { outputFiles_ = files; }
    const TLameVersion& LameVersion() const { return *lameVersion_; }
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& value) { defaultExt_ = value; }

    TNotifyEvent OnBeginProcess, OnEndProcess;
    TProcessFileEvent OnBeginFile, OnEndFile;
    TProgressEvent OnProgress;
    // Runs after every chunk of a conversion, after OnProgress: the host's message pump, so that
    // a Cancel button is handled while the conversion runs.
    std::function<void()> ProcessMessages;

    // Live use: InitStream, EncodeChunk once per whole chunk, DeinitStream, then (with
    // WriteVBRHeader) GetVBRHeader put over the stream's first bytes, and CloseStream.
    BE_ERR InitStream();
    // pcm holds SamplesPerChunk() samples; output MP3BufferSize() bytes.
    BE_ERR EncodeChunk(const int16_t* pcm, uint8_t* output, uint32_t& outputBytes);
    BE_ERR DeinitStream(uint8_t* output, uint32_t& outputBytes);
    // The final VBR header frame; empty for a stream opened without WriteVBRHeader. Call after
    // DeinitStream.
    std::string GetVBRHeader();
    void CloseStream();
    // 16-bit samples (all channels) per chunk and the output buffer size of the open stream.
    uint32_t SamplesPerChunk() const { return samples_; }
    uint32_t MP3BufferSize() const { return mp3BufferSize_; }

    // Converts every InputFiles entry into the OutputFiles entry at the same position.
    void Process();
    void Cancel() { cancel_ = true; }

private:
    struct Input;
    BE_CONFIG MakeConfig(uint32_t sampleRate, TLameMode mode) const;
    BE_ERR InitStream(uint32_t sampleRate, TLameMode mode);
    void ProcessFile(size_t index, bool& cancelled);

    std::unique_ptr<ILameApi> api_;
    uint32_t sampleRate_ = 44100;
    uint32_t bitrate_ = 128;
    uint32_t maxBitrate_ = 320;
    MPEG_QUALITY quality_ = NORMAL_QUALITY;
    bool private_ = false;
    bool crc_ = true;
    bool copyright_ = false;
    bool original_ = false;
    TLameMode mode_ = STEREO;
    bool writeVBRHeader_ = false;
    bool enableVBR_ = false;
    int vbrQuality_ = 4;
    std::vector<std::string> inputFiles_;
    std::vector<std::string> outputFiles_;
    std::unique_ptr<TLameVersion> lameVersion_;
    std::string defaultExt_ = ".mp3";

    BE_CONFIG config_{};
    uint32_t samples_ = 0;
    uint32_t mp3BufferSize_ = 0;
    HBE_STREAM stream_ = 0;
    bool streamOpen_ = false;
    std::vector<uint8_t> mp3Buffer_;
    bool cancel_ = false;
};

}  // namespace sorvel
