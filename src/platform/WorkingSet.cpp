#include "platform/WorkingSet.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace sorvel {

namespace {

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

int ReleaseObject(dl_phdr_info* info, size_t, void* released)
{
    // The vDSO is the kernel's, not a file's.
    if (info->dlpi_name && info->dlpi_name[0] != '\0' && info->dlpi_name[0] != '/') return 0;
    if (HasTextRelocations(*info)) return 0;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || ph.p_filesz == 0) continue;
        // Whole pages inside the segment only: a page it shares with a writable neighbour is
        // mapped with that neighbour.
        const uintptr_t begin = (info->dlpi_addr + ph.p_vaddr + page - 1) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(page - 1);
        if (end <= begin) continue;
        if (::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0)
            *static_cast<size_t*>(released) += end - begin;
    }
    return 0;
}

// A debugger sets its breakpoints by writing into code pages; releasing them would drop those.
bool Traced()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
    return false;
}

}  // namespace

size_t ReleaseReadOnlySegments()
{
    if (Traced()) return 0;
    size_t released = 0;
    ::dl_iterate_phdr(ReleaseObject, &released);
    return released;
}

}  // namespace sorvel
