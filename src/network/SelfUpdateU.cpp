/*
 * Carries a program update from the stage folder into the install folder, with three processes
 * taking turns. The running program starts the staged copy; that copy reads the copy lists,
 * installs them as one set and reports through its exit code and, on failure, a note in the stage.
 * The running program then starts the installed program and either confirms the set or rolls it
 * back. The hand-over moves on through process-end callbacks and one deadline, with the current
 * step kept in state_. Both sides must derive the same journal name from the stage folder, since
 * the rollback has nothing else to go by.
 */
#include "network/SelfUpdateU.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "platform/SharedFile.h"

namespace sorvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdateSection = "Update";
constexpr const char* kStagedKey = "StagedProgram";
constexpr const char* kFailedKey = "FailedProgram";

// Throws when the file cannot be opened, so each caller has to catch. Binary mode keeps the bytes
// as they are, including a "\r" before a line end.
std::string ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("cannot read " + fileName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the staged copy left in a note; empty when there is none.
std::string ReadNote(const std::string& fileName)
{
    try {
        return ReadWholeFile(fileName);
    } catch (const std::exception&) {
        return {};
    }
}

// Takes the raw wait status, not an exit code: on Linux 256 gives "exit code 1", and 9 gives
// "signal " with the name of SIGKILL.
std::string DescribeEnd(int status)
{
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string StagedProgramFileName(const std::string& appPath)
{
    return appPath + "temp/bin/" + kProgramFileName;
}

std::string ProgramJournal(const std::string& appPath)
{
    // The journal lies beside the stage, not in it: for "/app/" it is "/app/temp/bin.jnl".
    // Removing the stage therefore leaves it in place.
    return JournalOfStage(appPath + "temp/bin/");
}

bool IsNewProgramReady(const std::string& appPath, const std::string& runningVersion)
{
    return CompareVersionStr(GetFileVersionStr(StagedProgramFileName(appPath)), runningVersion) > 0;
}

bool IsNewProgramReady()
{
    return IsNewProgramReady(AppPath, ProgramVersion());
}

void NoteStagedProgram(const std::string& userIni, const std::string& offer)
{
    IniFile(userIni).WriteString(kUpdateSection, kStagedKey, offer);
}

bool IsFailedProgram(const std::string& userIni, const std::string& offer)
{
    const std::string failed = IniFile(userIni).ReadString(kUpdateSection, kFailedKey, "");
    // The whole offer is compared, so a new MD5 with the same version is a new offer. Without the
    // empty test, an empty offer would match a settings file that records no failure.
    return !failed.empty() && failed == offer;
}

bool StartProgram(const std::string& file, const std::vector<std::string>& args)
{
    std::string error;
    if (StartDetachedProcess(file, args, {}, error)) return true;
    WriteLog("StartProgram: cannot start " + file + ": " + error, true);
    return false;
}

// Names are appended to both folders as they stand, so each folder must end in "/". Entries read
// before a refused line stay in folders and files; on false the caller has to drop them.
bool ReadCopyList(const std::string& sourceFolder, const std::string& destFolder,
                  const std::string& kind, std::vector<std::string>& folders,
                  std::vector<TInstallFile>& files)
{
    try {
        const std::string listFile = sourceFolder + kind + ".txt";
        std::error_code ec;
        if (!fs::exists(listFile, ec)) return true;
        // A bad line does not end the loop, so one pass logs every refused or absent entry of the
        // list.
        bool whole = true;
        for (std::string line : SplitString(ReadWholeFile(listFile), "\n")) {
            // Lines are split at "\n" alone. In a list with "\r\n" ends, "lib/" would arrive as
            // "lib/\r" and be taken for a file.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // Comes before both tests below: "..\x" is checked as "../x", and "skins\" becomes
            // "skins/" and counts as a folder.
            ReplaceChar(line, '\\', '/');
            if (!IsSafeRelativeName(line)) {
                WriteLog("UpgradeFiles: refused " + line, true);
                whole = false;
            } else if (line.back() == '/') {
                folders.push_back(destFolder + line);
            } else if (!fs::is_regular_file(sourceFolder + line, ec)) {
                WriteLog("UpgradeFiles: " + sourceFolder + line + " is missing", true);
                whole = false;
            } else {
                files.push_back({sourceFolder + line, destFolder + line});
            }
        }
        return whole;
    } catch (const std::exception& e) {
        LogE("UpgradeFiles", e);
        return false;
    }
}

namespace {

// The set the lists of kinds name; false when a list was refused.
bool ReadProgramLists(const std::string& sourceFolder, const std::string& destFolder,
                      const std::vector<std::string>& kinds, TInstallSet& set)
{
    for (const auto& kind : kinds)
        if (!ReadCopyList(sourceFolder, destFolder, kind, set.Folders, set.Files)) return false;
    return true;
}

// Installs the set of the lists, the program file last: until then the old program is whole
// where it was.
bool PlaceProgramFiles(TInstallSet set, const std::string& sourceFolder,
                       const std::string& destFolder, TInstallEnd end, const TInstallStep& onStep,
                       std::string* failure = nullptr)
{
    // Moves the program file behind the others and keeps their order: lib.so, Sorvel, readme
    // becomes lib.so, readme, Sorvel. The test compares plain strings, so destFolder must be the
    // very text the targets were built with.
    std::stable_partition(set.Files.begin(), set.Files.end(), [&](const TInstallFile& f) {
        return f.Target != destFolder + kProgramFileName;
    });
    set.Root = destFolder;
    // The true asks for copies instead of renames, so the stage the finishing copy runs from stays
    // whole during the install.
    return InstallFileSet(set, JournalOfStage(sourceFolder), true, end, onStep, failure);
}

bool InstallLists(const std::string& sourceFolder, const std::string& destFolder,
                  const std::vector<std::string>& kinds, TInstallEnd end,
                  const TInstallStep& onStep)
{
    TInstallSet set;
    // All lists are read before the first file is placed, so a refusal in the second list leaves
    // the install folder untouched.
    return ReadProgramLists(sourceFolder, destFolder, kinds, set) &&
           PlaceProgramFiles(std::move(set), sourceFolder, destFolder, end, onStep);
}

}  // namespace

bool ApplyCopyList(const std::string& sourceFolder, const std::string& destFolder,
                   const std::string& kind)
{
    return InstallLists(sourceFolder, destFolder, {kind}, TInstallEnd::Finish, {});
}

bool InstallProgramFiles(const std::string& sourceFolder, const std::string& destFolder,
                         TInstallEnd end, const TInstallStep& onStep)
{
    return InstallLists(sourceFolder, destFolder, {"dll", "bin"}, end, onStep);
}

std::string NotPlacedNote(const std::string& stageFolder)
{
    // For "/app/temp/bin/" this is "/app/temp/bin/.not-placed". It lies inside the stage and goes
    // with it, so it must be read before the stage is removed.
    return stageFolder + ".not-placed";
}

bool IsFinishUpdateCommandLine(const std::vector<std::string>& args)
{
    if (args.size() < 2) return false;
    const std::string& pid = args[0];
    // Ten digits are enough for the largest 32-bit id, 2147483647. "0" passes here too, and
    // FinishSelfUpdate then ends with kFinishRefused.
    return !pid.empty() && pid.size() <= 10 &&
           std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool FinishSelfUpdate(const std::vector<std::string>& args, const std::string& sourceFolder,
                      int* exitCode)
{
    if (!IsFinishUpdateCommandLine(args)) return false;
    // Set first, so the early returns below need no code of their own. From here on each return is
    // true: the process must end and not start as a normal program.
    if (exitCode) *exitCode = kFinishRefused;
    const int pid = StrToIntDef(args[0], 0);
    if (pid <= 0) return true;
    const std::string dest = AddBackslash(args[1]);
    std::error_code ec;
    if (!fs::is_directory(dest, ec)) return true;
    // Copying a folder over itself would start the program again and again.
    if (fs::equivalent(dest, sourceFolder, ec)) return true;
    const std::string program = dest + kProgramFileName;
    // This copy's own folder goes after the install: what it has to say goes to the program's log.
    ProcessLog().SetProgramFile(program);
    // The old program waits for this copy (its child) and decides; one that has gone since was
    // followed by another parent.
    const bool decided = ::getppid() == static_cast<pid_t>(pid);
    TInstallSet set;
    if (!ReadProgramLists(sourceFolder, dest, {"dll", "bin"}, set)) {
        WriteLog("FinishSelfUpdate: the copy lists were refused; nothing installed", true);
        return true;
    }
    std::string failure;
    if (!PlaceProgramFiles(std::move(set), sourceFolder, dest,
                           decided ? TInstallEnd::Trial : TInstallEnd::Finish, {}, &failure)) {
        WriteLog("FinishSelfUpdate: the program files were not put in place", true);
        std::string error;
        // Written before this process ends, because the parent reads it as soon as it sees the
        // exit code. Without a note the parent shows "see the log" as the cause.
        WriteFileAtomic(NotPlacedNote(sourceFolder), failure, error);
        if (exitCode) *exitCode = kFinishNotPlaced;
        return true;
    }
    if (exitCode) *exitCode = kFinishInstalled;
    // With a waiting parent the start is left to it, since it must own the new process to watch it
    // and, if need be, kill it.
    if (!decided) StartProgram(program, {});
    return true;
}

// --- The running program's side

TProgramHandOver::TProgramHandOver(IHandOverWindow& window, IChildProcesses& processes,
                                   std::string appPath, int timeoutMs)
    : window_(window), processes_(processes), appPath_(std::move(appPath)), timeoutMs_(timeoutMs)
{
}

// Returns true once the staged copy has been started, not when the update is done; the callbacks
// carry on from there.
bool TProgramHandOver::Install(bool mandatory)
{
    if (Busy()) return false;
    // The user was told once in this run why the files could not be placed; only a hand-over
    // the user agrees to tries again before the next start.
    if (mandatory && notPlaced_) {
        WriteLog("InstallProgramUpdate: the update waits for the next start", false);
        return false;
    }
    const std::string staged = StagedProgramFileName(appPath_);
    const std::string version = GetFileVersionStr(staged);
    if (mandatory)
        ShowInfo(UIFormat(51, {version}), window_.Owner());
    else if (!AskYesNo(UIFormat(140, {version}), window_.Owner()))
        return false;
    // A copy staged from an archive without Unix modes must still start.
    MakeExecutable(staged);
    // A failed save is logged and does not hold up the update.
    try {
        window_.SaveState();
    } catch (const std::exception& e) {
        LogE("InstallProgramUpdate", e);
    }
    // A note from an earlier try would otherwise be shown as the cause of this one.
    std::string error;
    ::unlink(NotPlacedNote(Stage()).c_str());
    // The id must be this process's own: the copy compares it with its parent's id to learn
    // whether someone waits for its result.
    child_ = processes_.Start(
        staged, {std::to_string(getpid()), AddBackslash(appPath_)}, {},
        [this](int status) { FinishingCopyEnded(status); }, error);
    if (!child_) {
        Fail("StartProgram: cannot start " + staged + ": " + error);
        return false;
    }
    state_ = State::Finishing;
    // Set once for both children and not renewed: of 20000 ms, a staged copy that takes 6000
    // leaves the new program 14000.
    processes_.SetDeadline(timeoutMs_, [this] { TimeIsUp(); });
    return true;
}

void TProgramHandOver::FinishingCopyEnded(int status)
{
    // Once the time is up the status no longer counts: even a copy that just ended with
    // kFinishInstalled is rolled back.
    if (state_ == State::Aborting) return Fail("the staged program did not finish in time");
    if (state_ != State::Finishing) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kFinishNotPlaced) {
        // Read before NotPlaced, whose call of Abandon removes the stage and the note in it.
        const std::string cause = Trim(ReadNote(NotPlacedNote(Stage())));
        return NotPlaced(cause.empty() ? "see the log" : cause);
    }
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kFinishInstalled)
        return Fail("the staged program ended with " + DescribeEnd(status));
    std::string error;
    // child_ now names the new program, so TimeIsUp kills the right process and NewProgramRuns can
    // match the id. The new files are already in place on trial, and a failed start has to roll
    // them back.
    child_ = processes_.Start(
        appPath_ + kProgramFileName, {},
        {std::string(kHandOverVariable) + "=" + std::to_string(getpid())},
        [this](int status) { NewProgramEnded(status); }, error);
    if (!child_) return Fail("the new program cannot be started: " + error);
    state_ = State::Starting;
}

// In any other state the end is ignored: after NewProgramRuns the update is confirmed and there is
// nothing left to put back.
void TProgramHandOver::NewProgramEnded(int status)
{
    if (state_ == State::Aborting) return Fail("the new program did not say in time that it runs");
    if (state_ == State::Starting)
        Fail("the new program ended with " + DescribeEnd(status) + " before it ran");
}

void TProgramHandOver::TimeIsUp()
{
    if (state_ != State::Finishing && state_ != State::Starting) return;
    // Its files are put back only once it has ended.
    state_ = State::Aborting;
    // The rest happens in the end callback of this child, which finds Aborting and calls Fail.
    processes_.Kill(child_);
}

void TProgramHandOver::NewProgramRuns(int pid)
{
    // A report from another process is ignored, and so is one that comes after the deadline: by
    // then the child is being killed and the rollback is settled.
    if (state_ != State::Starting || pid != child_) return;
    processes_.CancelDeadline();
    state_ = State::Idle;
    WriteLog("InstallProgramUpdate: the new program runs; this one ends", false);
    // The point of no return: the kept old files and the journal go, so this must follow the check
    // of state and id.
    ConfirmInstall(ProgramJournal(appPath_), appPath_);
    RemoveStage(Stage());
    try {
        window_.CloseDown();
    } catch (const std::exception& e) {
        LogE("InstallProgramUpdate", e);
    }
    // Outside the try, so an error in CloseDown does not leave this program running beside the new
    // one.
    window_.Terminate();
}

std::string TProgramHandOver::Stage() const
{
    return appPath_ + "temp/bin/";
}

void TProgramHandOver::Abandon(const std::string& why, bool programFailed)
{
    processes_.CancelDeadline();
    state_ = State::Idle;
    child_ = 0;
    WriteLog("InstallProgramUpdate: " + why + "; this program goes on", true);
    // Does nothing when there is no journal, as when the staged copy could not be started. The old
    // files lie beside their targets, so the stage is not needed for this.
    RollBackInstall(ProgramJournal(appPath_), appPath_);
    IniFile user(appPath_ + "User.ini");
    // A program that does not run is neither offered nor staged again while the site offers it.
    if (const std::string offer = user.ReadString(kUpdateSection, kStagedKey, "");
        programFailed && !offer.empty())
        user.WriteString(kUpdateSection, kFailedKey, offer);
    // Staged afresh by the next check.
    user.DeleteKey(kUpdateSection, "bin");
    user.DeleteKey(kUpdateSection, "dll");
    RemoveStage(Stage());
}

void TProgramHandOver::Fail(const std::string& why)
{
    // The files are back and Busy() is false again before the user sees the message.
    Abandon(why, true);
    ShowInfo(UIStr[54], window_.Owner());
}

void TProgramHandOver::NotPlaced(const std::string& cause)
{
    Abandon("the program files were not put in place: " + cause, false);
    // Set before the message, so a mandatory Install that comes while it is shown is already
    // turned away. It is kept in memory only, and the next start tries again.
    notPlaced_ = true;
    const char* const english =
        "The new version could not be put in place: %s. Sorvel goes on as it was and tries again "
        "at its next start.";
    ShowInfo(FormatUI(WindowText("frmMain", "msgUpdateNotPlaced", english), {cause}, english),
             window_.Owner());
}

}  // namespace sorvel
