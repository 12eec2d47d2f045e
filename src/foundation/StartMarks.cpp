#include "foundation/StartMarks.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace sorvel {

namespace {

// The process's start on the boot clock, in milliseconds: field 22 of /proc/self/stat counts
// clock ticks since boot, so the first mark is known to a tick (10 ms), the later ones between
// each other to the microsecond.
double ProcessStartMs()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t end = text.rfind(')');  // the program name may hold spaces
    if (end == std::string::npos) return 0;
    std::string field;
    size_t at = end + 2;
    for (int n = 3; n <= 22 && at < text.size(); ++n) {
        const size_t space = text.find(' ', at);
        field = text.substr(at, space - at);
        at = space == std::string::npos ? text.size() : space + 1;
    }
    return std::atof(field.c_str()) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double BootClockMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

void StartMark(const char* what)
{
    static const bool enabled = std::getenv("SORVEL_START_MARKS") != nullptr;
    if (!enabled) return;
    static const double start = ProcessStartMs();
    std::fprintf(stderr, "sorvel start +%8.2f ms  %s\n", BootClockMs() - start, what);
}

}  // namespace sorvel
