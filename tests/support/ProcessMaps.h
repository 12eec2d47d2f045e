#pragma once
// What a process has mapped, as its maps file lists it (/proc/self/maps, /proc/<pid>/maps).
#include <fstream>
#include <string>

namespace sorvel::test {

// Whether any mapping's line in the maps file holds `part` (a library's name, say).
inline bool MapsHold(const std::string& mapsFile, const std::string& part)
{
    std::ifstream maps(mapsFile);
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace sorvel::test
