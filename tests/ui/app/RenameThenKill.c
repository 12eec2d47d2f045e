// Preloaded into a program, this ends it with SIGKILL right after it has renamed the file that
// SORVEL_KILL_AFTER_RENAMING names (a full name), as a power cut or kill -9 would end it at that
// moment. Every other rename goes through untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

int rename(const char* from, const char* to)
{
    static int (*next)(const char*, const char*);
    if (!next) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const int result = next(from, to);
    const char* watched = getenv("SORVEL_KILL_AFTER_RENAMING");
    if (result == 0 && watched && strcmp(from, watched) == 0) raise(SIGKILL);
    return result;
}
