#include "zip/ZipSStrm.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvel {

int64_t TStream::Size()
{
    const int64_t pos = Position();
    const int64_t size = Seek(0, soFromEnd);
    Seek(pos, soFromBeginning);
    return size;
}

bool TStream::ReadExact(void* buffer, int64_t count)
{
    const int64_t got = Read(buffer, count);
    if (got >= count) return true;
    std::memset(static_cast<char*>(buffer) + std::max<int64_t>(got, 0), 0,
                static_cast<size_t>(count - std::max<int64_t>(got, 0)));
    return false;
}

TFileStream::TFileStream(const std::string& fileName, FileMode mode)
{
    if (mode == FileMode::OpenRead) {
        fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    } else {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done,
                                  static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, int origin)
{
    const int whence = origin == soFromCurrent ? SEEK_CUR
                       : origin == soFromEnd   ? SEEK_END
                                               : SEEK_SET;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Seek error");
    return r;
}

void TFileStream::SetSize(int64_t size)
{
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EStreamError("Seek error");
}

TBufferedStream::TBufferedStream(TStream* stream, int bufferSize)
    : stream_(stream), buffer_(static_cast<size_t>(bufferSize > 0 ? bufferSize : 8192))
{
}

TBufferedStream::~TBufferedStream()
{
    Finish();
}

void TBufferedStream::Finish()
{
    if (!stream_) return;
    if (mode_ == kWriting) FlushBuffer();
    if (flushOnClose_ && written_ && stream_->Handle() >= 0) ::fsync(stream_->Handle());
    stream_ = nullptr;
}

bool TBufferedStream::FillBuffer()
{
    const int64_t n = stream_->Read(buffer_.data(), static_cast<int64_t>(buffer_.size()));
    cur_ = 0;
    end_ = n > 0 ? static_cast<size_t>(n) : 0;
    mode_ = end_ ? kReading : kEmpty;
    return end_ > 0;
}

bool TBufferedStream::FlushBuffer()
{
    const int64_t pending = static_cast<int64_t>(cur_);
    const bool ok = pending == 0 || stream_->Write(buffer_.data(), pending) == pending;
    cur_ = end_ = 0;
    mode_ = kEmpty;
    return ok;
}

int64_t TBufferedStream::Read(void* buffer, int64_t count)
{
    if (mode_ == kWriting) FlushBuffer();
    char* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (mode_ != kReading || cur_ >= end_) {
            // A large read with an empty buffer goes straight to the stream below.
            if (count - done >= static_cast<int64_t>(buffer_.size())) {
                const int64_t n = stream_->Read(out + done, count - done);
                mode_ = kEmpty;
                cur_ = end_ = 0;
                return done + std::max<int64_t>(n, 0);
            }
            if (!FillBuffer()) break;
        }
        const size_t n = std::min<size_t>(end_ - cur_, static_cast<size_t>(count - done));
        std::memcpy(out + done, buffer_.data() + cur_, n);
        cur_ += n;
        done += static_cast<int64_t>(n);
    }
    return done;
}

int64_t TBufferedStream::Write(const void* buffer, int64_t count)
{
    if (mode_ == kReading) {
        stream_->Seek(-static_cast<int64_t>(end_ - cur_), soFromCurrent);
        cur_ = end_ = 0;
        mode_ = kEmpty;
    }
    const char* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const size_t n = std::min<size_t>(buffer_.size() - cur_, static_cast<size_t>(count - done));
        std::memcpy(buffer_.data() + cur_, in + done, n);
        cur_ += n;
        done += static_cast<int64_t>(n);
        mode_ = kWriting;
        written_ = true;
        if (cur_ == buffer_.size() && !FlushBuffer()) break;
    }
    return done;
}

int64_t TBufferedStream::Seek(int64_t offset, int origin)
{
    int64_t logical = stream_->Seek(0, soFromCurrent);
    if (mode_ == kReading) logical -= static_cast<int64_t>(end_ - cur_);
    if (mode_ == kWriting) logical += static_cast<int64_t>(cur_);
    int64_t target = 0;
    switch (origin) {
        case soFromBeginning:
            target = offset;
            break;
        case soFromCurrent:
            target = logical + offset;
            break;
        case soFromEnd:
            target = Size() - (offset < 0 ? -offset : offset);
            break;
        default:
            throw EStreamError(std::string(1, char(24)) + "Invalid seek origin (" +
                               std::to_string(origin) + ")");
    }
    if (target != logical) {
        if (mode_ == kWriting && !FlushBuffer())
            throw EStreamError(std::string(1, char(10)) + "Seek error");
        if (target < 0) throw EStreamError(std::string(1, char(10)) + "Seek error");
        stream_->Seek(target, soFromBeginning);
        cur_ = end_ = 0;
        mode_ = kEmpty;
    }
    return target;
}

int64_t TBufferedStream::Size()
{
    int64_t logical = stream_->Seek(0, soFromCurrent);
    if (mode_ == kReading) logical -= static_cast<int64_t>(end_ - cur_);
    if (mode_ == kWriting) logical += static_cast<int64_t>(cur_);
    return std::max(stream_->Size(), logical);
}

void TBufferedStream::SetSize(int64_t size)
{
    const int64_t pos = Seek(0, soFromCurrent);
    if (mode_ == kWriting) FlushBuffer();
    stream_->SetSize(size);
    stream_->Seek(pos, soFromBeginning);
    cur_ = end_ = 0;
    mode_ = kEmpty;
}

void TBufferedStream::PutBack(char c)
{
    if (mode_ != kReading || cur_ == 0)
        throw EStreamError(std::string(1, char(16)) + "Putback overflow");
    buffer_[--cur_] = c;
}

TLFNFileStream::TLFNFileStream(const std::string& fileName, int bufferSize, bool flushOnClose,
                               FileMode mode)
    : TBufferedStream(nullptr, bufferSize), file_(std::make_unique<TFileStream>(fileName, mode))
{
    SetStream(file_.get());
    flushOnClose_ = flushOnClose && mode == FileMode::Create;
}

// The buffered part flushes into the file before the file goes.
TLFNFileStream::~TLFNFileStream()
{
    Finish();
}

}  // namespace sorvel
