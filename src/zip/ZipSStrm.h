#pragma once
// Streams of the reader: a file stream over a descriptor, and a buffered stream that turns the
// many small reads of records and scans into buffer-sized reads of the stream under it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace sorvel {

SORVEL_EXCEPTION(EStreamError, Exception);
SORVEL_EXCEPTION(EFOpenError, EStreamError);
SORVEL_EXCEPTION(EFCreateError, EStreamError);

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    // Bytes actually read or written; never more than count.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t size) = 0;
    virtual int Handle() const { return -1; }
    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soFromBeginning); }
    // Reads exactly count bytes; fewer arriving fill the rest with zeros and give false.
    bool ReadExact(void* buffer, int64_t count);
};

enum class FileMode { OpenRead, Create };

class TFileStream : public TStream {
public:
    // Open errors raise EFOpenError, create errors EFCreateError.
    TFileStream(const std::string& fileName, FileMode mode);
    ~TFileStream() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    void SetSize(int64_t size) override;
    int Handle() const override { return fd_; }

private:
    int fd_ = -1;
};

class TBufferedStream : public TStream {
public:
    TBufferedStream(TStream* stream, int bufferSize);
    ~TBufferedStream() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;
    int Handle() const override { return stream_ ? stream_->Handle() : -1; }
    // Puts one byte back before the current position.
    void PutBack(char c);

protected:
    bool FillBuffer();
    bool FlushBuffer();
    // Flushes pending bytes (to disk when asked) and lets go of the stream below.
    void Finish();
    void SetStream(TStream* stream) { stream_ = stream; }
    bool flushOnClose_ = false;

private:
    enum Mode { kEmpty, kReading, kWriting };
    TStream* stream_;
    std::vector<char> buffer_;
    size_t cur_ = 0, end_ = 0;
    Mode mode_ = kEmpty;
    bool written_ = false;
};

// A file read or written through a buffer; the stream owns the file.
class TLFNFileStream : public TBufferedStream {
public:
    TLFNFileStream(const std::string& fileName, int bufferSize, bool flushOnClose, FileMode mode);
    ~TLFNFileStream() override;

private:
    std::unique_ptr<TFileStream> file_;
};

}  // namespace sorvel
