#pragma once
// Shared by the zip tests: fixture paths and a listing of what landed in a folder.
#include <filesystem>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace sorvel::test {

inline std::string Fixture(const std::string& name)
{
    return std::string(ZIP_FIXTURES) + name;
}

// Every regular file below folder (relative names with "/") and its bytes.
inline std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).generic_string()] = ReadBytes(e.path().string());
    return files;
}

}  // namespace sorvel::test
