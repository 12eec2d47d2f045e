/*
 * Loads the LAME encoder from a shared library at run time and serves it through a stream
 * interface. LoadLame resolves the needed functions into one table and hands it, with the library
 * handle, to a LameLibrary, which owns both. A caller opens a stream with beInitStream, feeds it
 * with beEncodeChunk, drains it with beDeinitStream, may then fetch the final header with
 * beGetVBRHeader, and ends with beCloseStream. Each of these later calls finds its stream by
 * handle in a map shared under a mutex.
 */
#include "recording/LameApi.h"

#include <dlfcn.h>
#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>

namespace sorvel {
namespace {

// This layer's own version, reported as the "DLL" part of the version record.
constexpr uint8_t kLayerMajor = 1;
constexpr uint8_t kLayerMinor = 0;

// The library functions the layer calls, looked up by name.
struct LameFunctions {
// The pointer type is taken from the declaration in lame.h, so each call is checked against the
// header. decltype does not evaluate its operand, so this makes no link-time reference to the
// library.
#define SORVEL_LAME_FN(name) decltype(&::name) name = nullptr;
    SORVEL_LAME_FN(lame_init)
    SORVEL_LAME_FN(lame_close)
    SORVEL_LAME_FN(lame_init_params)
    SORVEL_LAME_FN(lame_set_errorf)
    SORVEL_LAME_FN(lame_set_debugf)
    SORVEL_LAME_FN(lame_set_msgf)
    SORVEL_LAME_FN(lame_set_num_channels)
    SORVEL_LAME_FN(lame_set_in_samplerate)
    SORVEL_LAME_FN(lame_set_out_samplerate)
    SORVEL_LAME_FN(lame_set_mode)
    SORVEL_LAME_FN(lame_set_force_ms)
    SORVEL_LAME_FN(lame_set_brate)
    SORVEL_LAME_FN(lame_set_VBR)
    SORVEL_LAME_FN(lame_set_VBR_q)
    SORVEL_LAME_FN(lame_set_VBR_min_bitrate_kbps)
    SORVEL_LAME_FN(lame_set_VBR_max_bitrate_kbps)
    SORVEL_LAME_FN(lame_set_quality)
    SORVEL_LAME_FN(lame_set_copyright)
    SORVEL_LAME_FN(lame_set_original)
    SORVEL_LAME_FN(lame_set_error_protection)
    SORVEL_LAME_FN(lame_set_extension)
    SORVEL_LAME_FN(lame_set_bWriteVbrTag)
    SORVEL_LAME_FN(lame_get_framesize)
    SORVEL_LAME_FN(lame_encode_buffer)
    SORVEL_LAME_FN(lame_encode_buffer_interleaved)
    SORVEL_LAME_FN(lame_encode_flush)
    SORVEL_LAME_FN(lame_get_lametag_frame)
    SORVEL_LAME_FN(get_lame_version_numerical)
#undef SORVEL_LAME_FN
};

// Given to LAME as its report callback, since by default it prints its messages to stderr.
void Quiet(const char*, va_list) {}

// Has no destructor that frees gfp: whoever drops a Stream calls lame_close first.
struct Stream {
    lame_global_flags* gfp = nullptr;
    // Channels of the input PCM, not of the MP3: the voice preset encodes mono but still takes
    // two-channel input when the mode is not mono.
    uint32_t channels = 2;
    uint32_t samples = 0;     // per chunk, all channels
    uint32_t bufferSize = 0;  // what the caller's output buffer holds
};

class LameLibrary final : public ILameApi {
public:
    LameLibrary(void* handle, const LameFunctions& fn) : handle_(handle), fn_(fn) {}
    ~LameLibrary() override
    {
        // Streams the caller left open are closed first, because lame_close is itself code in the
        // library that dlclose may unload.
        for (auto& [handle, s] : streams_) fn_.lame_close(s->gfp);
        streams_.clear();
        dlclose(handle_);
    }

    BE_ERR beInitStream(BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize,
                        HBE_STREAM* stream) override
    {
        if (!config || !samples || !bufferSize || !stream) return BE_ERR_INVALID_FORMAT_PARAMETERS;
        if (config->dwConfig != BE_CONFIG_LAME) return BE_ERR_INVALID_FORMAT;
        const BE_CONFIG& c = *config;
        lame_global_flags* gfp = fn_.lame_init();
        if (!gfp) return BE_ERR_NO_MORE_HANDLES;
        fn_.lame_set_errorf(gfp, Quiet);
        fn_.lame_set_debugf(gfp, Quiet);
        fn_.lame_set_msgf(gfp, Quiet);

        const uint32_t channels = c.nMode == BE_MP3_MODE_MONO ? 1 : 2;
        fn_.lame_set_num_channels(gfp, int(channels));
        fn_.lame_set_in_samplerate(gfp, int(c.dwSampleRate));
        // Without a resample rate the file keeps the input's rate; the library would otherwise
        // pick a lower one for low bit rates.
        fn_.lame_set_out_samplerate(gfp, int(c.dwReSampleRate ? c.dwReSampleRate : c.dwSampleRate));
        // No Stream owns gfp yet, so a failure from here up to the end of lame_init_params has to
        // close it by hand.
        switch (c.nMode) {
            case BE_MP3_MODE_STEREO:
                fn_.lame_set_mode(gfp, STEREO);
                break;
            case BE_MP3_MODE_JSTEREO:
                fn_.lame_set_mode(gfp, JOINT_STEREO);
                break;
            case BE_MP3_MODE_DUALCHANNEL:  // as mid/side stereo in every frame
                fn_.lame_set_mode(gfp, JOINT_STEREO);
                fn_.lame_set_force_ms(gfp, 1);
                break;
            case BE_MP3_MODE_MONO:
                fn_.lame_set_mode(gfp, MONO);
                break;
            default:
                fn_.lame_close(gfp);
                return BE_ERR_INVALID_FORMAT_PARAMETERS;
        }
        // dwBitrate has two meanings: the lowest rate allowed with VBR on, and the constant rate
        // with it off. VBR quality runs from 0 (best) to 9, so other values are clamped into that
        // range.
        if (c.bEnableVBR) {
            fn_.lame_set_VBR(gfp, vbr_default);
            fn_.lame_set_VBR_q(gfp, std::clamp(c.nVBRQuality, 0, 9));
            fn_.lame_set_VBR_min_bitrate_kbps(gfp, int(c.dwBitrate));
            fn_.lame_set_VBR_max_bitrate_kbps(gfp, int(c.dwMaxBitrate));
        } else {
            fn_.lame_set_VBR(gfp, vbr_off);
            fn_.lame_set_brate(gfp, int(c.dwBitrate));
        }
        // Must come after the mode and bit rate settings, as the voice preset overrides both and
        // also takes back the forced mid/side of the dual channel mode. In LAME a lower quality
        // number means better but slower encoding.
        switch (c.nPreset) {
            case LQP_LOW_QUALITY:
                fn_.lame_set_quality(gfp, 9);
                break;
            case LQP_HIGH_QUALITY:
                fn_.lame_set_quality(gfp, 2);
                break;
            case LQP_VOICE_QUALITY:  // speech: one channel at 56 kbit/s
                fn_.lame_set_mode(gfp, MONO);
                fn_.lame_set_force_ms(gfp, 0);
                fn_.lame_set_VBR(gfp, vbr_off);
                fn_.lame_set_brate(gfp, 56);
                break;
            default:
                break;
        }
        fn_.lame_set_copyright(gfp, c.bCopyright ? 1 : 0);
        fn_.lame_set_original(gfp, c.bOriginal ? 1 : 0);
        fn_.lame_set_error_protection(gfp, c.bCRC ? 1 : 0);
        fn_.lame_set_extension(gfp, c.bPrivate ? 1 : 0);
        // The library starts every stream with an empty header frame unless told not to; it is
        // wanted only when the caller will put the final header over it.
        fn_.lame_set_bWriteVbrTag(gfp, c.bWriteVBRHeader ? 1 : 0);
        // Checks the settings and derives the internal ones, so it runs after all setters and
        // before the frame size is asked for.
        if (fn_.lame_init_params(gfp) < 0) {
            fn_.lame_close(gfp);
            return BE_ERR_INVALID_FORMAT_PARAMETERS;
        }

        auto owned = std::make_unique<Stream>();
        Stream* s = owned.get();
        s->gfp = gfp;
        s->channels = channels;
        // The frame size is per channel, while the chunk counts all channels: 1152 at 44.1 kHz
        // stereo gives 2304 samples.
        s->samples = uint32_t(fn_.lame_get_framesize(gfp)) * channels;
        // Room for a call of twice the chunk (what a WAV of wider samples may pass), as the
        // library asks: 1.25 × samples per channel + 7200.
        const uint32_t perChannel = 2 * s->samples / channels;
        // With 2304 samples in two channels, perChannel is 2304, and the buffer is 2304 + 576 +
        // 7200 = 10080 bytes.
        s->bufferSize = perChannel + perChannel / 4 + 7200;
        *samples = s->samples;
        *bufferSize = s->bufferSize;
        *stream = reinterpret_cast<HBE_STREAM>(s);
        std::lock_guard lock(mutex_);
        // The handle is the Stream's address. It stays valid while the map changes, because the
        // map holds a pointer and never moves the Stream itself.
        streams_.emplace(*stream, std::move(owned));
        return BE_ERR_SUCCESS;
    }

    BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const int16_t* pcm, uint8_t* output,
                         uint32_t* outputBytes) override
    {
        Stream* s = Find(stream);
        if (!s) return BE_ERR_INVALID_HANDLE;
        *outputBytes = 0;
        // The same limit the output buffer was sized for; a larger call could need more room than
        // bufferSize promises.
        if (samples > 2 * s->samples) return BE_ERR_BUFFER_TOO_SMALL;
        if (samples == 0) return BE_ERR_SUCCESS;
        const int frames = int(samples / s->channels);
        int n;
        // The interleaved call takes a non-const pointer, hence the cast. The other call wants a
        // left and a right buffer, so mono passes the same one for both.
        if (s->channels == 2)
            n = fn_.lame_encode_buffer_interleaved(s->gfp, const_cast<int16_t*>(pcm), frames,
                                                   output, int(s->bufferSize));
        else
            n = fn_.lame_encode_buffer(s->gfp, pcm, pcm, frames, output, int(s->bufferSize));
        // LAME returns -1 when the output buffer is too small; its other negative codes are
        // different failures.
        if (n < 0) return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
        *outputBytes = uint32_t(n);
        // Zero output bytes is also a success: LAME holds input back until it can emit whole
        // frames.
        return BE_ERR_SUCCESS;
    }

    BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes) override
    {
        Stream* s = Find(stream);
        if (!s) return BE_ERR_INVALID_HANDLE;
        *outputBytes = 0;
        // Drains the samples LAME still holds. The stream stays open afterwards, so the header can
        // still be fetched, and beCloseStream is still needed to free it.
        const int n = fn_.lame_encode_flush(s->gfp, output, int(s->bufferSize));
        if (n < 0) return BE_ERR_BUFFER_TOO_SMALL;
        *outputBytes = uint32_t(n);
        return BE_ERR_SUCCESS;
    }

    BE_ERR beCloseStream(HBE_STREAM stream) override
    {
        // The entry is taken out under the lock and the encoder closed outside it. A second close
        // of the same handle finds no entry and returns an error instead of freeing twice.
        std::unique_ptr<Stream> s;
        {
            std::lock_guard lock(mutex_);
            auto it = streams_.find(stream);
            if (it == streams_.end()) return BE_ERR_INVALID_HANDLE;
            s = std::move(it->second);
            streams_.erase(it);
        }
        fn_.lame_close(s->gfp);
        return BE_ERR_SUCCESS;
    }

    void beVersion(BE_VERSION* version) override
    {
        // Fields not set below read as zero.
        std::memset(version, 0, sizeof *version);
        lame_version_t v{};
        fn_.get_lame_version_numerical(&v);
        version->byDLLMajorVersion = kLayerMajor;
        version->byDLLMinorVersion = kLayerMinor;
        version->byMajorVersion = uint8_t(v.major);
        version->byMinorVersion = uint8_t(v.minor);
        version->byAlphaLevel = uint8_t(v.alpha);
        version->byBetaLevel = uint8_t(v.beta);
    }

    BE_ERR beGetVBRHeader(HBE_STREAM stream, uint8_t* output, uint32_t size,
                          uint32_t* outputBytes) override
    {
        Stream* s = Find(stream);
        if (!s) return BE_ERR_INVALID_HANDLE;
        *outputBytes = 0;
        // When the buffer is too small, LAME returns the size it needs, which is how n can exceed
        // size. It returns 0 when the stream has no such header, and that passes as success with
        // zero bytes.
        const size_t n = fn_.lame_get_lametag_frame(s->gfp, output, size);
        if (n > size) return BE_ERR_BUFFER_TOO_SMALL;
        *outputBytes = uint32_t(n);
        return BE_ERR_SUCCESS;
    }

private:
    // Only handles this layer gave out and has not closed are used.
    Stream* Find(HBE_STREAM stream)
    {
        // The lock covers the lookup only, not the use of the returned pointer. Callers must not
        // close a stream while another call on it is running.
        std::lock_guard lock(mutex_);
        auto it = streams_.find(stream);
        return it == streams_.end() ? nullptr : it->second.get();
    }

    void* handle_;
    LameFunctions fn_;
    std::mutex mutex_;
    // Owns the open streams; an entry leaves the map only together with a lame_close of its
    // encoder.
    std::map<HBE_STREAM, std::unique_ptr<Stream>> streams_;
};

// T is deduced from the table field, so the untyped address from dlsym gets that field's exact
// function type.
template <typename T>
bool Lookup(void* handle, const char* name, T& fn)
{
    fn = reinterpret_cast<T>(dlsym(handle, name));
    return fn != nullptr;
}

}  // namespace

// Returns null when the library cannot be opened or lacks even one of the functions, so a
// LameLibrary never holds a null pointer in its table.
std::unique_ptr<ILameApi> LoadLame(const std::string& libraryName)
{
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of encoding;
    // RTLD_LOCAL keeps the library's symbols from serving later loaded ones.
    void* handle = dlopen(libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    LameFunctions fn;
    bool ok = true;
// The macro argument serves as both symbol name and field name. One failed lookup leaves ok false
// for good.
#define SORVEL_LAME_LOOKUP(name) ok = Lookup(handle, #name, fn.name) && ok;
    SORVEL_LAME_LOOKUP(lame_init)
    SORVEL_LAME_LOOKUP(lame_close)
    SORVEL_LAME_LOOKUP(lame_init_params)
    SORVEL_LAME_LOOKUP(lame_set_errorf)
    SORVEL_LAME_LOOKUP(lame_set_debugf)
    SORVEL_LAME_LOOKUP(lame_set_msgf)
    SORVEL_LAME_LOOKUP(lame_set_num_channels)
    SORVEL_LAME_LOOKUP(lame_set_in_samplerate)
    SORVEL_LAME_LOOKUP(lame_set_out_samplerate)
    SORVEL_LAME_LOOKUP(lame_set_mode)
    SORVEL_LAME_LOOKUP(lame_set_force_ms)
    SORVEL_LAME_LOOKUP(lame_set_brate)
    SORVEL_LAME_LOOKUP(lame_set_VBR)
    SORVEL_LAME_LOOKUP(lame_set_VBR_q)
    SORVEL_LAME_LOOKUP(lame_set_VBR_min_bitrate_kbps)
    SORVEL_LAME_LOOKUP(lame_set_VBR_max_bitrate_kbps)
    SORVEL_LAME_LOOKUP(lame_set_quality)
    SORVEL_LAME_LOOKUP(lame_set_copyright)
    SORVEL_LAME_LOOKUP(lame_set_original)
    SORVEL_LAME_LOOKUP(lame_set_error_protection)
    SORVEL_LAME_LOOKUP(lame_set_extension)
    SORVEL_LAME_LOOKUP(lame_set_bWriteVbrTag)
    SORVEL_LAME_LOOKUP(lame_get_framesize)
    SORVEL_LAME_LOOKUP(lame_encode_buffer)
    SORVEL_LAME_LOOKUP(lame_encode_buffer_interleaved)
    SORVEL_LAME_LOOKUP(lame_encode_flush)
    SORVEL_LAME_LOOKUP(lame_get_lametag_frame)
    SORVEL_LAME_LOOKUP(get_lame_version_numerical)
#undef SORVEL_LAME_LOOKUP
    if (!ok) {
        // No LameLibrary exists yet to release the handle.
        dlclose(handle);
        return nullptr;
    }
    return std::make_unique<LameLibrary>(handle, fn);
}

}  // namespace sorvel
