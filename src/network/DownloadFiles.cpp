/*
 * Fetches a download into a part file and renames it over the target once it is complete.
 * ReceiveFile gives the caller's fetch a sink that fills a TPartFile or a string, and commits only
 * on drDownloaded. On another result or an exception, the TPartFile destructor deletes whatever
 * part file was made.
 */
#include "network/DownloadFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Exception.h"

namespace sorvel {

TLocalFileInfo GetLocalFileInfo(const std::string& fileName)
{
    TLocalFileInfo info;
    struct stat st {};
    // A missing file, a failed stat and a directory all return the defaults, with size -1.
    if (stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return info;
    info.exists = true;
    info.size = st.st_size;
    info.modified = st.st_mtim.tv_sec;
    return info;
}

bool SetFileTimesUnix(const std::string& fileName, int64_t unixSeconds)
{
    timespec times[2] = {{static_cast<time_t>(unixSeconds), 0},
                         {static_cast<time_t>(unixSeconds), 0}};
    return utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0;
}

void ForceFileFolder(const std::string& fileName)
{
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFileError("Cannot create folder " + folder.string() + ": " + ec.message());
}

// partName_ is built from the member because the parameter has been moved from; this needs
// fileName_ declared before partName_.
TPartFile::TPartFile(std::string fileName, const std::string& suffix)
    : fileName_(std::move(fileName)), partName_(fileName_ + suffix)
{
    file_ = std::fopen(partName_.c_str(), "wbe");
    if (!file_) throw EFileError("Cannot create file " + partName_ + ": " + std::strerror(errno));
}

TPartFile::~TPartFile()
{
    if (file_) std::fclose(file_);
    if (!partName_.empty()) unlink(partName_.c_str());
}

bool TPartFile::Write(std::string_view data)
{
    if (!file_ || failed_) return false;
    // One short write sets failed_ for good: later writes are refused and Commit throws.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size())
        failed_ = true;
    return !failed_;
}

void TPartFile::Commit(std::optional<int64_t> modified)
{
    // On the disk before it takes the old copy's place: a crash right after the rename must not
    // leave an empty file where a good one was.
    const bool synced = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
    // fclose stands first in the && so that it runs even after a failed sync; file_ is then
    // cleared so the destructor cannot close it again.
    const bool closed = std::fclose(file_) == 0 && synced;
    file_ = nullptr;
    if (failed_ || !closed) throw EWriteError("Cannot write file " + partName_);
    // Dated after the close, since a later flush would change the time, and before the rename, so
    // the target appears already dated. A failure here is ignored.
    if (modified) SetFileTimesUnix(partName_, *modified);
    if (std::rename(partName_.c_str(), fileName_.c_str()) != 0)
        throw EWriteError("Cannot replace file " + fileName_ + ": " + std::strerror(errno));
    partName_.clear();
}

uint8_t ReceiveFile(const std::string& fileName, const std::string& suffix, bool viaMemory,
                    const TFetch& fetch)
{
    ForceFileFolder(fileName);
    std::optional<int64_t> modified;
    if (viaMemory) {
        std::string data;
        const uint8_t result = fetch(
            [&data](std::string_view bytes) {
                data.append(bytes);
                return true;
            },
            modified);
        // No part file exists yet, so there is nothing to remove.
        if (result != drDownloaded) return result;
        TPartFile part(fileName, suffix);
        if (!part.Write(data)) throw EWriteError("Cannot write file " + fileName + suffix);
        part.Commit(modified);
        return result;
    }
    TPartFile part(fileName, suffix);
    const uint8_t result =
        fetch([&part](std::string_view bytes) { return part.Write(bytes); }, modified);
    if (result == drDownloaded) part.Commit(modified);
    return result;
}

}  // namespace sorvel
