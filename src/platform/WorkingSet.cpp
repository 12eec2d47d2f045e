#include "platform/WorkingSet.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace sorvel {

namespace {

struct TRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

struct TRelease {
    // The mappings that may be released, in address order: pages in memory, none of them
    // changed. Read at the first object, while the loader's list is held, so no mapping listed
    // here can have been replaced by another library's since.
    std::vector<TRange> clean;
    bool read = false;
    uintptr_t page = 0;
    size_t released = 0;
};

// A debugger sets its breakpoints by writing into code pages; releasing them would drop those.
bool Traced()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
    return false;
}

// The mappings with pages in memory of which none was changed. A page of a file mapping that was
// written (a library that made its code writable, patched it and made it read-only again; the
// loader applying text relocations) is the process's own copy, counted as Anonymous: releasing
// it would bring the file's bytes back, so its whole mapping stays. Walking the page tables of a
// range with nothing in memory still costs, so those are left out too. False when the list
// cannot be read: then nothing is known to be unchanged.
bool ReadCleanMappings(std::vector<TRange>& clean)
{
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps) return false;
    TRange mapping;
    long rss = 0, anonymous = 0;
    bool any = false;
    const auto done = [&] {
        if (any && rss > 0 && anonymous == 0) clean.push_back(mapping);
    };
    for (std::string line; std::getline(smaps, line);) {
        unsigned long begin = 0, end = 0;
        long kb = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2) {
            done();
            mapping = {begin, end};
            rss = anonymous = 0;
            any = true;
        } else if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) {
            rss = kb;
        } else if (std::sscanf(line.c_str(), "Anonymous: %ld kB", &kb) == 1) {
            anonymous = kb;
        }
    }
    done();
    return any;
}

void Release(TRelease& r, uintptr_t begin, uintptr_t end)
{
    if (end > begin && ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0)
        r.released += end - begin;
}

// The part of [begin, end) that lies in clean mappings.
void ReleaseCleanPart(TRelease& r, uintptr_t begin, uintptr_t end)
{
    auto it = std::upper_bound(r.clean.begin(), r.clean.end(), begin,
                               [](uintptr_t at, const TRange& m) { return at < m.end; });
    for (; it != r.clean.end() && it->begin < end; ++it)
        Release(r, std::max(begin, it->begin), std::min(end, it->end));
}

int ReleaseObject(dl_phdr_info* info, size_t, void* data)
{
    auto& r = *static_cast<TRelease*>(data);
    if (!r.read) {
        r.read = true;
        if (!ReadCleanMappings(r.clean)) return 1;
    }
    // The vDSO is the kernel's, not a file's.
    if (info->dlpi_name && info->dlpi_name[0] != '\0' && info->dlpi_name[0] != '/') return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || ph.p_filesz == 0) continue;
        // Whole pages inside the segment only: a page it shares with a writable neighbour is
        // mapped with that neighbour.
        const uintptr_t begin = (info->dlpi_addr + ph.p_vaddr + r.page - 1) & ~(r.page - 1);
        const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(r.page - 1);
        ReleaseCleanPart(r, begin, end);
    }
    return 0;
}

}  // namespace

size_t ReleaseReadOnlySegments()
{
    if (Traced()) return 0;
    TRelease r;
    r.page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    ::dl_iterate_phdr(ReleaseObject, &r);
    return r.released;
}

}  // namespace sorvel
