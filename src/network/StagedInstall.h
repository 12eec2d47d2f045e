#pragma once
// Installing a set of files whole or not at all. An update job first unpacks the archive into a
// stage folder of its own; only when every entry came out good is the set moved into place.
// The move survives a crash: a synced journal names the targets and the folders to make before
// anything is placed, the new files go beside their targets ("<name>.sorvel-new") and each old
// file gets a second name ("<name>.sorvel-old"), the journal is then marked complete, and only
// then is each new file renamed over its target. A failure at any step puts the old files back,
// last file first, and removes the folders the install made; the journal is marked as rolling
// back before the first file is put back. The next start finishes a complete journal and rolls
// an incomplete one back, and finishes a rollback it finds, so a folder never holds two
// generations of one set. No journal line names anything outside the folder the set installs
// into: such a target is refused, and a line that names one is ignored (logged).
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

// One file of a set: where its new content is, and the file it replaces (or creates).
struct TInstallFile {
    std::string Source;
    std::string Target;
};

// The files of a set, and the folders it brings besides those that hold its files. Root: the
// folder the set installs into; every target lies below it, and every folder the install makes
// is Root or lies below it.
struct TInstallSet {
    std::string Root;
    std::vector<std::string> Folders;
    std::vector<TInstallFile> Files;
};

enum class TInstallEnd {
    Finish,  // the old files go once the set is in place
    Trial,   // the old files are kept until ConfirmInstall or RollBackInstall decides
};

// Puts a set in place through journal: the missing folders are made (the journal names them),
// then the files. A target or folder outside set.Root, or one whose name holds a line break,
// refuses the whole set. copy: the sources are copied (and stay); otherwise they are moved. The
// targets are replaced in the order given, so the file whose replacement must come last goes last.
// False, with every target as it was and no folder the install made, when any step failed; the
// failure is logged, and said in failure when given.
bool InstallFileSet(const TInstallSet& set, const std::string& journal, bool copy, TInstallEnd end,
                    const TInstallStep& onStep = {}, std::string* failure = nullptr);
// A set installed on trial into root: keeps the new files, or puts the old ones back and removes
// the folders it made; either way the journal goes. Nothing to do without a journal.
// RollBackInstall is false when an old file could not be put back; onStep runs after each step.
void ConfirmInstall(const std::string& journal, const std::string& root);
bool RollBackInstall(const std::string& journal, const std::string& root,
                     const TInstallStep& onStep = {});

// Moves every file below stageDir to the same place below destDir (the set's root) as one set,
// using journal (a file name) as described above. False when the stage could not be listed whole or
// the set could not be put in place: destDir is then as it was.
bool InstallStagedSet(const std::string& stageDir, const std::string& destDir,
                      const std::string& journal, const TInstallStep& onStep = {});

// The journal of the stage folder: beside it, named after it.
std::string JournalOfStage(const std::string& stageDir);

// At start, before any table opens: finishes or rolls back the installs whose journals lie in
// appPath + "temp/" (nothing outside appPath is touched), and removes what an interrupted
// unpacking, download or update left behind (stage folders, partial downloads, partial entries in
// the data folders, archives that failed, the manual update's stage, a staged program that is not
// newer than runningProgram).
void RecoverInstalls(const std::string& appPath, const std::string& runningProgram = {});

// Adds execute permission wherever read permission is granted; false when the file is missing.
bool MakeExecutable(const std::string& fileName);

}  // namespace sorvel
