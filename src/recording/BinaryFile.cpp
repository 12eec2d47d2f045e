/*
 * Reads a file at given offsets through one descriptor held for the object's life, and replaces
 * its content by building a new file and renaming it into place. Replace draws the kept bytes from
 * the old file through ReadAt, so a long file passes through memory in blocks. Each step of
 * Replace runs only while the earlier ones succeeded, and the rename comes last.
 */
#include "recording/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/Exception.h"

namespace sorvel {
namespace {

// A write may take only part of the bytes, so the rest is offered again; one interrupted by a
// signal is repeated.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

TBinaryFile::TBinaryFile(const std::string& name, bool writable, int& error) : name_(name)
{
    fd_ = ::open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    error = fd_ < 0 ? errno : 0;
}

TBinaryFile::TBinaryFile(const std::string& name, bool writable) : name_(name)
{
    fd_ = ::open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0) throw EFileError("Cannot open file \"" + name + "\". " + std::strerror(errno));
}

TBinaryFile::~TBinaryFile()
{
    if (fd_ >= 0) ::close(fd_);
}

int64_t TBinaryFile::Size() const
{
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
}

std::string TBinaryFile::ReadAt(int64_t offset, size_t count) const
{
    std::string buf(count, '\0');
    size_t got = 0;
    // pread leaves the file position alone, so reads do not disturb one another. A negative offset
    // gives an empty string.
    while (offset >= 0 && got < count) {
        const ssize_t n = ::pread(fd_, buf.data() + got, count - got, off_t(offset + int64_t(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    buf.resize(got);
    return buf;
}

// The descriptor still refers to the old file after a successful rename: Size and ReadAt go on
// showing the old content, and a new object is needed to see the new.
bool TBinaryFile::Replace(const std::string& head, int64_t from, int64_t length,
                          const std::string& tail) const
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(name_, ec);
    if (ec) return false;
    // In the target's own directory, because rename cannot cross file systems.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int out = ::mkstemp(temp.data());
    if (out < 0) return false;
    bool ok = WriteAll(out, head);
    for (int64_t done = 0; ok && done < length;) {
        // A length of 150000 is copied as 65536, 65536 and 18928 bytes. An empty block means the
        // file ended early, which fails the whole replacement.
        const std::string block =
            ReadAt(from + done, size_t(std::min<int64_t>(length - done, 1 << 16)));
        ok = !block.empty() && WriteAll(out, block);
        done += int64_t(block.size());
    }
    ok = ok && WriteAll(out, tail);
    struct stat st {};
    // mkstemp creates the file for its owner only, so the old permissions have to be copied.
    ok = ok && ::fstat(fd_, &st) == 0 && ::fchmod(out, st.st_mode & 07777) == 0;
    // The owner too, where we may give it (a file of another user edited with the rights to).
    if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        (void)::fchown(out, st.st_uid, st.st_gid);
    // Synced before the rename, so that a crash cannot leave the name on a file whose data never
    // reached the disk.
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace sorvel
