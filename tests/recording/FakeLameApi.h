#pragma once
// An encoder in place of the library: it logs what it is asked and answers like the library
// (1152 samples a channel per chunk, 16 bytes of output per chunk, 3 bytes at the end).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recording/LameApi.h"

namespace sorvel::test {

// What the fake encoder was asked to do.
struct FakeLog {
    int init = 0, encode = 0, deinit = 0, close = 0;
    BE_CONFIG config{};
    std::vector<uint32_t> sampleCounts;
    std::vector<int16_t> pcm;  // every sample it was given
    int failAtEncode = 0;      // that call (from 1) answers failCode
    BE_ERR failCode = 5;
    BE_ERR initResult = BE_ERR_SUCCESS;
    std::string vbrHeader;  // what the final VBR header frame holds
};

class FakeLameApi : public ILameApi {
public:
    explicit FakeLameApi(std::shared_ptr<FakeLog> log) : log_(std::move(log)) {}
    BE_ERR beInitStream(BE_CONFIG* c, uint32_t* samples, uint32_t* bufferSize,
                        HBE_STREAM* stream) override
    {
        ++log_->init;
        log_->config = *c;
        *samples = c->nMode == BE_MP3_MODE_MONO ? 1152 : 2304;
        *bufferSize = 64;
        *stream = 7;
        return log_->initResult;
    }
    BE_ERR beEncodeChunk(HBE_STREAM, uint32_t samples, const int16_t* pcm, uint8_t* out,
                         uint32_t* bytes) override
    {
        ++log_->encode;
        log_->sampleCounts.push_back(samples);
        log_->pcm.insert(log_->pcm.end(), pcm, pcm + samples);
        if (log_->encode == log_->failAtEncode) return log_->failCode;
        std::memset(out, 'M', 16);
        *bytes = 16;
        return BE_ERR_SUCCESS;
    }
    BE_ERR beDeinitStream(HBE_STREAM, uint8_t* out, uint32_t* bytes) override
    {
        ++log_->deinit;
        std::memset(out, 'F', 3);
        *bytes = 3;
        return BE_ERR_SUCCESS;
    }
    BE_ERR beCloseStream(HBE_STREAM) override
    {
        ++log_->close;
        return BE_ERR_SUCCESS;
    }
    BE_ERR beGetVBRHeader(HBE_STREAM, uint8_t* out, uint32_t size, uint32_t* bytes) override
    {
        *bytes = uint32_t(std::min<size_t>(size, log_->vbrHeader.size()));
        std::memcpy(out, log_->vbrHeader.data(), *bytes);
        return BE_ERR_SUCCESS;
    }
    void beVersion(BE_VERSION* v) override
    {
        std::memset(v, 0, sizeof *v);
        v->byDLLMajorVersion = 1;
        v->byMajorVersion = 3;
        v->byMinorVersion = 100;
    }

private:
    std::shared_ptr<FakeLog> log_;
};

}  // namespace sorvel::test
