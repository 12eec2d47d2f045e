#pragma once
// File helpers for the table tests: the shared temporary folder and file reads and writes, and
// moving a file's last-write time as another program's edit would.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "support/TempDir.h"

namespace sorvel::test {

// Moves the file's last-write time by the given seconds, so its index stamp no longer matches
// even when the edit fell in the same clock tick as the table's last write.
inline void ShiftWriteTime(const std::string& name, int seconds)
{
    struct stat st {};
    ::stat(name.c_str(), &st);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ::utimensat(AT_FDCWD, name.c_str(), times, 0);
}

}  // namespace sorvel::test
