/*
 * Turns a relative name into a path under a folder on a file system that may be case-sensitive.
 * ResolveName checks the name, splits it and walks down the disk part by part, trying the exact
 * spelling before scanning the folder. FindExisting adds a last look at whether the result is
 * there. Nothing is created or cached, so an answer holds only for the disk as it was during the
 * call.
 */
#include "platform/PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

bool Exists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The entries of folder whose names equal name ignoring case, sorted so the choice is stable.
std::vector<std::string> MatchesIgnoringCase(const std::string& folder, const std::string& name)
{
    std::vector<std::string> found;
    // An empty folder means the current directory, in line with Join, which then returns the bare
    // part.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir))
        if (SameText(e->d_name, name)) found.emplace_back(e->d_name);
    ::closedir(dir);
    // readdir promises no order. Sorted by bytes, "README" comes before "Readme", and ResolveName
    // takes the first.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> NameParts(std::string_view name)
{
    std::vector<std::string> parts;
    // Dropping empty and "." parts makes "a//./b" equal to "a/b". A ".." part has already been
    // refused by IsSafeRelativeName.
    for (auto& p : SplitString(StringReplaceAll(name, "\\", "/"), "/"))
        if (!p.empty() && p != ".") parts.push_back(std::move(p));
    return parts;
}

std::string Join(const std::string& folder, const std::string& part)
{
    if (folder.empty()) return part;
    return folder.back() == '/' ? folder + part : folder + "/" + part;
}

}  // namespace

bool IsSafeRelativeName(std::string_view name)
{
    if (name.empty()) return false;
    // A line break would end a line of the lists and journals that keep names one a line.
    if (std::any_of(name.begin(), name.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive
    // Only a whole part counts: "a..b" passes, "a\..\b" does not.
    for (const auto& part : SplitString(StringReplaceAll(name, "\\", "/"), "/"))
        if (part == "..") return false;
    return true;
}

std::optional<std::string> ResolveName(std::string_view folder, std::string_view name)
{
    if (!IsSafeRelativeName(name)) return std::nullopt;
    std::string path = StringReplaceAll(folder, "\\", "/");
    bool searching = true;  // until a part is missing, the rest is appended as given
    for (const auto& part : NameParts(name)) {
        std::string next = Join(path, part);
        // For "Skins\Blue" under "/data" holding only an empty "skins", the first part becomes
        // "/data/skins"; "Blue" has no match, so the result is "/data/skins/Blue".
        if (searching && !Exists(next)) {
            const auto matches = MatchesIgnoringCase(path, part);
            if (matches.empty())
                searching = false;
            else
                next = Join(path, matches.front());
        }
        path = std::move(next);
    }
    const char last = name.back();
    // Splitting lost the closing separator. With it back, FindExisting accepts "x/" only when x is
    // a folder, since stat fails for a plain file named that way.
    if ((last == '/' || last == '\\') && !path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

std::optional<std::string> FindExisting(std::string_view folder, std::string_view name)
{
    auto path = ResolveName(folder, name);
    if (!path || !Exists(*path)) return std::nullopt;
    return path;
}

}  // namespace sorvel
