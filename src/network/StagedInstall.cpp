#include "network/StagedInstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/Funs.h"
#include "foundation/LogU.h"
#include "platform/PascalStr.h"
#include "platform/SharedFile.h"
#include "zip/ZipLib.h"

namespace sorvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNewSuffix = ".sorvel-new";
constexpr const char* kPlacing = "place";
constexpr const char* kComplete = "commit";

void SyncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void SyncFolder(const std::string& folder)
{
    SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

std::string FolderOf(const std::string& name)
{
    return fs::path(name).parent_path().string();
}

// The journal: its state, then one target per line. Written whole, synced, with its folder.
bool WriteJournal(const std::string& journal, const char* state,
                  const std::vector<std::string>& targets)
{
    std::string text = std::string(state) + "\n";
    for (const auto& t : targets) text += t + "\n";
    std::string error;
    if (!WriteFileAtomic(journal, text, error)) {
        WriteLog("Install: cannot write " + journal + ": " + error, true);
        return false;
    }
    SyncFolder(FolderOf(journal));
    return true;
}

bool ReadJournal(const std::string& journal, std::string& state, std::vector<std::string>& targets)
{
    std::ifstream in(journal, std::ios::binary);
    if (!in || !std::getline(in, state)) return false;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) targets.push_back(line);
    return true;
}

// Renames every placed file over its target; a target missing its new file was done before.
void RenameOver(const std::vector<std::string>& targets, const TInstallStep& onStep)
{
    std::vector<std::string> folders;
    for (const auto& target : targets) {
        const std::string placed = target + kNewSuffix;
        if (::rename(placed.c_str(), target.c_str()) != 0 && errno != ENOENT)
            WriteLog("Install: cannot replace " + target + ": " + std::strerror(errno), true);
        folders.push_back(FolderOf(target));
        if (onStep) onStep();
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& f : folders) SyncFolder(f);
}

void RemovePlaced(const std::vector<std::string>& targets)
{
    for (const auto& target : targets) ::unlink((target + kNewSuffix).c_str());
}

// Puts a staged file beside its target: a rename on the same file system, a copy otherwise.
bool Place(const std::string& staged, const std::string& placed)
{
    std::error_code ec;
    fs::create_directories(FolderOf(placed), ec);
    ::unlink(placed.c_str());
    if (::rename(staged.c_str(), placed.c_str()) != 0) {
        if (errno != EXDEV) return false;
        fs::copy_file(staged, placed, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    SyncPath(placed, O_RDONLY);
    return true;
}

// What the ZIP reader writes while an entry is unpacked: "." name ".part" digits "-" digits.
bool IsPartialEntry(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.') return false;
    const auto part = name.rfind(".part");
    if (part == std::string::npos || part == 0) return false;
    const std::string tail = name.substr(part + 5);
    const auto dash = tail.find('-');
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    return dash != std::string::npos && digits(tail.substr(0, dash)) &&
           digits(tail.substr(dash + 1));
}

void RemovePartials(const std::string& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && (IsPartialEntry(name) || EndsText(kNewSuffix, name))) {
            WriteLog("Install: removed the partial file " + it->path().string(), false);
            fs::remove(it->path(), ec);
        }
    }
}

}  // namespace

void RemoveStage(const std::string& stageDir)
{
    DeleteFolderTree(stageDir);
    ::rmdir(DropTrailingSlash(stageDir).c_str());
}

bool StageArchive(const TUnzipRoutines& unzip, const std::string& archive,
                  const std::string& stageDir, std::vector<std::string>* names)
{
    RemoveStage(stageDir);
    std::error_code ec;
    fs::create_directories(stageDir, ec);
    std::vector<std::string> list;
    const bool good =
        names ? unzip.UnzipFileList(archive, stageDir, list) : unzip.UnzipFile(archive, stageDir);
    if (!good) {
        WriteLog("Install: " + archive + " holds a damaged or unsafe entry; nothing installed",
                 true);
        RemoveStage(stageDir);
        return false;
    }
    // Whatever the archive says, what is installed stays replaceable by the next update.
    for (auto it = fs::recursive_directory_iterator(stageDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::perms add = it->is_directory(ec) ? fs::perms::owner_all
                                                   : fs::perms::owner_read | fs::perms::owner_write;
        fs::permissions(it->path(), add, fs::perm_options::add | fs::perm_options::nofollow, ec);
        ec.clear();
    }
    if (names) *names = std::move(list);
    return true;
}

bool InstallStagedSet(const std::string& stageDir, const std::string& destDir,
                      const std::string& journal, const TInstallStep& onStep)
{
    const fs::path stage(stageDir);
    std::vector<std::string> staged, targets;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(stage, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), stage, ec).generic_string();
        if (it->is_directory(ec))
            fs::create_directories(fs::path(destDir) / rel, ec);
        else if (it->is_regular_file(ec)) {
            staged.push_back(it->path().string());
            targets.push_back((fs::path(destDir) / rel).string());
        }
        ec.clear();
    }
    if (targets.empty()) return true;

    if (!WriteJournal(journal, kPlacing, targets)) return false;
    if (onStep) onStep();
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!Place(staged[i], targets[i] + kNewSuffix)) {
            WriteLog("Install: cannot place " + targets[i] + ": " + std::strerror(errno), true);
            RemovePlaced(targets);
            ::unlink(journal.c_str());
            return false;
        }
        if (onStep) onStep();
    }
    // From here the set is complete on disk: a crash only delays the renames to the next start.
    if (!WriteJournal(journal, kComplete, targets)) {
        RemovePlaced(targets);
        ::unlink(journal.c_str());
        return false;
    }
    if (onStep) onStep();
    RenameOver(targets, onStep);
    ::unlink(journal.c_str());
    SyncFolder(FolderOf(journal));
    if (onStep) onStep();
    return true;
}

std::string JournalOfStage(const std::string& stageDir)
{
    return DropTrailingSlash(stageDir) + ".jnl";
}

void RecoverInstalls(const std::string& appPath)
{
    try {
        const std::string temp = appPath + "temp";
        std::error_code ec;
        // Listed first: the loop removes entries of the folder it walks.
        std::vector<fs::directory_entry> entries;
        for (const auto& entry : fs::directory_iterator(temp, ec)) entries.push_back(entry);
        for (const auto& entry : entries) {
            const std::string name = entry.path().string();
            if (EndsText(".jnl", name) && entry.is_regular_file(ec)) {
                std::string state;
                std::vector<std::string> targets;
                if (ReadJournal(name, state, targets)) {
                    if (state == kComplete) {
                        WriteLog("Install: finishing the interrupted install of " + name, false);
                        RenameOver(targets, {});
                    } else {
                        WriteLog("Install: rolling back the interrupted install of " + name, false);
                        RemovePlaced(targets);
                    }
                }
                fs::remove(entry.path(), ec);
            } else if (EndsText(".stage", name) && entry.is_directory(ec)) {
                RemoveStage(name + "/");
            } else if ((EndsText(".part", name) || EndsText(".tmp", name)) &&
                       entry.is_regular_file(ec)) {
                fs::remove(entry.path(), ec);
            }
        }
        // Entries an older version unpacked straight into the data folders.
        RemovePartials(appPath + "Data");
    } catch (const std::exception& e) {
        LogE("RecoverInstalls", e);
    }
}

bool MakeExecutable(const std::string& fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    mode_t mode = st.st_mode & 07777;
    if (mode & S_IRUSR) mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return ::chmod(fileName.c_str(), mode | S_IXUSR) == 0;
}

}  // namespace sorvel
