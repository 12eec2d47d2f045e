#include "platform/WorkingSet.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sorvel {

namespace {

struct TRelease {
    uintptr_t page = 0;
    size_t released = 0;
};

// The system's reclaim takes the pages: a page of the file goes, and comes back from the file at
// its next use; a page the process wrote (code a library or the loader patched, a debugger's
// breakpoint) goes to swap, or stays where there is none, and is never lost. Unlike a discard
// after a look at the pages, nothing can be written between the look and the release. The
// kernel leaves out pages other processes map as well, and, for a file the process could not
// write, all but the pages it wrote. Kernels before 5.4 refuse the advice: nothing is released.
void Release(TRelease& r, uintptr_t begin, uintptr_t end)
{
    if (end > begin && ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_PAGEOUT) == 0)
        r.released += end - begin;
}

int ReleaseObject(dl_phdr_info* info, size_t, void* data)
{
    auto& r = *static_cast<TRelease*>(data);
    // The vDSO is the kernel's, not a file's.
    if (info->dlpi_name && info->dlpi_name[0] != '\0' && info->dlpi_name[0] != '/') return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || ph.p_filesz == 0) continue;
        // Whole pages inside the segment only: a page it shares with a writable neighbour is
        // mapped with that neighbour.
        const uintptr_t begin = (info->dlpi_addr + ph.p_vaddr + r.page - 1) & ~(r.page - 1);
        const uintptr_t end = (info->dlpi_addr + ph.p_vaddr + ph.p_filesz) & ~(r.page - 1);
        Release(r, begin, end);
    }
    return 0;
}

}  // namespace

size_t ReleaseReadOnlySegments()
{
    TRelease r;
    r.page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    ::dl_iterate_phdr(ReleaseObject, &r);
    return r.released;
}

}  // namespace sorvel
