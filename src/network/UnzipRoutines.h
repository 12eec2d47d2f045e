#pragma once
// The two unpacking routines the update jobs use, held as values so that a job can be given
// others (tests unpack with a reference tool).
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

struct TUnzipRoutines {
    // Unpacks every entry of zipName under destDir; false when any entry failed.
    std::function<bool(const std::string& zipName, const std::string& destDir)> UnzipFile;
    // The same, also appending the name of every entry unpacked (folders end in "/") to list.
    std::function<bool(const std::string& zipName, const std::string& destDir,
                       std::vector<std::string>& list)>
        UnzipFileList;
};

// The program's own routines. This is the one place where the update jobs meet the ZIP reader:
// until the reader is part of the build, both routines log and fail, so no job installs anything.
TUnzipRoutines DefaultUnzipRoutines();

}  // namespace sorvel
