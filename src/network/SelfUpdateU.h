#pragma once
// The self-update hand-over. A running program cannot replace its own files, so the program-files
// job stages them in temp/bin/ with one list per archive (dll.txt, bin.txt). The running program
// saves its state and starts the staged copy with its process id and the install folder; that
// copy, in finish-update mode, puts the listed files in place as one set, keeping the old ones.
// The running program then starts the installed program, which says once its windows are up
// that it runs; only then does the running program close down and the old files go. A new
// program that cannot start, ends or stays silent is ended, the old files are put back, and the
// running program goes on as it was; that program is not offered again. A program folder that
// does not take the new files (a file that cannot be replaced, a folder in the way) leaves it as
// it was too, and the update comes again at the next start.
#include <functional>
#include <string>
#include <vector>

#include "network/StagedInstall.h"
#include "platform/ChildProcesses.h"

class QWidget;

namespace sorvel {

// The program file's name, in the install folder and in temp/bin/.
inline constexpr const char* kProgramFileName = "Sorvel";
// Set in the environment of the new program: the process id of the program it takes over from.
inline constexpr const char* kHandOverVariable = "SORVEL_HANDOVER";
// How long the new program has to say that it runs, from the start of the hand-over.
inline constexpr int kHandOverTimeoutMs = 20000;
// How the staged copy ends in finish-update mode: the files in place; nothing to do, or copy
// lists it refuses; or the program folder did not take the files (why: in NotPlacedNote).
inline constexpr int kFinishInstalled = 0;
inline constexpr int kFinishRefused = 1;
inline constexpr int kFinishNotPlaced = 2;

std::string StagedProgramFileName(const std::string& appPath);
// The journal of the program files' install.
std::string ProgramJournal(const std::string& appPath);
// Where the staged copy says why the program folder did not take the files of stageFolder.
std::string NotPlacedNote(const std::string& stageFolder);
// True when the staged program's file version is higher than runningVersion (a missing file or
// one without a version counts as 0.0.0.0).
bool IsNewProgramReady(const std::string& appPath, const std::string& runningVersion);
bool IsNewProgramReady();  // AppPath and the version that runs

// The program update the site offers, as the job stages it: "dllVer|dllMD5|binVer|binMD5". An
// offer whose hand-over failed is remembered in the settings and not staged again.
void NoteStagedProgram(const std::string& userIni, const std::string& offer);
bool IsFailedProgram(const std::string& userIni, const std::string& offer);

// Starts file with args as a process of its own and does not wait for it; false (logged) when
// it could not be started.
bool StartProgram(const std::string& file, const std::vector<std::string>& args);

// Reads sourceFolder + kind + ".txt": each line names an entry relative to both folders; a name
// ending in "/" (or "\") is a folder, any other a file. Absolute names, ".." parts and files
// missing from sourceFolder are refused (logged): false, and the set is not to be installed.
bool ReadCopyList(const std::string& sourceFolder, const std::string& destFolder,
                  const std::string& kind, std::vector<std::string>& folders,
                  std::vector<TInstallFile>& files);
// Applies one copy list as a set: its folders are made, then every file is copied over the
// installed one or none is. True when the list is missing or was applied whole; the list itself
// is left as it is.
bool ApplyCopyList(const std::string& sourceFolder, const std::string& destFolder,
                   const std::string& kind);
// Applies "dll" and "bin" of sourceFolder to destFolder as one set, the program file last, with
// the journal beside sourceFolder. On trial the old files are kept until the journal is
// confirmed or rolled back.
bool InstallProgramFiles(const std::string& sourceFolder, const std::string& destFolder,
                         TInstallEnd end, const TInstallStep& onStep = {});

// The staged copy's command line: the old process's id (a number, so arguments meant for Qt never
// end a normal start) and the install folder.
bool IsFinishUpdateCommandLine(const std::vector<std::string>& args);

// Handles the finish-update mode; true when the process is to end now, with exitCode (when
// given) one of kFinish... above. sourceFolder is the folder of the running (staged) program,
// which logs to the installed program's log. While the old program that started this copy
// waits, it decides: the files are installed on trial and it is left running. Without it the
// install finishes and the installed program is started.
bool FinishSelfUpdate(const std::vector<std::string>& args, const std::string& sourceFolder,
                      int* exitCode = nullptr);

// The main window's part in the hand-over.
class IHandOverWindow {
public:
    virtual ~IHandOverWindow() = default;
    // The owner of the message boxes.
    virtual QWidget* Owner() { return nullptr; }
    // Saves the settings, the play list and the tree, so the new program starts from them.
    virtual void SaveState() = 0;
    // Stops timers and recording and saves settings, the play list and the tree.
    virtual void CloseDown() = 0;
    // Asks the application to end.
    virtual void Terminate() = 0;
};

// The running program's side of the hand-over.
class TProgramHandOver {
public:
    TProgramHandOver(IHandOverWindow& window, IChildProcesses& processes, std::string appPath,
                     int timeoutMs = kHandOverTimeoutMs);

    // Tells (mandatory) or asks, then saves the program's state and starts the staged copy. False
    // when the user declined, a hand-over is under way, or it failed at once (then reported).
    // After the program folder did not take the files, a mandatory update waits for the next
    // start: the user was told once.
    bool Install(bool mandatory);
    // The new program says it runs: the old files go, and this program closes down and ends.
    void NewProgramRuns(int pid);
    bool Busy() const { return state_ != State::Idle; }

private:
    enum class State { Idle, Finishing, Starting, Aborting };
    void FinishingCopyEnded(int status);
    void NewProgramEnded(int status);
    void TimeIsUp();
    std::string Stage() const;
    // The old files are back and the staged ones gone; programFailed: the offer is never staged
    // again.
    void Abandon(const std::string& why, bool programFailed);
    // The new program is not to be: the user is told once.
    void Fail(const std::string& why);
    // The program folder did not take the new files (a file that cannot be replaced, a folder in
    // the way): the user is told why; the update comes again at the next start.
    void NotPlaced(const std::string& cause);

    IHandOverWindow& window_;
    IChildProcesses& processes_;
    const std::string appPath_;
    const int timeoutMs_;
    State state_ = State::Idle;
    int child_ = 0;  // the finishing copy, then the new program
    bool notPlaced_ = false;
};

}  // namespace sorvel
