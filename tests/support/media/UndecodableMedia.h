#pragma once
// Files named like MP3 audio from which no decoder makes a sound, each as a user may come by one:
// random bytes, an empty file, a tag alone, a frame header followed by noise, a frame cut short,
// and frames whose every header is sound but whose contents no decoder reads. The player opens
// that last one, reports it playing for an instant and then fails.
#include <string>
#include <vector>

namespace sorvel::test {

// The files, written to folder (which ends with "/"); their full names, the unreadable frames
// last.
std::vector<std::string> WriteUndecodableMp3s(const std::string& folder);

}  // namespace sorvel::test
