#include "network/UnzipRoutines.h"

#include "foundation/LogU.h"

namespace sorvel {

TUnzipRoutines DefaultUnzipRoutines()
{
    // To bind the ZIP reader: include "zip/UnZipUnit.h" and return {UnzipFile, UnzipFileList}.
    TUnzipRoutines routines;
    routines.UnzipFile = [](const std::string& zipName, const std::string&) {
        WriteLog("UnzipFile: no ZIP reader in this build, " + zipName + " not unpacked", true);
        return false;
    };
    routines.UnzipFileList = [](const std::string& zipName, const std::string&,
                                std::vector<std::string>&) {
        WriteLog("UnzipFileList: no ZIP reader in this build, " + zipName + " not unpacked", true);
        return false;
    };
    return routines;
}

}  // namespace sorvel
