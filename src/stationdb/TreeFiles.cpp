/*
 * Reads and writes line-structured text files and puts a set of them in place as one save. New
 * contents are staged in side files while journal_ collects the work to do; Commit sorts these
 * entries, writes them to a journal file and hands them to Apply, which renames and removes. After
 * an interruption RecoverTreeFiles feeds the same journal to the same Apply, so both depend on one
 * entry format and one set of names. Until it has run, the folder may hold a mix of old and new
 * files.
 */
#include "stationdb/TreeFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/Exception.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"

namespace sorvel {

std::vector<std::string> ReadTreeLines(const std::string& fileName, const std::string& codePage)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\"");
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The file buffer reports a failed read by throwing, not through the stream's state.
        throw EReadError("Cannot read file \"" + fileName + "\"");
    }
    const std::string text = DecodeText(bytes, codePage);

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // An empty line in the middle is kept, but a line end closing the file adds no extra line,
        // and an empty file gives no lines.
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return lines;
}

namespace {

// Recovery finds the leftovers of an earlier run by these names, so changing one strands a save
// interrupted under the old name.
constexpr const char* kJournalName = "treesave.jnl";
constexpr const char* kJournalEnd = "end";
constexpr std::string_view kStagedExt = ".tsave";
// The kinds of a journal line, in the order a save applies them.
constexpr char kGroup = 'G', kRootList = 'L', kRemove = 'R';

std::string TreeText(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Journal lines name files relative to the folder, so that a moved program folder still
// recovers its own files.
std::string Relative(const std::string& folder, const std::string& path)
{
    // With folder /d/, the path /d/g.txt becomes g.txt, while a path elsewhere stays whole. The
    // folder must end in a slash, or the rest would start with one and Absolute would take it for
    // a full path.
    return path.compare(0, folder.size(), folder) == 0 ? path.substr(folder.size()) : path;
}

std::string Absolute(const std::string& folder, const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : folder + name;
}

// Renames the staged files over their targets, then removes the files to go when every root
// list is in place. A staged file already gone was renamed by an earlier, interrupted run.
void Apply(const std::string& folder, const std::vector<std::string>& entries,
           std::vector<std::string>& failed)
{
    bool listsInPlace = true;
    for (const std::string& e : entries) {
        // The shortest usable entry is a kind, a space and one character of name. Removals wait
        // for the second loop.
        if (e.size() < 3 || e[0] == kRemove) continue;
        const std::string target = Absolute(folder, e.substr(2));
        const std::string staged = target + std::string(kStagedExt);
        if (::rename(staged.c_str(), target.c_str()) == 0 || errno == ENOENT) continue;
        failed.push_back("\"" + target + "\": " + std::strerror(errno));
        ::unlink(staged.c_str());
        if (e[0] == kRootList) listsInPlace = false;
    }
    if (!listsInPlace) return;
    for (const std::string& e : entries)
        if (e.size() >= 3 && e[0] == kRemove) ::unlink(Absolute(folder, e.substr(2)).c_str());
}

// Strictly longer, so a name that is nothing but the ending does not match.
bool EndsWith(std::string_view s, std::string_view end)
{
    return s.size() > end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

void WriteTreeLines(const std::string& fileName, const std::vector<std::string>& lines)
{
    const std::string bytes = TreeText(lines);
    std::string error;
    if (!WriteFileAtomic(fileName, bytes, error))
        throw EWriteError("Cannot write file \"" + fileName + "\": " + error);
}

bool TreeFileExists(const std::string& fileName)
{
    // Symbolic links are followed, so a link to a regular file counts, while a directory does not.
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TTreeFileSave::TTreeFileSave(std::string folder) : folder_(WithSlash(std::move(folder))) {}

void TTreeFileSave::Stage(const std::string& fileName, const std::vector<std::string>& lines,
                          char kind)
{
    std::string error;
    // A failure is kept for Commit to report, so the remaining files can still be staged. Without
    // a journal entry, Apply does not touch that target.
    if (WriteFileAtomic(fileName + std::string(kStagedExt), TreeText(lines), error))
        journal_.push_back(std::string(1, kind) + " " + Relative(folder_, fileName));
    else
        failed_.push_back("\"" + fileName + "\": " + error);
}

void TTreeFileSave::WriteGroup(const std::string& fileName, const std::vector<std::string>& lines)
{
    Stage(fileName, lines, kGroup);
}

void TTreeFileSave::WriteRootList(const std::string& fileName,
                                  const std::vector<std::string>& lines)
{
    Stage(fileName, lines, kRootList);
}

void TTreeFileSave::Remove(const std::string& fileName)
{
    journal_.push_back(std::string(1, kRemove) + " " + Relative(folder_, fileName));
}

void TTreeFileSave::Commit()
{
    // Calls may come in any order: L a, R b, G c becomes G c, L a, R b. Groups go first so that a
    // root list does not name a group file before it is in place. Entries of one kind keep their
    // call order.
    std::stable_sort(
        journal_.begin(), journal_.end(), [](const std::string& a, const std::string& b) {
            const auto rank = [](char k) { return k == kGroup ? 0 : k == kRootList ? 1 : 2; };
            return rank(a[0]) < rank(b[0]);
        });
    const bool writes = std::any_of(journal_.begin(), journal_.end(),
                                    [](const std::string& e) { return e[0] != kRemove; });
    if (writes) {
        std::string text;
        for (const auto& e : journal_) text += e + "\n";
        text += std::string(kJournalEnd) + "\n";
        std::string error;
        // Apply must wait for the journal, or a crash between two renames would leave a mix that
        // recovery could not finish.
        if (WriteFileAtomic(folder_ + kJournalName, text, error)) {
            Apply(folder_, journal_, failed_);
            ::unlink((folder_ + kJournalName).c_str());
        } else {
            // Not made: the old files stay as they are.
            failed_.push_back("\"" + folder_ + kJournalName + "\": " + error);
            for (const auto& e : journal_)
                if (e[0] != kRemove)
                    ::unlink((Absolute(folder_, e.substr(2)) + std::string(kStagedExt)).c_str());
        }
    }
    journal_.clear();
    if (failed_.empty()) return;
    std::string names;
    for (const auto& f : failed_) names += (names.empty() ? "" : ", ") + f;
    // Both lists are empty before the throw, so the object starts clean if it is used for another
    // save.
    failed_.clear();
    throw EWriteError("Cannot write file " + names);
}

void RecoverTreeFiles(const std::string& folder)
{
    const std::string dir = WithSlash(folder);
    std::ifstream in(dir + kJournalName, std::ios::binary);
    if (in) {
        std::vector<std::string> entries;
        for (std::string line; std::getline(in, line);) entries.push_back(line);
        in.close();
        // The journal is renamed into place whole; one without its end is not ours.
        if (!entries.empty() && entries.back() == kJournalEnd) {
            entries.pop_back();
            std::vector<std::string> failed;
            Apply(dir, entries, failed);
        }
        ::unlink((dir + kJournalName).c_str());
    }
    // Files staged by a save that never got its journal.
    DIR* d = ::opendir(dir.c_str());
    // This sweep must come after Apply, which needs the staged files for its renames. A folder
    // that cannot be opened is passed over without an error.
    if (!d) return;
    while (const dirent* e = ::readdir(d))
        if (EndsWith(e->d_name, kStagedExt)) ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
}

}  // namespace sorvel
