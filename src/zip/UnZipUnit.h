#pragma once
// The two routines through which the program unpacks archives. Each call makes and frees its
// own reader, runs on the calling thread, never throws and never changes the current folder.
#include <string>
#include <vector>

namespace sorvel {

// Extracts every entry below destDir ("" is "."), with the stored folders, replacing existing
// files. True only when the directory was read and every entry was extracted.
bool UnzipFile(const std::string& zipName, const std::string& destDir);
// As UnzipFile, and list receives the entry names ("/" separators; folders end in "/"), leaving
// out names that were never written (reaching outside destDir, links). list is cleared first.
bool UnzipFileList(const std::string& zipName, const std::string& destDir,
                   std::vector<std::string>& list);

}  // namespace sorvel
