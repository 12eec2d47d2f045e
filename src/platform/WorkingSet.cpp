#include "platform/WorkingSet.h"

#include <elf.h>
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
    // The mappings with pages in memory, in address order; empty when they could not be read,
    // and then every segment is released. Older than the segments, so only a filter: a segment
    // is released where it lies, never where a mapping said something lay.
    std::vector<TRange> resident;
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

// Walking the page tables of a range that has nothing in memory still costs; the process's
// mapping list says which ranges to skip.
std::vector<TRange> ResidentMappings()
{
    std::vector<TRange> resident;
    std::ifstream smaps("/proc/self/smaps");
    TRange mapping;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long begin = 0, end = 0;
        long kb = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2) {
            mapping = {begin, end};
        } else if (std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1 && kb > 0) {
            resident.push_back(mapping);
        }
    }
    return resident;
}

// An object whose code the loader patches in place may hold written pages in a segment that is
// read-only again; it is left alone.
bool HasTextRelocations(const dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr);
        for (; dyn->d_tag != DT_NULL; ++dyn) {
            if (dyn->d_tag == DT_TEXTREL) return true;
            if (dyn->d_tag == DT_FLAGS && (dyn->d_un.d_val & DF_TEXTREL)) return true;
        }
    }
    return false;
}

void Release(TRelease& r, uintptr_t begin, uintptr_t end)
{
    if (end > begin && ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0)
        r.released += end - begin;
}

// The part of [begin, end) that lies in resident mappings.
void ReleaseResidentPart(TRelease& r, uintptr_t begin, uintptr_t end)
{
    if (r.resident.empty()) return Release(r, begin, end);
    auto it = std::upper_bound(r.resident.begin(), r.resident.end(), begin,
                               [](uintptr_t at, const TRange& m) { return at < m.end; });
    for (; it != r.resident.end() && it->begin < end; ++it)
        Release(r, std::max(begin, it->begin), std::min(end, it->end));
}

int ReleaseObject(dl_phdr_info* info, size_t, void* data)
{
    auto& r = *static_cast<TRelease*>(data);
    // The vDSO is the kernel's, not a file's.
    if (info->dlpi_name && info->dlpi_name[0] != '\0' && info->dlpi_name[0] != '/') return 0;
    if (HasTextRelocations(*info)) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || ph.p_filesz == 0) continue;
        // Whole pages inside the segment only: a page it shares with a writable neighbour is
        // mapped with that neighbour.
        const uintptr_t begin = (info->dlpi_addr + ph.p_vaddr + r.page - 1) & ~(r.page - 1);
        const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(r.page - 1);
        ReleaseResidentPart(r, begin, end);
    }
    return 0;
}

}  // namespace

size_t ReleaseReadOnlySegments()
{
    if (Traced()) return 0;
    TRelease r;
    r.resident = ResidentMappings();
    r.page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    ::dl_iterate_phdr(ReleaseObject, &r);
    return r.released;
}

}  // namespace sorvel
