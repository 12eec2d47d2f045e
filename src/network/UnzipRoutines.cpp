/*
 * Wraps the ZIP reader's two functions in a TUnzipRoutines value; the lambdas capture nothing, so
 * the value depends on no other object's lifetime.
 */
#include "network/UnzipRoutines.h"

#include "zip/UnZipUnit.h"

namespace sorvel {

TUnzipRoutines DefaultUnzipRoutines()
{
    TUnzipRoutines routines;
    routines.UnzipFile = [](const std::string& zipName, const std::string& destDir) {
        return UnzipFile(zipName, destDir);
    };
    routines.UnzipFileList = [](const std::string& zipName, const std::string& destDir,
                                std::vector<std::string>& list) {
        return UnzipFileList(zipName, destDir, list);
    };
    return routines;
}

}  // namespace sorvel
