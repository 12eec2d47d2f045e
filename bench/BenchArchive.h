#pragma once
// Packs a bench's generated Data folder the way the site's archives are packed (Info-ZIP,
// deflated at level 6), then removes the folder it came from.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sorvel::bench {

inline bool ZipDataFolder(const std::filesystem::path& source, const std::filesystem::path& archive)
{
    const std::string zipCmd =
        "cd '" + source.string() + "' && zip -q -r -6 '" + archive.string() + "' Data";
    if (std::system(zipCmd.c_str()) != 0) {
        std::fprintf(stderr, "zip failed\n");
        return false;
    }
    std::filesystem::remove_all(source);
    std::printf("archive: %.1f MB deflated\n", std::filesystem::file_size(archive) / 1e6);
    return true;
}

}  // namespace sorvel::bench
