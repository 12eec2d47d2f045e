#include "recording/LameCoder.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "recording/WaveUnit.h"

namespace sorvel {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenFile(const std::string& name, const char* mode)
{
    FilePtr f(std::fopen(name.c_str(), mode));
    if (!f) throw EFileError("Cannot open file \"" + name + "\". " + std::strerror(errno));
    return f;
}

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The name with its extension (from the last dot of the file part on) replaced by ext.
std::string ChangeFileExt(const std::string& name, const std::string& ext)
{
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
    return name.substr(0, dot) + ext;
}

}  // namespace

// What Process reads: a WAV's format and data, or raw 16-bit PCM in the coder's own format.
// The WAV chunks are walked rather than taking the audio at byte 44: the recorder's own files
// have a longer header, and a "LIST" chunk may sit before the data.
struct TLameCoder::Input {
    FilePtr file;
    bool isWave = false;
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 16;
    uint16_t blockAlign = 0;
    int64_t dataStart = 0;
    int64_t amount = 0;

    void ReadHeader(const std::string& fileName, int64_t fileSize)
    {
        uint8_t riff[12];
        const size_t got = std::fread(riff, 1, sizeof riff, file.get());
        if (got == sizeof riff && std::memcmp(riff + 8, "WAVE", 4) == 0) {
            isWave = true;
            ReadWaveHeader(fileName, fileSize);
        } else {
            dataStart = 0;
            amount = fileSize;
        }
        if (fseeko(file.get(), dataStart, SEEK_SET) != 0) throw ELameError("Read Error");
    }

    void ReadWaveHeader(const std::string& fileName, int64_t fileSize)
    {
        // No channels until a format chunk says otherwise: a file without one is refused.
        WaveFormat format{};
        format.nChannels = 0;
        std::unique_ptr<TWaveFileStream> wave;
        try {
            wave = std::make_unique<TWaveFileStream>(fileName, false, format);
        } catch (const Exception&) {
            throw ELameError("Read Error");  // the header ends before the audio
        }
        format = wave->Format();
        channels = format.nChannels;
        sampleRate = format.nSamplesPerSec;
        blockAlign = format.nBlockAlign;
        bitsPerSample = format.wBitsPerSample;
        // Plain or extensible integer PCM.
        const bool pcm = format.wFormatTag == 1 || format.wFormatTag == 0xFFFE;
        const bool bitsOk =
            bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
        if (!pcm || !bitsOk || channels < 1 || channels > 2 || sampleRate == 0 ||
            blockAlign != channels * (bitsPerSample / 8))
            throw ELameError("Unsupported WAV format");
        dataStart = wave->DataStart();
        // A header never completed (size 0) or one that claims more than the file holds gives
        // the rest of the file.
        amount = wave->DataSize() == 0 ? fileSize - dataStart : wave->DataSize();
        amount -= amount % blockAlign;
    }
};

TLameVersion::TLameVersion(ILameApi& api)
{
    BE_VERSION v{};
    api.beVersion(&v);
    bytes_[0] = v.byDLLMajorVersion;
    bytes_[1] = v.byDLLMinorVersion;
    bytes_[2] = v.byMajorVersion;
    bytes_[3] = v.byMinorVersion;
}

TLameCoder::TLameCoder() : TLameCoder(LoadLame()) {}

TLameCoder::TLameCoder(std::unique_ptr<ILameApi> api) : api_(std::move(api))
{
    if (!api_) throw ELameError("Load LAME_ENC.DLL Error!");
    lameVersion_ = std::make_unique<TLameVersion>(*api_);
}

TLameCoder::~TLameCoder()
{
    if (streamOpen_) CloseStream();
}

void TLameCoder::Assign(const TLameCoder& source)
{
    sampleRate_ = source.sampleRate_;
    bitrate_ = source.bitrate_;
    maxBitrate_ = source.maxBitrate_;
    quality_ = source.quality_;
    private_ = source.private_;
    crc_ = source.crc_;
    copyright_ = source.copyright_;
    original_ = source.original_;
    mode_ = source.mode_;
    writeVBRHeader_ = source.writeVBRHeader_;
    enableVBR_ = source.enableVBR_;
    vbrQuality_ = source.vbrQuality_;
}

void TLameCoder::SetInputFiles(const std::vector<std::string>& files)
{
    inputFiles_ = files;
    outputFiles_.clear();
    for (const auto& f : files) outputFiles_.push_back(ChangeFileExt(f, defaultExt_));
}

BE_CONFIG TLameCoder::MakeConfig(uint32_t sampleRate, TLameMode mode) const
{
    BE_CONFIG c;
    std::memset(&c, 0, sizeof c);
    c.dwConfig = BE_CONFIG_LAME;
    c.dwStructVersion = 1;
    c.dwStructSize = sizeof(BE_CONFIG);
    c.dwSampleRate = sampleRate;
    c.dwReSampleRate = 0;
    c.nMode = int32_t(mode);
    c.dwBitrate = bitrate_;
    c.dwMaxBitrate = maxBitrate_;
    c.nPreset = int32_t(quality_);
    c.dwMpegVersion = 1;
    c.bPrivate = private_;
    c.bCRC = crc_;
    c.bCopyright = copyright_;
    c.bOriginal = original_;
    c.bWriteVBRHeader = writeVBRHeader_;
    c.bEnableVBR = enableVBR_;
    c.nVBRQuality = vbrQuality_;
    return c;
}

BE_ERR TLameCoder::InitStream()
{
    return InitStream(sampleRate_, mode_);
}

BE_ERR TLameCoder::InitStream(uint32_t sampleRate, TLameMode mode)
{
    if (streamOpen_) CloseStream();
    config_ = MakeConfig(sampleRate, mode);
    const BE_ERR err = api_->beInitStream(&config_, &samples_, &mp3BufferSize_, &stream_);
    if (err == BE_ERR_SUCCESS) {
        streamOpen_ = true;
        mp3Buffer_.assign(mp3BufferSize_, 0);
    }
    return err;
}

BE_ERR TLameCoder::EncodeChunk(const int16_t* pcm, uint8_t* output, uint32_t& outputBytes)
{
    return api_->beEncodeChunk(stream_, samples_, pcm, output, &outputBytes);
}

BE_ERR TLameCoder::DeinitStream(uint8_t* output, uint32_t& outputBytes)
{
    return api_->beDeinitStream(stream_, output, &outputBytes);
}

std::string TLameCoder::GetVBRHeader()
{
    if (!streamOpen_ || !config_.bWriteVBRHeader) return {};  // as the stream was opened
    std::string frame(mp3BufferSize_, '\0');
    uint32_t bytes = 0;
    if (api_->beGetVBRHeader(stream_, reinterpret_cast<uint8_t*>(frame.data()),
                             uint32_t(frame.size()), &bytes) != BE_ERR_SUCCESS)
        return {};
    frame.resize(bytes);
    return frame;
}

void TLameCoder::CloseStream()
{
    mp3Buffer_.clear();
    mp3Buffer_.shrink_to_fit();
    if (streamOpen_) api_->beCloseStream(stream_);
    streamOpen_ = false;
}

void TLameCoder::Process()
{
    cancel_ = false;
    if (OnBeginProcess) OnBeginProcess();
    bool cancelled = false;
    for (size_t i = 0; i < inputFiles_.size() && !cancelled; ++i) ProcessFile(i, cancelled);
    if (!cancelled && OnEndProcess) OnEndProcess();
}

void TLameCoder::ProcessFile(size_t index, bool& cancelled)
{
    const std::string& inputName = inputFiles_[index];
    if (index >= outputFiles_.size()) throw ELameError("No output file for \"" + inputName + "\"");
    const std::string& outputName = outputFiles_[index];
    if (OnBeginFile) OnBeginFile(uint16_t(index), inputName);

    // Clean-up on every way out: the buffers go, both files close, the stream closes. What was
    // written stays on disk.
    struct Cleanup {
        TLameCoder& coder;
        ~Cleanup() { coder.CloseStream(); }
    } cleanup{*this};

    Input in;
    in.file = OpenFile(inputName, "rb");
    // Creating the output would empty the input.
    std::error_code ec;
    if (std::filesystem::equivalent(inputName, outputName, ec))
        throw ELameError("Input and output are the same file");
    FilePtr out = OpenFile(outputName, "wb");
    if (fseeko(in.file.get(), 0, SEEK_END) != 0) throw ELameError("Read Error");
    const int64_t fileSize = ftello(in.file.get());
    if (fileSize < 0 || fseeko(in.file.get(), 0, SEEK_SET) != 0) throw ELameError("Read Error");
    in.ReadHeader(inputName, fileSize);

    // A WAV is encoded in its own rate and channel count; raw PCM in the coder's settings. A
    // stereo file for a mono coder is mixed down.
    TLameMode mode = mode_;
    uint32_t rate = sampleRate_;
    if (in.isWave) {
        rate = in.sampleRate;
        if (in.channels == 1) mode = MONO;
    }
    const BE_ERR initErr = InitStream(rate, mode);
    if (initErr != BE_ERR_SUCCESS)
        throw ELameError("beInitStream failed " + std::to_string(initErr));

    const uint32_t encChannels = mode == MONO ? 1 : 2;
    const uint32_t inChannels = in.isWave ? in.channels : encChannels;
    const uint32_t bytesPerSample = in.isWave ? in.bitsPerSample / 8 : 2;
    const uint32_t frameBytes = inChannels * bytesPerSample;
    const uint32_t framesPerChunk = samples_ / encChannels;
    std::vector<uint8_t> chunk(size_t(framesPerChunk) * frameBytes);
    std::vector<int16_t> pcm(size_t(framesPerChunk) * encChannels);

    int64_t done = 0;
    while (done < in.amount) {
        const size_t want = size_t(std::min<int64_t>(int64_t(chunk.size()), in.amount - done));
        const size_t got = std::fread(chunk.data(), 1, want, in.file.get());
        if (got < want) throw ELameError("Read Error");
        const uint32_t frames = uint32_t(got / frameBytes);
        // Every input sample becomes a signed 16-bit one: 8-bit samples are unsigned, wider
        // ones keep their two most significant bytes. 16-bit input in the encoder's channels is
        // taken as it is.
        const bool asIs = bytesPerSample == 2 && inChannels == encChannels &&
                          std::endian::native == std::endian::little;
        if (asIs) std::memcpy(pcm.data(), chunk.data(), size_t(frames) * frameBytes);
        for (uint32_t f = 0; !asIs && f < frames; ++f) {
            int sum = 0;
            for (uint32_t ch = 0; ch < inChannels; ++ch) {
                const uint8_t* p = chunk.data() + size_t(f) * frameBytes + ch * bytesPerSample;
                const int16_t v = bytesPerSample == 1 ? int16_t((int(p[0]) - 128) * 256)
                                                      : int16_t(U16(p + bytesPerSample - 2));
                if (inChannels == encChannels) pcm[size_t(f) * encChannels + ch] = v;
                sum += v;
            }
            if (inChannels != encChannels) pcm[f] = int16_t(sum / int(inChannels));
        }
        uint32_t outBytes = 0;
        const BE_ERR err = api_->beEncodeChunk(stream_, frames * encChannels, pcm.data(),
                                               mp3Buffer_.data(), &outBytes);
        if (err != BE_ERR_SUCCESS) throw ELameError("beEncodeChunk failed " + std::to_string(err));
        if (std::fwrite(mp3Buffer_.data(), 1, outBytes, out.get()) != outBytes)
            throw ELameError("Write Error");
        done += int64_t(got);
        if (OnProgress) OnProgress(uint16_t(done * 100 / in.amount));
        if (ProcessMessages) ProcessMessages();
        if (cancel_) {
            cancelled = true;
            return;
        }
    }

    uint32_t flushBytes = 0;
    api_->beDeinitStream(stream_, mp3Buffer_.data(), &flushBytes);
    if (std::fwrite(mp3Buffer_.data(), 1, flushBytes, out.get()) != flushBytes)
        throw ELameError("Write error");
    // The stream began with an empty header frame; the final one goes over it.
    const std::string vbrHeader = GetVBRHeader();
    if (!vbrHeader.empty() &&
        (fseeko(out.get(), 0, SEEK_SET) != 0 ||
         std::fwrite(vbrHeader.data(), 1, vbrHeader.size(), out.get()) != vbrHeader.size()))
        throw ELameError("Write error");
    if (std::fflush(out.get()) != 0) throw ELameError("Write error");
    out.reset();
    in.file.reset();
    CloseStream();
    if (OnEndFile) OnEndFile(uint16_t(index), outputName);
}

}  // namespace sorvel
