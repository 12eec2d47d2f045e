// A library that patches its own code as GL dispatch libraries and tracing tools do: the range it
// patches is made writable, changed, and made read-only again. Loaded where SORVEL_PATCHED_CODE
// names a file:
// - as it loads, it patches one page, made writable together with the page before it (the range
//   of what it patches), and leaves a third page as loaded;
// - with SORVEL_PATCHING_THREADS=n, n threads then patch pages of a block of its code over and
//   over, each its own, each checking that its patch is still there before it takes it out.
// It writes to that file, in hexadecimal, where the patched bytes lie, the page before them, the
// page it leaves as loaded, and where its threads count their patches and those found undone.
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

// What the patch writes; the test looks for these bytes.
static const char kPatch[16] = "patched at load";

int sorvel_unpatched_entry(int x);
int sorvel_before_patched_entry(int x);
void sorvel_patched_entry(void);
// The block the threads patch: 2 pages each, the first patched, the second made writable with it.
__attribute__((visibility("hidden"))) extern const unsigned char sorvel_patched_block[];
enum { kMaxThreads = 8, kBlockPages = 2 * kMaxThreads };

static uint64_t patches;  // made by the threads
static uint64_t undone;   // found undone when checked

static uintptr_t PageSize(void)
{
    return (uintptr_t)sysconf(_SC_PAGESIZE);
}

// Writes n bytes at `at`, with the pages [from, to) made writable meanwhile.
static int Patch(uintptr_t from, uintptr_t to, void* at, const void* bytes, size_t n)
{
    if (mprotect((void*)from, to - from, PROT_READ | PROT_WRITE) != 0) return 0;
    memcpy(at, bytes, n);
    return mprotect((void*)from, to - from, PROT_READ | PROT_EXEC) == 0;
}

// Patches its own page, checks a moment later that the patch is still there, and takes the
// patch out again, as a tracing tool does with a probe: going back to the file's bytes by dropping
// its copy of the page. Each patch is thus a page's first write since it was mapped.
static void* PatchOver(void* arg)
{
    const uintptr_t page = PageSize();
    const uintptr_t from = (uintptr_t)sorvel_patched_block + (uintptr_t)arg * 2 * page;
    volatile const uint64_t* word = (volatile const uint64_t*)from;
    volatile const unsigned char* second = (volatile const unsigned char*)(from + page);
    const struct timespec pause = {0, 1000000};
    for (uint64_t n = 1;; ++n) {
        // Read as code around a patch site is read, so the second page is in memory too.
        (void)*second;
        const uint64_t patch = ((uint64_t)arg << 48) | n;
        if (!Patch(from, from + 2 * page, (void*)from, &patch, sizeof patch)) break;
        __atomic_fetch_add(&patches, 1, __ATOMIC_RELAXED);
        nanosleep(&pause, NULL);
        if (*word != patch) __atomic_fetch_add(&undone, 1, __ATOMIC_RELAXED);
        madvise((void*)from, page, MADV_DONTNEED);
        nanosleep(&pause, NULL);
    }
    return NULL;
}

// On a page of its own too: it runs while the patched page cannot be run.
__attribute__((constructor, aligned(4096), visibility("hidden"))) void PatchOwnCode(void)
{
    const char* note = getenv("SORVEL_PATCHED_CODE");
    if (!note) return;
    const uintptr_t page = PageSize();
    const uintptr_t at = (uintptr_t)&sorvel_patched_entry;
    const uintptr_t before = (uintptr_t)&sorvel_before_patched_entry;
    if (before != at - page || !Patch(before, at + page, (void*)at, kPatch, sizeof kPatch)) return;
    const char* threads = getenv("SORVEL_PATCHING_THREADS");
    for (long t = 0, n = threads ? atol(threads) : 0; t < n && t < kMaxThreads; ++t) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, PatchOver, (void*)t) != 0) return;
        pthread_detach(thread);
    }
    FILE* f = fopen(note, "w");
    if (!f) return;
    fprintf(f, "%lx %lx %lx %lx %lx\n", (unsigned long)at, (unsigned long)before,
            (unsigned long)(uintptr_t)&sorvel_unpatched_entry, (unsigned long)(uintptr_t)&patches,
            (unsigned long)(uintptr_t)&undone);
    fclose(f);
}

// Each on a page of its own, in a section of their own, apart from the code above, which runs.
// None of them is ever run: only their bytes matter. The trim leaves the last page of the code in
// memory (it may share the page with the next segment), so a last page follows the others.
#define NEVER_RUN __attribute__((section(".text.sorvel_never_run"), aligned(4096), noinline, used))
NEVER_RUN int sorvel_unpatched_entry(int x)
{
    return x * 3 + 1;
}
NEVER_RUN int sorvel_before_patched_entry(int x)
{
    return x * 7 + 4;
}
NEVER_RUN void sorvel_patched_entry(void)
{
    __asm__ volatile("");
}
__asm__(
    ".pushsection .text.sorvel_never_run, \"ax\", @progbits\n"
    ".balign 4096\n"
    ".hidden sorvel_patched_block\n"
    "sorvel_patched_block:\n"
    ".fill 16 * 4096, 1, 0xcc\n"  // kBlockPages
    ".popsection\n");
NEVER_RUN int sorvel_last_entry(int x)
{
    return x * 5 + 2;
}
