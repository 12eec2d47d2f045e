#pragma once
// The local side of a download: what the current test needs to know about the local copy, and
// writing a download beside its target so the old file stays whole until the new one is.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "network/CurlSession.h"

namespace sorvel {

struct TLocalFileInfo {
    bool exists = false;
    int64_t size = -1;
    int64_t modified = 0;  // last write, Unix seconds
};
TLocalFileInfo GetLocalFileInfo(const std::string& fileName);

// Sets the access and write times to unixSeconds; false when the file cannot be touched.
bool SetFileTimesUnix(const std::string& fileName, int64_t unixSeconds);

// Creates the folder of fileName with every missing parent; throws EFileError.
void ForceFileFolder(const std::string& fileName);

// A download in progress: fileName + suffix, renamed over fileName by Commit. Removed when
// destroyed uncommitted, so a failed or stopped download leaves nothing behind.
class TPartFile {
public:
    TPartFile(std::string fileName, const std::string& suffix);  // throws EFileError
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    bool Write(std::string_view data);
    // Closes, dates (when a time is known) and renames the file over the target; throws
    // EWriteError.
    void Commit(std::optional<int64_t> modified);

private:
    std::string fileName_;
    std::string partName_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};

// Runs one download for fileName. fetch sends the body to the sink it is given and returns a
// TDownloadResult, with the remote time in modified when one is known. The body is received in
// fileName + suffix (or whole in memory first, when viaMemory) and put in place of fileName only
// on drDownloaded, so any other result leaves fileName as it was. Makes the folder first; throws
// EFileError/EWriteError.
using TFetch = std::function<uint8_t(const TDownloadSink& sink, std::optional<int64_t>& modified)>;
uint8_t ReceiveFile(const std::string& fileName, const std::string& suffix, bool viaMemory,
                    const TFetch& fetch);

}  // namespace sorvel
