#pragma once
// Timing marks of the program's start, for profiling it: with SORVEL_START_MARKS set in the
// environment, each mark writes one line to stderr with the time since the first mark (main()
// makes it first; what comes before main, the loading of libraries, strace -tt or
// LD_DEBUG=statistics show); without it a mark costs one test of a flag.
namespace sorvel {

void StartMark(const char* what);

}  // namespace sorvel
