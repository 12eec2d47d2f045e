#pragma once
// The process's working set, as the system can take it back while the program runs.
#include <cstddef>

namespace sorvel {

// Unmaps the resident pages of the program's and its libraries' read-only segments (code and
// constant data): they stay in the system's file cache, and the next use maps them again without
// reading the disk. A mapping that holds a page written since it was mapped (code a library or
// the loader patched) is left whole, as releasing that page would bring the file's bytes back.
// A segment of a library loaded or unloaded meanwhile is never touched (the loader's list is
// held throughout). Nothing is released while a debugger is attached, or when the process's
// mappings cannot be read. Returns the bytes of address space released.
std::size_t ReleaseReadOnlySegments();

}  // namespace sorvel
