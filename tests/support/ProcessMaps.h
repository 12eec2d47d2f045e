#pragma once
// What a process has mapped, as its maps file lists it (/proc/self/maps, /proc/<pid>/maps), how
// much of it is in memory, as its smaps file says, and where one page of it lies (its pagemap).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::test {

// What LD_PRELOAD must say to load library into a program built as this process is: a
// sanitizer's runtime insists on being loaded first.
inline std::string PreloadList(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("/libasan.so", at) != std::string::npos)
            return line.substr(at) + " " + library;
    }
    return library;
}

// Whether any mapping's line in the maps file holds `part` (a library's name, say).
inline bool MapsHold(const std::string& mapsFile, const std::string& part)
{
    std::ifstream maps(mapsFile);
    for (std::string line; std::getline(maps, line);)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// One mapping of a smaps file: its range, its permissions ("r-xp"), its whole line, and how much
// of it is in memory.
struct Mapping {
    unsigned long begin = 0, end = 0;
    std::string perms;
    std::string line;
    long rssKB = 0;
};

inline std::vector<Mapping> ReadSmaps(const std::string& smapsFile)
{
    std::vector<Mapping> mappings;
    std::ifstream smaps(smapsFile);
    for (std::string line; std::getline(smaps, line);) {
        Mapping m;
        char perms[8] = {};
        long kb = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &m.begin, &m.end, perms) == 3) {
            m.perms = perms;
            m.line = line;
            mappings.push_back(std::move(m));
        } else if (!mappings.empty() && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
            mappings.back().rssKB = kb;
        }
    }
    return mappings;
}

// The share of the read-only mappings whose line holds `part` that has pages in memory, from 0
// to 1; -1 when there are none.
inline double ReadOnlyResidentShare(const std::string& smapsFile, const std::string& part)
{
    long sizeKB = 0, residentKB = 0;
    for (const Mapping& m : ReadSmaps(smapsFile)) {
        if (m.line.find(part) == std::string::npos || m.perms[1] == 'w') continue;
        sizeKB += static_cast<long>((m.end - m.begin) / 1024);
        residentKB += m.rssKB;
    }
    return sizeKB > 0 ? static_cast<double>(residentKB) / static_cast<double>(sizeKB) : -1;
}

enum class PageState { Unknown, NotMapped, InMemory, InSwap };

// Where the page of process pid that holds address lies.
inline PageState PageOf(long pid, unsigned long address)
{
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
    const auto page = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
    uint64_t entry = 0;
    const ssize_t got = fd < 0 ? -1
                               : ::pread(fd, &entry, sizeof entry,
                                         static_cast<off_t>(address / page * sizeof entry));
    if (fd >= 0) ::close(fd);
    if (got != static_cast<ssize_t>(sizeof entry)) return PageState::Unknown;
    if (entry >> 63 & 1) return PageState::InMemory;
    return entry >> 62 & 1 ? PageState::InSwap : PageState::NotMapped;
}

}  // namespace sorvel::test
