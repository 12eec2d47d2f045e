/*
 * Unpacks a whole archive in one call and turns every failure, thrown or counted, into false. Both
 * routines turn away a missing name or a folder first, then let ExtractAll set up a fresh reader,
 * read the directory and extract. The archive name must be set before the directory is read, and
 * the directory read before extraction.
 */
#include "zip/UnZipUnit.h"

#include <sys/stat.h>

#include "zip/ZipReader.h"

namespace sorvel {

namespace {

bool IsFile(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Reads and extracts everything; true when every entry was extracted.
bool ExtractAll(TZipReader& reader, const std::string& zipName, const std::string& destDir)
{
    reader.SetZipName(zipName);
    reader.OverwriteMode = TUZOverwriteMode::Always;
    reader.SetDestDir(destDir);
    reader.RecreateDirs = true;
    reader.DoAll = true;
    reader.ReadDirectory();
    return reader.ExtractFiles() == reader.EntryCount();
}

}  // namespace

bool UnzipFile(const std::string& zipName, const std::string& destDir)
{
    if (!IsFile(zipName)) return false;
    try {
        TZipReader reader;
        return ExtractAll(reader, zipName, destDir);
    } catch (...) {
        return false;
    }
}

bool UnzipFileList(const std::string& zipName, const std::string& destDir,
                   std::vector<std::string>& list)
{
    list.clear();
    if (!IsFile(zipName)) return false;
    try {
        TZipReader reader;
        const bool all = ExtractAll(reader, zipName, destDir);
        for (int i = 0; i < reader.EntryCount(); ++i)
            if (reader.IsWritableEntry(i)) list.push_back(reader.GetEntryName(i));
        // An archive that leaves no names fails here, even when all is true.
        return all && !list.empty();
    } catch (...) {
        // Drops names gathered before the throw.
        list.clear();
        return false;
    }
}

}  // namespace sorvel
