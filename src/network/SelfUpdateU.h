#pragma once
// The self-update hand-over. A running program cannot replace its own files, so the program-files
// job stages them in temp/bin/ with one list per archive (dll.txt, bin.txt). The running program
// then closes down and starts the staged copy with its process id and the install folder; that
// copy, in finish-update mode, ends the old process, copies the listed files over the installed
// ones, starts the installed program again and ends without any window.
#include <string>
#include <vector>

class QWidget;

namespace sorvel {

// The program file's name, in the install folder and in temp/bin/.
inline constexpr const char* kProgramFileName = "Sorvel";

std::string StagedProgramFileName(const std::string& appPath);
// True when the staged program's file version is higher than the running program's (a missing
// file or one without a version counts as 0.0.0.0).
bool IsNewProgramReady(const std::string& appPath, const std::string& runningProgram);
bool IsNewProgramReady();  // AppPath and the running executable

// The main window's part in the hand-over.
class IHandOverWindow {
public:
    virtual ~IHandOverWindow() = default;
    // The owner of the message box.
    virtual QWidget* Owner() { return nullptr; }
    // Stops timers and recording and saves settings, the play list and the tree.
    virtual void CloseDown() = 0;
    // Asks the application to end.
    virtual void Terminate() = 0;
};

// Without a window: nothing to close and nothing to end.
class NullHandOverWindow final : public IHandOverWindow {
public:
    void CloseDown() override {}
    void Terminate() override {}
};

// Starts file with args as a process of its own (its own session, no descriptor of ours
// inherited) and does not wait for it; false when it could not be started.
bool StartProgram(const std::string& file, const std::vector<std::string>& args);

// Tells (mandatory) or asks, through the program's message boxes; then closes the window down,
// starts the staged program with this process's id and appPath, and asks the application to end
// once it has started. A staged program that cannot start is reported and removed, and this one
// keeps running. False when the user declined or the staged program could not be started.
bool InstallProgramUpdate(bool mandatory, IHandOverWindow& window, const std::string& appPath);

// Applies sourceFolder + kind + ".txt": each line names an entry relative to both folders; a name
// ending in "/" is a folder to create, any other a file to copy over the installed one (beside it
// first, then renamed, keeping the staged file's permissions). Absolute names and ".." parts are
// refused. True when every line was applied; the list itself is left as it is.
bool ApplyCopyList(const std::string& sourceFolder, const std::string& destFolder,
                   const std::string& kind);

// The staged copy's command line: the old process's id (a number, so arguments meant for Qt never
// end a normal start) and the install folder.
bool IsFinishUpdateCommandLine(const std::vector<std::string>& args);

// Handles the finish-update mode; true when the process is to end now. sourceFolder is the folder
// of the running (staged) program.
bool FinishSelfUpdate(const std::vector<std::string>& args, const std::string& sourceFolder);

}  // namespace sorvel
