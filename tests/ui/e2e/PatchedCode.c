// A library that patches a page of its own code as it loads, as GL dispatch libraries patch their
// entry points: the page is made writable, changed, and made read-only again. Loaded where
// SORVEL_PATCHED_CODE names a file, it writes there where the patched bytes lie and where a code
// page lies that it leaves as loaded (both in hexadecimal).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// What the patch writes; the test looks for these bytes.
static const char kPatch[16] = "patched at load";

int sorvel_unpatched_entry(int x);
void sorvel_patched_entry(void);

// On a page of its own too: it runs while the patched page cannot be run.
__attribute__((constructor, aligned(4096), visibility("hidden"))) void PatchOwnCode(void)
{
    const char* note = getenv("SORVEL_PATCHED_CODE");
    if (!note) return;
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t at = (uintptr_t)&sorvel_patched_entry;
    void* start = (void*)(at & ~(page - 1));
    if (mprotect(start, page, PROT_READ | PROT_WRITE) != 0) return;
    memcpy((void*)at, kPatch, sizeof kPatch);
    if (mprotect(start, page, PROT_READ | PROT_EXEC) != 0) return;
    FILE* f = fopen(note, "w");
    if (!f) return;
    fprintf(f, "%lx %lx\n", (unsigned long)at, (unsigned long)(uintptr_t)&sorvel_unpatched_entry);
    fclose(f);
}

// Each on a page of its own, after the code above, which runs as the library loads. None of them
// is ever run: only their bytes matter. The trim leaves the last page of the code in memory (it
// may share the page with the next segment), so a third page follows the two.
__attribute__((aligned(4096), noinline, used)) int sorvel_unpatched_entry(int x)
{
    return x * 3 + 1;
}
__attribute__((aligned(4096), noinline, used)) void sorvel_patched_entry(void)
{
    __asm__ volatile("");
}
__attribute__((aligned(4096), noinline, used)) int sorvel_last_entry(int x)
{
    return x * 5 + 2;
}
