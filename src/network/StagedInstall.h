#pragma once
// Installing an archive whole or not at all. An update job first unpacks the archive into a
// stage folder of its own; only when every entry came out good is the set moved into place.
// The move survives a crash: a synced journal names the targets before anything is placed, the
// new files go beside their targets ("<name>.sorvel-new"), the journal is then marked complete,
// and only then is each renamed over its target. The next start finishes a complete journal and
// rolls an incomplete one back, so a folder never holds two generations of one set.
#include <functional>
#include <string>
#include <vector>

#include "network/UnzipRoutines.h"

namespace sorvel {

// Unpacks archive into stageDir, emptied first. True only when every entry came out good; every
// staged file is then owner-writable, so a later update can always replace what is installed.
// names, when given, receives the entry names (folders end in "/"). A failed stage is removed.
bool StageArchive(const TUnzipRoutines& unzip, const std::string& archive,
                  const std::string& stageDir, std::vector<std::string>* names = nullptr);

// Removes the stage folder with everything in it.
void RemoveStage(const std::string& stageDir);

// Runs after each step of an install; a test ends the process there.
using TInstallStep = std::function<void()>;

// Moves every file below stageDir to the same place below destDir as one set, using journal
// (a file name) as described above. False when the set could not be put in place: destDir is
// then as it was, or is completed by the next start's RecoverInstalls.
bool InstallStagedSet(const std::string& stageDir, const std::string& destDir,
                      const std::string& journal, const TInstallStep& onStep = {});

// The journal of the stage folder: beside it, named after it.
std::string JournalOfStage(const std::string& stageDir);

// At start, before any table opens: finishes or rolls back the installs whose journals lie in
// appPath + "temp/", and removes what an interrupted unpacking or download left behind (stage
// folders, partial downloads, partial entries in the data folders).
void RecoverInstalls(const std::string& appPath);

// Adds execute permission wherever read permission is granted; false when the file is missing.
bool MakeExecutable(const std::string& fileName);

}  // namespace sorvel
