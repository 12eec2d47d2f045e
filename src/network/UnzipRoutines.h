#pragma once
// The two unpacking routines the update jobs use, held as values so that a job can be given
// others (a test can make unpacking fail at will).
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

// The program's own routines: the ZIP reader's UnzipFile and UnzipFileList.
TUnzipRoutines DefaultUnzipRoutines();

}  // namespace sorvel
