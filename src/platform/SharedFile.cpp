#include "platform/SharedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace sorvel {

namespace {

std::string CanonicalName(std::string_view fileName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(fileName), ec);
    if (ec) return std::string(fileName);
    const fs::path canon = fs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal().string() : canon.string();
}

FileStamp StampOf(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

bool ReadAll(int fd, std::string& out, size_t sizeHint)
{
    out.clear();
    out.resize(sizeHint + 1);
    size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2 + 4096);
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    out.resize(used);
    return true;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The folder of path and the prefix of its temp files: ".<name>.tmp", then "<pid>-<n>".
std::pair<std::string, std::string> TempPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return {dir, "." + name + ".tmp"};
}

// Opens a new temp file beside path; -1 (errno set) on failure.
int OpenTempBeside(const std::string& path, mode_t mode, std::string& tempName)
{
    static std::atomic<unsigned> counter{0};
    const auto [dir, prefix] = TempPrefix(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = dir + "/" + prefix + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool AllDigits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid in a temp file's name after the prefix ("<pid>-<n>"); 0 when the name is not one.
pid_t TempOwner(std::string_view rest)
{
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash > 9 || !AllDigits(rest.substr(0, dash)) ||
        !AllDigits(rest.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

// A process killed while writing the file leaves its temp file behind; nothing else would ever
// remove it. Only the temp files of processes that no longer run go: a live one may be writing.
void RemoveDeadTemps(const std::string& path)
{
    const auto [dir, prefix] = TempPrefix(path);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const pid_t owner = TempOwner(name.substr(prefix.size()));
        if (owner <= 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

}  // namespace

bool FileStamp::operator==(const FileStamp& o) const
{
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
}

SharedFile& SharedFile::For(std::string_view fileName)
{
    // Entries live for the whole process: one per settings file it ever touched.
    static std::mutex registryMutex;
    static std::unordered_map<std::string, std::unique_ptr<SharedFile>> registry;
    const std::string path = CanonicalName(fileName);
    std::lock_guard<std::mutex> guard(registryMutex);
    auto& slot = registry[path];
    if (!slot) slot.reset(new SharedFile(path));
    return *slot;
}

std::shared_ptr<const void> SharedFile::LoadAny(
    std::string_view kind,
    const std::function<std::shared_ptr<const void>(const std::optional<std::string>&)>& parse)
{
    FileStamp stamp;
    std::optional<std::string> bytes;
    // Settings are read key by key, hundreds of times as the windows are made: a file that has
    // not changed since it was parsed is known by one stat, without opening it.
    if (struct stat st {}; cached_ && stamp_.exists && kind == kind_ &&
                           ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                           StampOf(st) == stamp_)
        return cached_;
    // Non-blocking, so that a pipe put in the file's place cannot hang the reader.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    bool unreadable = fd < 0 && errno != ENOENT;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            stamp = StampOf(st);
            if (cached_ && stamp == stamp_ && kind == kind_) {
                ::close(fd);
                return cached_;
            }
            std::string text;
            if (ReadAll(fd, text, static_cast<size_t>(st.st_size))) bytes = std::move(text);
        }
        unreadable = !bytes;
        ::close(fd);
    }
    if (!bytes) stamp = FileStamp{};
    unreadable_ = unreadable;
    if (cached_ && !bytes && !stamp_.exists && kind == kind_) return cached_;
    cached_ = parse(bytes);
    stamp_ = stamp;
    kind_ = std::string(kind);
    return cached_;
}

bool SharedFile::Replace(std::string_view bytes, std::string_view kind,
                         std::shared_ptr<const void> parsed, std::string& error)
{
    FileStamp stamp;
    if (!WriteFileAtomic(path_, bytes, error, &stamp)) {
        cached_.reset();
        return false;
    }
    stamp_ = stamp;
    kind_ = std::string(kind);
    cached_ = std::move(parsed);
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error,
                     FileStamp* stamp)
{
    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    const mode_t mode = existed ? (old.st_mode & 07777) : 0666;

    std::string tempName;
    const int fd = OpenTempBeside(path, mode, tempName);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // The temp file was created under the umask; an existing file keeps its own mode.
    if (ok && existed) ok = ::fchmod(fd, mode) == 0;
    struct stat st {};
    if (ok) ok = ::fstat(fd, &st) == 0;
    int savedErrno = errno;
    ::close(fd);
    if (ok && ::rename(tempName.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tempName.c_str());
        error = std::strerror(savedErrno);
        return false;
    }
    if (stamp) *stamp = StampOf(st);
    RemoveDeadTemps(path);
    return true;
}

}  // namespace sorvel
