#pragma once
// Small helpers the downloader tests share: file times, waiting on a condition with a deadline, and
// counting error-log entries.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/LogU.h"
#include "network/DownloadFiles.h"
#include "support/TempDir.h"

namespace sorvel::test {

inline bool Exists(const std::string& name)
{
    return std::filesystem::exists(name);
}

inline int64_t MTime(const std::string& name)
{
    struct stat st {};
    return stat(name.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Lines of the process's error log that mention needle.
inline int ErrorLogLines(const std::string& needle)
{
    std::istringstream log(ReadBytes(ProcessLog().ErrorLogFileName()));
    int n = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

// Nothing but the expected files: no ".part" or ".tmp" left beside them.
inline bool HasLeftovers(const TempDir& dir)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
        const std::string ext = e.path().extension().string();
        if (ext == ".part" || ext == ".tmp") return true;
    }
    return false;
}

}  // namespace sorvel::test
