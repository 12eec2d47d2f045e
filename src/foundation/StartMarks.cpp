/*
 * Prints start-up marks to stderr, timed on the monotonic clock so that setting the system time
 * cannot skew them.
 */
#include "foundation/StartMarks.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace sorvel {

namespace {

double MonotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

void StartMark(const char* what)
{
    // Read once, at the first call; changing the variable later has no effect.
    static const bool enabled = std::getenv("SORVEL_START_MARKS") != nullptr;
    if (!enabled) return;
    static const double first = MonotonicMs();
    std::fprintf(stderr, "sorvel start +%8.2f ms  %s\n", MonotonicMs() - first, what);
}

}  // namespace sorvel
