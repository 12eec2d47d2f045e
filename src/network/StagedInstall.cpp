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
#include "network/SelfUpdateU.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "platform/SharedFile.h"
#include "zip/ZipLib.h"

namespace sorvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNewSuffix = ".sorvel-new";
constexpr const char* kOldSuffix = ".sorvel-old";
// The journal's first line. A set installed to finish is rolled back until it is complete and
// finished forward after; a set on trial is rolled back until the renames are all done, then
// kept (the program that runs by then is the new one). Once a rollback has begun it is finished,
// whatever the install had reached.
constexpr const char* kPlacing = "place";
constexpr const char* kComplete = "commit";
constexpr const char* kTryPlacing = "try-place";
constexpr const char* kTryComplete = "try-commit";
constexpr const char* kOnTrial = "trial";
constexpr const char* kRollingBack = "rollback";
// Each later line: a target that existed (its old file is kept under a second name), a new one,
// or a folder the install made (removed again when the install is rolled back). No mark may be
// '/': an earlier version's journal names its targets bare, by their full names.
constexpr char kReplaced = '=';
constexpr char kAdded = '+';
constexpr char kMadeFolder = '^';

struct TJournalEntry {
    std::string target;
    bool replaced = true;
};

struct TJournal {
    std::vector<TJournalEntry> entries;
    std::vector<std::string> madeFolders;  // each after the folder that holds it
};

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

void SyncFoldersOf(const std::vector<TJournalEntry>& entries)
{
    std::vector<std::string> folders;
    for (const auto& e : entries) folders.push_back(FolderOf(e.target));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& f : folders) SyncFolder(f);
}

// The journal: its state, then one entry per line. Written whole, synced, with its folder; what
// went wrong when it could not be.
std::string WriteJournal(const std::string& journal, const char* state, const TJournal& j)
{
    std::string text = std::string(state) + "\n";
    for (const auto& f : j.madeFolders) text += kMadeFolder + f + "\n";
    for (const auto& e : j.entries) text += (e.replaced ? kReplaced : kAdded) + e.target + "\n";
    if (std::string error; !WriteFileAtomic(journal, text, error))
        return "cannot write " + journal + ": " + error;
    SyncFolder(FolderOf(journal));
    return {};
}

// True when name lies below root, part by part (or is root itself, when orRoot): no ".." part,
// no control character.
bool LiesBelow(const std::string& name, const std::string& root, bool orRoot)
{
    const fs::path rel = fs::path(name).lexically_relative(DropTrailingSlash(root));
    if (rel == ".") return orRoot;
    return !rel.empty() && IsSafeRelativeName(rel.generic_string());
}

// An older journal names its targets bare: each replaced a file, none kept the old one. A line
// that names anything outside root is not the install's and is ignored.
bool ReadJournal(const std::string& journal, const std::string& root, std::string& state,
                 TJournal& j)
{
    std::ifstream in(journal, std::ios::binary);
    if (!in || !std::getline(in, state)) return false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const bool folder = line[0] == kMadeFolder;
        const bool marked = folder || line[0] == kReplaced || line[0] == kAdded;
        const std::string name = marked ? line.substr(1) : line;
        if (!LiesBelow(name, root, folder)) {
            WriteLog(
                "Install: ignored the line \"" + line + "\" of " + journal + ": outside " + root,
                true);
        } else if (folder) {
            j.madeFolders.push_back(name);
        } else {
            j.entries.push_back({name, !marked || line[0] == kReplaced});
        }
    }
    return true;
}

void RemoveJournal(const std::string& journal)
{
    ::unlink(journal.c_str());
    SyncFolder(FolderOf(journal));
}

// Puts every old file back and removes every new one, the set's last file first (a program's set
// ends with the program file, so the old program is back before its companions go); a target
// whose new file was never renamed over it is left as it is. Then the folders the install made
// go, deepest first; one that holds something else by now stays. Each step can be done again,
// so a rollback cut short is finished by running it once more. False when an old file could not
// be put back.
bool RollBack(const TJournal& j, const TInstallStep& onStep = {})
{
    const auto& entries = j.entries;
    bool restored = true;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        ::unlink((e->target + kNewSuffix).c_str());
        if (!e->replaced) {
            ::unlink(e->target.c_str());
        } else {
            const std::string old = e->target + kOldSuffix;
            if (::rename(old.c_str(), e->target.c_str()) != 0 && errno != ENOENT) {
                WriteLog("Install: cannot put back " + e->target + ": " + std::strerror(errno),
                         true);
                restored = false;
            }
            // A target never replaced is the same file as its second name, which rename leaves.
            ::unlink(old.c_str());
        }
        if (onStep) onStep();
    }
    SyncFoldersOf(entries);
    for (auto f = j.madeFolders.rbegin(); f != j.madeFolders.rend(); ++f) {
        ::rmdir(f->c_str());
        if (onStep) onStep();
    }
    return restored;
}

// Rolls back what a live install (or one on trial) did. The journal says so first: a kill on the
// way leaves it for the next start to finish, which would otherwise keep a complete set or one on
// trial, mixed with the old files already put back.
bool RollBackJournaled(const std::string& journal, const TJournal& j, const TInstallStep& onStep)
{
    if (const std::string why = WriteJournal(journal, kRollingBack, j); !why.empty())
        WriteLog("Install: " + why + "; rolling back all the same", true);
    if (onStep) onStep();
    const bool restored = RollBack(j, onStep);
    RemoveJournal(journal);
    if (onStep) onStep();
    return restored;
}

void DropOldFiles(const std::vector<TJournalEntry>& entries)
{
    for (const auto& e : entries) ::unlink((e.target + kOldSuffix).c_str());
}

// Renames every placed file over its target, in order. live: a failure stops the run and says
// why; otherwise (finishing after a crash) a missing new file means that rename was done before.
std::string RenameOver(const std::vector<TJournalEntry>& entries, bool live,
                       const TInstallStep& onStep)
{
    for (const auto& e : entries) {
        const std::string placed = e.target + kNewSuffix;
        if (::rename(placed.c_str(), e.target.c_str()) != 0 && (live || errno != ENOENT)) {
            const std::string why = "cannot replace " + e.target + ": " + std::strerror(errno);
            if (live) return why;
            WriteLog("Install: " + why, true);
        }
        if (onStep) onStep();
    }
    SyncFoldersOf(entries);
    return {};
}

// Copies source beside its target with the source's permissions, synced.
bool CopyFileSynced(const std::string& source, const std::string& placed)
{
    std::error_code ec;
    if (!fs::copy_file(source, placed, fs::copy_options::overwrite_existing, ec)) return false;
    SyncPath(placed, O_RDONLY);
    return true;
}

// Puts a new file beside its target: a rename on the same file system (or a copy, when asked
// or across file systems); then gives the old file its second name.
bool Place(const TInstallFile& file, const TJournalEntry& entry, bool copy)
{
    std::error_code ec;
    fs::create_directories(FolderOf(entry.target), ec);
    const std::string placed = entry.target + kNewSuffix;
    ::unlink(placed.c_str());
    if (copy) {
        if (!CopyFileSynced(file.Source, placed)) return false;
    } else if (::rename(file.Source.c_str(), placed.c_str()) != 0) {
        if (errno != EXDEV || !CopyFileSynced(file.Source, placed)) return false;
    } else {
        SyncPath(placed, O_RDONLY);
    }
    if (!entry.replaced) return true;
    const std::string old = entry.target + kOldSuffix;
    ::unlink(old.c_str());
    return ::link(entry.target.c_str(), old.c_str()) == 0;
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

// Runs after every journal has been dealt with, so no kept old file is needed any more.
void RemovePartials(const std::string& folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) &&
            (IsPartialEntry(name) || EndsText(kNewSuffix, name) || EndsText(kOldSuffix, name))) {
            WriteLog("Install: removed the partial file " + it->path().string(), false);
            fs::remove(it->path(), ec);
        }
    }
}

// The archives the update jobs fetch into temp/: data_<language>.zip, the program's and the
// packs' <section>.zip, and a data package named by the MD5 of its address.
bool IsJobArchive(const std::string& name)
{
    if (!EndsText(".zip", name)) return false;
    const std::string stem = name.substr(0, name.size() - 4);
    static const char* const kSections[] = {"dll", "bin", "res", "sound", "flash"};
    if (StartsText("data_", stem)) return true;
    if (std::any_of(std::begin(kSections), std::end(kSections),
                    [&](const char* s) { return SameText(stem, s); }))
        return true;
    return stem.size() == 32 && std::all_of(stem.begin(), stem.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'A' && c <= 'F');
           });
}

// The folders the set needs that are missing, each after the folder that holds it; false (with
// why) when something other than a folder is in the way of one.
bool MissingFolders(const TInstallSet& set, std::vector<std::string>& missing, std::string& why)
{
    std::vector<std::string> needed;
    for (const auto& f : set.Folders) needed.push_back(DropTrailingSlash(f));
    for (const auto& f : set.Files) needed.push_back(FolderOf(f.Target));
    for (const auto& folder : needed) {
        for (fs::path p = fs::path(folder).lexically_normal(); !p.empty() && p != p.root_path();
             p = p.parent_path()) {
            std::error_code ec;
            const auto status = fs::status(p, ec);
            if (fs::is_directory(status)) break;
            if (fs::exists(status)) {
                why = p.string() + " is in the way (not a folder)";
                return false;
            }
            missing.push_back(p.string());
        }
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    return true;
}

// Makes the folders, in order; false (with why) at the first that cannot be made.
bool MakeFolders(const std::vector<std::string>& folders, std::string& why)
{
    for (const auto& f : folders)
        if (::mkdir(f.c_str(), 0777) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + f + ": " + std::strerror(errno);
            return false;
        }
    return true;
}

// Finishes or rolls back the install its journal describes (within root), then removes the
// journal.
void RecoverJournal(const std::string& journal, const std::string& root)
{
    std::string state;
    TJournal j;
    if (ReadJournal(journal, root, state, j)) {
        if (state == kComplete) {
            WriteLog("Install: finishing the interrupted install of " + journal, false);
            RenameOver(j.entries, false, {});
            DropOldFiles(j.entries);
        } else if (state == kOnTrial) {
            // Every file is new, and so is the program that runs now.
            WriteLog("Install: keeping the install on trial of " + journal, false);
            DropOldFiles(j.entries);
        } else {
            // Not yet complete, or a rollback cut short.
            WriteLog("Install: rolling back the interrupted install of " + journal, false);
            RollBack(j);
        }
    }
    RemoveJournal(journal);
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

bool InstallFileSet(const TInstallSet& set, const std::string& journal, bool copy, TInstallEnd end,
                    const TInstallStep& onStep, std::string* failure)
{
    const auto& files = set.Files;
    const bool trial = end == TInstallEnd::Trial;
    auto refuse = [&](const std::string& why) {
        WriteLog("Install: " + why + "; nothing installed", true);
        if (failure) *failure = why;
        return false;
    };
    TJournal j;
    for (const auto& f : files) {
        if (!LiesBelow(f.Target, set.Root, false))
            return refuse("the target " + f.Target + " lies outside " + set.Root);
        std::error_code ec;
        const auto status = fs::symlink_status(f.Target, ec);
        if (fs::exists(status) && !fs::is_regular_file(status))
            return refuse(f.Target + " is in the way (not a file)");
        j.entries.push_back({f.Target, fs::exists(status)});
    }
    if (std::string why; !MissingFolders(set, j.madeFolders, why)) return refuse(why);
    for (const auto& f : j.madeFolders)
        if (!LiesBelow(f, set.Root, true))
            return refuse("the folder " + f + " lies outside " + set.Root);
    if (j.entries.empty() && j.madeFolders.empty()) return true;
    auto fail = [&](const std::string& why) {
        WriteLog("Install: " + why + "; the old files are put back", true);
        if (failure) *failure = why;
        RollBackJournaled(journal, j, {});
        return false;
    };

    if (const std::string why = WriteJournal(journal, trial ? kTryPlacing : kPlacing, j);
        !why.empty())
        return refuse(why);
    if (onStep) onStep();
    if (std::string why; !MakeFolders(j.madeFolders, why)) return fail(why);
    for (size_t i = 0; i < files.size(); ++i) {
        if (!Place(files[i], j.entries[i], copy))
            return fail("cannot place " + j.entries[i].target + ": " + std::strerror(errno));
        if (onStep) onStep();
    }
    // From here the set is complete on disk: a crash only delays the renames to the next start.
    if (const std::string why = WriteJournal(journal, trial ? kTryComplete : kComplete, j);
        !why.empty())
        return fail(why);
    if (onStep) onStep();
    if (const std::string why = RenameOver(j.entries, true, onStep); !why.empty()) return fail(why);
    if (trial) {
        const std::string why = WriteJournal(journal, kOnTrial, j);
        return why.empty() || fail(why);
    }
    DropOldFiles(j.entries);
    RemoveJournal(journal);
    if (onStep) onStep();
    return true;
}

void ConfirmInstall(const std::string& journal, const std::string& root)
{
    std::string state;
    TJournal j;
    if (!ReadJournal(journal, root, state, j)) return;
    DropOldFiles(j.entries);
    RemoveJournal(journal);
}

bool RollBackInstall(const std::string& journal, const std::string& root,
                     const TInstallStep& onStep)
{
    std::string state;
    TJournal j;
    if (!ReadJournal(journal, root, state, j)) return true;
    return RollBackJournaled(journal, j, onStep);
}

bool InstallStagedSet(const std::string& stageDir, const std::string& destDir,
                      const std::string& journal, const TInstallStep& onStep)
{
    const fs::path stage(stageDir);
    TInstallSet set;
    set.Root = destDir;
    auto& files = set.Files;
    std::error_code listing;
    auto it = fs::recursive_directory_iterator(stage, listing);
    for (; !listing && it != fs::recursive_directory_iterator(); it.increment(listing)) {
        std::error_code ec;
        const std::string rel = fs::relative(it->path(), stage, ec).generic_string();
        if (it->is_directory(ec))
            set.Folders.push_back((fs::path(destDir) / rel).string());
        else if (it->is_regular_file(ec))
            files.push_back({it->path().string(), (fs::path(destDir) / rel).string()});
    }
    // A listing cut short would install part of the set as if it were all of it.
    if (listing) {
        WriteLog(
            "Install: cannot list " + stageDir + ": " + listing.message() + "; nothing installed",
            true);
        return false;
    }
    // One order on every system: a failure or a crash is met at the same file.
    std::sort(files.begin(), files.end(),
              [](const TInstallFile& a, const TInstallFile& b) { return a.Target < b.Target; });
    return InstallFileSet(set, journal, false, TInstallEnd::Finish, onStep);
}

std::string JournalOfStage(const std::string& stageDir)
{
    return DropTrailingSlash(stageDir) + ".jnl";
}

void RecoverInstalls(const std::string& appPath, const std::string& runningProgram)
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
                RecoverJournal(name, appPath);
            } else if (EndsText(".stage", name) && entry.is_directory(ec)) {
                RemoveStage(name + "/");
            } else if ((EndsText(".part", name) || EndsText(".tmp", name)) &&
                       entry.is_regular_file(ec)) {
                fs::remove(entry.path(), ec);
            } else if (IsJobArchive(entry.path().filename().string()) &&
                       entry.is_regular_file(ec)) {
                // An archive is reused within a run; at the next start it was installed or
                // failed, and is fetched again when offered again. The mark of one that failed to
                // unpack stays, so the same archive is never unpacked again.
                fs::remove(entry.path(), ec);
            }
        }
        // The manual update's stage, and a program copy that was installed or is no longer new.
        RemoveStage(temp + "/data/");
        if (!runningProgram.empty() && fs::exists(temp + "/bin", ec) &&
            CompareFileVersions(temp + "/bin/" + kProgramFileName, runningProgram) <= 0) {
            WriteLog("Install: removed the used program copy in " + temp + "/bin", false);
            RemoveStage(temp + "/bin/");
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
