#include "network/SelfUpdateU.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "network/StagedInstall.h"
#include "platform/Exception.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"

extern char** environ;

namespace sorvel {

namespace fs = std::filesystem;

namespace {

std::string ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("cannot read " + fileName);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies beside the target and renames over it, so a reader (or the loader starting the program)
// sees the old file or the new one, never half of one; copy_file keeps the permissions.
bool CopyOver(const std::string& source, const std::string& dest)
{
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    fs::create_directories(fs::path(dest).parent_path(), ec);
    const std::string temp = dest + ".sorvel-new";
    // A read-only copy left by an earlier attempt cannot be written over.
    fs::remove(temp, ec);
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, dest, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// True when the process is gone or a zombie (it runs no more and holds no file).
bool ProcessEnded(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) return true;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

bool WaitForEnd(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ProcessEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ends the old program. Only a process whose executable is the installed program is touched: the
// id may by now belong to anything else, which is then left alone (the old program has ended).
// False when the old program is still running afterwards.
bool EndOldProcess(pid_t pid, const std::string& installedProgram)
{
    if (ProcessEnded(pid)) return true;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) return true;
    const fs::path installed = fs::weakly_canonical(installedProgram, ec);
    if (ec || exe != installed) return true;
    // It was asked to end as it handed over; give it a moment, then end it.
    if (WaitForEnd(pid, std::chrono::milliseconds(1000))) return true;
    kill(pid, SIGKILL);
    return WaitForEnd(pid, std::chrono::milliseconds(2000));
}

}  // namespace

std::string StagedProgramFileName(const std::string& appPath)
{
    return appPath + "temp/bin/" + kProgramFileName;
}

bool IsNewProgramReady(const std::string& appPath, const std::string& runningProgram)
{
    return CompareFileVersions(StagedProgramFileName(appPath), runningProgram) > 0;
}

bool IsNewProgramReady()
{
    return IsNewProgramReady(AppPath, ProgramFileName());
}

bool StartProgram(const std::string& file, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Neither the single-instance lock nor any socket of ours may live on in the new process.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int rc = posix_spawn(&child, file.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        WriteLog("StartProgram: cannot start " + file + ": " + std::strerror(rc), true);
        return false;
    }
    return true;
}

bool InstallProgramUpdate(bool mandatory, IHandOverWindow& window, const std::string& appPath)
{
    const std::string staged = StagedProgramFileName(appPath);
    const std::string version = GetFileVersionStr(staged);
    if (mandatory)
        ShowInfo(UIFormat(51, {version}), window.Owner());
    else if (!AskYesNo(UIFormat(140, {version}), window.Owner()))
        return false;
    // A copy staged from an archive without Unix modes must still start.
    MakeExecutable(staged);
    try {
        window.CloseDown();
    } catch (const std::exception& e) {
        LogE("InstallProgramUpdate", e);
    }
    if (!StartProgram(staged, {std::to_string(getpid()), AddBackslash(appPath)})) {
        // Ending now would leave no player at all, and a staged copy left in place would be
        // offered again at every start.
        std::error_code ec;
        fs::remove(staged, ec);
        ShowInfo(UIStr[54], window.Owner());
        return false;
    }
    window.Terminate();
    return true;
}

bool ApplyCopyList(const std::string& sourceFolder, const std::string& destFolder,
                   const std::string& kind)
{
    try {
        const std::string listFile = sourceFolder + kind + ".txt";
        std::error_code ec;
        if (!fs::exists(listFile, ec)) return true;
        int left = 0;
        for (std::string line : SplitString(ReadWholeFile(listFile), "\n")) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            ReplaceChar(line, '\\', '/');
            bool done = false;
            if (!IsSafeRelativeName(line)) {
                WriteLog("UpgradeFiles: refused " + line, true);
            } else if (line.back() == '/') {
                fs::create_directories(destFolder + line, ec);
                done = fs::is_directory(destFolder + line, ec);
            } else {
                done = CopyOver(sourceFolder + line, destFolder + line);
            }
            if (!done) ++left;
        }
        return left == 0;
    } catch (const std::exception& e) {
        LogE("UpgradeFiles", e);
        return false;
    }
}

bool IsFinishUpdateCommandLine(const std::vector<std::string>& args)
{
    if (args.size() < 2) return false;
    const std::string& pid = args[0];
    return !pid.empty() && pid.size() <= 10 &&
           std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool FinishSelfUpdate(const std::vector<std::string>& args, const std::string& sourceFolder)
{
    if (!IsFinishUpdateCommandLine(args)) return false;
    const int pid = StrToIntDef(args[0], 0);
    if (pid <= 0) return true;
    const std::string dest = AddBackslash(args[1]);
    std::error_code ec;
    if (!fs::is_directory(dest, ec)) return true;
    // Copying a folder over itself would start the program again and again.
    if (fs::equivalent(dest, sourceFolder, ec)) return true;
    if (!EndOldProcess(static_cast<pid_t>(pid), dest + kProgramFileName)) {
        WriteLog("FinishSelfUpdate: the old program " + args[0] + " did not end", true);
        return true;
    }
    if (ApplyCopyList(sourceFolder, dest, "dll") && ApplyCopyList(sourceFolder, dest, "bin"))
        StartProgram(dest + kProgramFileName, {});
    return true;
}

}  // namespace sorvel
