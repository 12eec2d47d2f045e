#pragma once
// What a process has mapped, as its maps file lists it (/proc/self/maps, /proc/<pid>/maps), and
// how much of it is in memory, as its smaps file says.
#include <cstdio>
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

// The share of the read-only mappings whose line holds `part` that has pages in memory, from 0
// to 1; -1 when there are none.
inline double ReadOnlyResidentShare(const std::string& smapsFile, const std::string& part)
{
    std::ifstream smaps(smapsFile);
    long sizeKB = 0, residentKB = 0;
    bool counted = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long begin = 0, end = 0;
        char perms[8] = {};
        long kb = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &begin, &end, perms) == 3) {
            counted = line.find(part) != std::string::npos && perms[1] != 'w';
            if (counted) sizeKB += static_cast<long>((end - begin) / 1024);
        } else if (counted && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
            residentKB += kb;
        }
    }
    return sizeKB > 0 ? static_cast<double>(residentKB) / static_cast<double>(sizeKB) : -1;
}

}  // namespace sorvel::test
