#pragma once
// The process's working set, as the system can take it back while the program runs.
#include <cstddef>

namespace sorvel {

// Hands the resident pages of the program's and its libraries' read-only segments (code and
// constant data) to the system's reclaim: pages of the file leave memory and are read again at
// their next use; a page the process wrote since it was mapped (code a library or the loader
// patched) goes to swap or stays, and keeps its bytes either way, whenever it was written. A
// segment of a library loaded or unloaded meanwhile is never touched (the loader's list is held
// throughout). Where the system has no such reclaim on request (Linux before 5.4), nothing is
// released. Returns the bytes of address space handed over.
std::size_t ReleaseReadOnlySegments();

}  // namespace sorvel
