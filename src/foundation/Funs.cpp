#include "foundation/Funs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/PascalStr.h"

namespace sorvel {

namespace fs = std::filesystem;

// --- Text

std::string GetToken(std::string& s, std::string_view delim)
{
    const int p = Pos(delim, s);
    if (p == 0) {
        std::string all = std::move(s);
        s.clear();
        return all;
    }
    std::string token = s.substr(0, p - 1);
    s.erase(0, p - 1 + delim.size());
    return token;
}

std::string GetField(std::string_view s, int index, char delim)
{
    if (index < 1) return {};
    size_t start = 0;
    for (int i = 1; i < index; ++i) {
        const size_t next = s.find(delim, start);
        if (next == std::string_view::npos) return {};
        start = next + 1;
    }
    const size_t end = s.find(delim, start);
    return std::string(s.substr(start, end == std::string_view::npos ? s.npos : end - start));
}

int LastCharPos(char c, std::string_view s)
{
    const size_t p = s.rfind(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string ReplaceAll(std::string_view s, std::string_view oldText, std::string_view newText)
{
    return StringReplaceAll(s, oldText, newText);
}

void ReplaceChar(std::string& s, char oldChar, char newChar)
{
    std::replace(s.begin(), s.end(), oldChar, newChar);
}

std::string AddBackslash(std::string_view s)
{
    if (s.empty() || s.back() == '/') return std::string(s);
    return std::string(s) + "/";
}

std::string StripInvalidFileChars(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (std::strchr("\"|*/:<>?\\", c) == nullptr || c == '\0') out += c;
    return out;
}

std::string ExtractFileTitle(std::string_view fileName)
{
    std::string name = ExtractFileName(fileName);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string UrlEscape(std::string_view s)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || std::strchr("*-.@_", c) != nullptr;
        if (keep && c != '\0') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string NormalizeSiteUrl(std::string_view url)
{
    std::string out(url);
    if (out.empty() || out.back() != '/') out += '/';
    if (LowerCase(out.substr(0, 4)) != "http") out = "http://" + out;
    return out;
}

void SplitHostPort(std::string_view s, std::string& host, std::string& port)
{
    const size_t colon = s.find(':');
    if (colon == std::string_view::npos) {
        host = std::string(s);
        port = "8080";
        return;
    }
    host = std::string(s.substr(0, colon));
    port = std::string(s.substr(colon + 1));
}

std::string HexToBytes(std::string_view hex)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

void SpeedMark(int seconds, std::string& mark)
{
    mark = seconds < 10 ? "4" : seconds < 30 ? "3" : "2";
}

// --- Time texts

namespace {

struct TimeParts {
    int days, hours, minutes, seconds;
};

TimeParts SplitSeconds(int total)
{
    return {total / 86400, total / 3600 % 24, total / 60 % 60, total % 60};
}

std::string Pad(int64_t value, int width, char fill)
{
    std::string text = IntToStr(value);
    const size_t w = static_cast<size_t>(std::clamp(width, 0, 20));
    if (text.size() < w) text.insert(0, w - text.size(), fill);
    return text;
}

}  // namespace

std::string PadIntWithZeros(int64_t value, int width)
{
    return Pad(value, width, '0');
}
std::string PadIntWithBlanks(int64_t value, int width)
{
    return Pad(value, width, ' ');
}

std::string SecondsToTimeStr(int seconds)
{
    if (seconds < 0) return {};
    const TimeParts t = SplitSeconds(seconds);
    auto two = [](int v) { return PadIntWithZeros(v, 2); };
    std::string text = two(t.hours) + ":" + two(t.minutes) + ":" + two(t.seconds);
    if (t.days > 0) text = two(t.days) + ":" + text;
    return text;
}

std::string SecondsToShortTimeStr(int seconds)
{
    if (seconds < 0) return {};
    if (seconds == 0) return "00:00:00";
    const TimeParts t = SplitSeconds(seconds);
    std::string text = IntToStr(t.seconds);
    if (seconds >= 60) text = IntToStr(t.minutes) + ":" + text;
    if (seconds >= 3600) text = IntToStr(t.hours) + ":" + text;
    if (seconds >= 86400) text = IntToStr(t.days) + ":" + text;
    return text;
}

std::string GetTimeStampStr()
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H.%M.%S", &local);
    return buf;
}

namespace {

// Reads 1 to maxDigits decimal digits at s[pos].
std::optional<int> ReadNumber(std::string_view s, size_t& pos, size_t maxDigits)
{
    size_t n = 0;
    int value = 0;
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    if (n == 0) return std::nullopt;
    return value;
}

bool Expect(std::string_view s, size_t& pos, std::string_view accepted)
{
    if (pos >= s.size() || accepted.find(s[pos]) == std::string_view::npos) return false;
    ++pos;
    return true;
}

}  // namespace

TDateTime StrToDateTimeOS(std::string_view s, TDateTime def)
{
    const std::string text = Trim(s);
    std::string_view t = text;
    size_t pos = 0;
    DateTimeParts p;
    auto year = ReadNumber(t, pos, 4);
    if (!year || !Expect(t, pos, "-/")) return def;
    auto month = ReadNumber(t, pos, 2);
    if (!month || !Expect(t, pos, "-/")) return def;
    auto day = ReadNumber(t, pos, 2);
    if (!day) return def;
    p.year = *year;
    p.month = *month;
    p.day = *day;
    if (pos < t.size()) {
        if (!Expect(t, pos, " ")) return def;
        while (pos < t.size() && t[pos] == ' ') ++pos;
        auto hour = ReadNumber(t, pos, 2);
        if (!hour || !Expect(t, pos, ":")) return def;
        auto minute = ReadNumber(t, pos, 2);
        if (!minute) return def;
        p.hour = *hour;
        p.minute = *minute;
        if (pos < t.size()) {
            if (!Expect(t, pos, ":")) return def;
            auto second = ReadNumber(t, pos, 2);
            if (!second) return def;
            p.second = *second;
        }
        if (pos != t.size()) return def;
    }
    TDateTime result = 0;
    return TryEncodeDateTime(p, result) ? result : def;
}

// --- Versions

void GetFixedFileInfo(const std::string& fileName, TVSFixedFileInfo& info)
{
    info = {};
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return;
    constexpr size_t kChunk = 1 << 20;
    constexpr size_t kBlock = sizeof(TVSFixedFileInfo);
    std::vector<char> buf(kChunk + kBlock);
    size_t carried = 0;  // bytes kept from the previous chunk, so a block may straddle chunks
    for (;;) {
        in.read(buf.data() + carried, static_cast<std::streamsize>(kChunk));
        const size_t have = carried + static_cast<size_t>(in.gcount());
        for (size_t i = 0; i + kBlock <= have; ++i) {
            uint32_t head[2];
            std::memcpy(head, buf.data() + i, sizeof head);
            // The signature alone also occurs as an operand in machine code; the structure
            // version after it tells a real block.
            if (head[0] == kFixedFileInfoSignature && head[1] == kFixedFileInfoStrucVersion) {
                std::memcpy(&info, buf.data() + i, kBlock);
                return;
            }
        }
        if (!in) return;
        carried = std::min(have, kBlock - 1);
        std::memmove(buf.data(), buf.data() + have - carried, carried);
    }
}

std::string GetFileVersionStr(const std::string& fileName)
{
    TVSFixedFileInfo info;
    GetFixedFileInfo(fileName, info);
    return VersionStr(info);
}

std::string VersionStr(const TVSFixedFileInfo& info)
{
    if (info.dwSignature == 0) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", info.dwFileVersionMS >> 16,
                  info.dwFileVersionMS & 0xFFFF, info.dwFileVersionLS >> 16,
                  info.dwFileVersionLS & 0xFFFF);
    return buf;
}

int CompareFileVersions(const std::string& fileA, const std::string& fileB)
{
    TVSFixedFileInfo a, b;
    GetFixedFileInfo(fileA, a);
    GetFixedFileInfo(fileB, b);
    const uint64_t va = uint64_t{a.dwFileVersionMS} << 32 | a.dwFileVersionLS;
    const uint64_t vb = uint64_t{b.dwFileVersionMS} << 32 | b.dwFileVersionLS;
    return va > vb ? 1 : va < vb ? -1 : 0;
}

int NextVersionPart(std::string& s)
{
    const size_t dot = s.find('.');
    if (dot == std::string::npos) return StrToIntDef(s, 0);
    const int part = StrToIntDef(std::string_view(s).substr(0, dot), 0);
    s.erase(0, dot + 1);
    return part;
}

int CompareVersionStr(std::string_view a, std::string_view b)
{
    std::string restA(a), restB(b);
    for (int i = 0; i < 34; ++i) {
        const int partA = NextVersionPart(restA);
        const int partB = NextVersionPart(restB);
        if (partA > partB) return 1;
        if (partA < partB) return -1;
    }
    return 0;
}

// --- Files and folders

namespace {

TDateTime LocalTimeOf(const statx_timestamp& ts)
{
    return UnixToLocalDateTime(ts.tv_sec) + ts.tv_nsec / 1e9 / 86400.0;
}

timespec TimespecOf(TDateTime local)
{
    int64_t secs = LocalDateTimeToUnix(local);
    int64_t nanos = std::llround((local - UnixToLocalDateTime(secs)) * 86400.0 * 1e9);
    while (nanos < 0) {
        nanos += 1000000000;
        --secs;
    }
    while (nanos >= 1000000000) {
        nanos -= 1000000000;
        ++secs;
    }
    return {static_cast<time_t>(secs), static_cast<long>(nanos)};
}

bool StartsWithDot(const fs::path& p)
{
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

// Writes beside the target and renames over it: a link at the target is replaced, not followed.
void CopyOneFile(const fs::path& source, const fs::path& dest)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return;
    struct stat st {};
    fstat(in, &st);
    std::string tmpl = (dest.parent_path() / ".copy-XXXXXX").string();
    const int out = mkstemp(tmpl.data());
    if (out < 0) {
        close(in);
        return;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (write(out, buf, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    // A copy is always writable by its owner, whatever the source's mode was.
    fchmod(out, (st.st_mode & 0777) | S_IWUSR | S_IRUSR);
    ok = close(out) == 0 && ok;
    close(in);
    if (!ok || rename(tmpl.c_str(), dest.c_str()) != 0) unlink(tmpl.c_str());
}

}  // namespace

int64_t GetFileSizeByName(const std::string& fileName)
{
    struct stat st {};
    if (fileName.empty() || stat(fileName.c_str(), &st) != 0) return -1;
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

TDateTime GetFileDate(const std::string& fileName, int kind)
{
    if (kind < 0 || kind > 2) return 0;
    // Non-blocking: a named pipe must not hold the caller until someone writes to it.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct statx sx {};
    const int rc = statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_ATIME | STATX_MTIME, &sx);
    close(fd);
    if (rc != 0) return 0;
    switch (kind) {
        case 0:
            return (sx.stx_mask & STATX_BTIME) ? LocalTimeOf(sx.stx_btime) : 0;
        case 1:
            return LocalTimeOf(sx.stx_atime);
        default:
            return LocalTimeOf(sx.stx_mtime);
    }
}

TDateTime GetFileModifiedDate(const std::string& fileName)
{
    return GetFileDate(fileName, 2);
}

bool SetFileDates(const std::string& fileName, TDateTime /*created*/, TDateTime accessed,
                  TDateTime modified)
{
    const int fd = open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const timespec times[2] = {TimespecOf(accessed), TimespecOf(modified)};
    const bool ok = futimens(fd, times) == 0;
    close(fd);
    return ok;
}

bool SetFileDate(const std::string& fileName, TDateTime time)
{
    return SetFileDates(fileName, time, time, time);
}

namespace {

// "a/b/" names the folder a link "a/b" points to; without the trailing "/" the link itself is
// looked at, never followed.
std::string WithoutTrailingSlashes(std::string_view folder)
{
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    return std::string(folder);
}

// Empties the folder open at dirFd; true when it held no entry at all. Every step works relative
// to an open folder and opens subfolders without following links, so a folder swapped for a
// link while we work can never lead the deletion out of the tree.
bool EmptyFolderAt(int dirFd)
{
    const int listFd = dup(dirFd);
    if (listFd < 0) return false;
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        close(listFd);
        return false;
    }
    bool heldEntries = false;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        heldEntries = true;
        struct stat st {};
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            const int sub = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                EmptyFolderAt(sub);
                close(sub);
            }
            unlinkat(dirFd, name, AT_REMOVEDIR);
        } else {
            unlinkat(dirFd, name, 0);
        }
    }
    closedir(dir);
    return !heldEntries;
}

}  // namespace

bool DeleteFolderTree(const std::string& folder)
{
    const std::string name = WithoutTrailingSlashes(folder);
    std::error_code ec;
    if (name.empty() || !fs::is_directory(fs::symlink_status(name, ec))) return false;
    DeleteFolderContents(name);
    return true;
}

void DeleteFolderContents(const std::string& folder)
{
    const std::string name = WithoutTrailingSlashes(folder);
    if (name.empty()) return;
    const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const bool wasEmpty = EmptyFolderAt(fd);
    close(fd);
    if (wasEmpty) rmdir(name.c_str());
}

void CopyFolderTree(const std::string& source, const std::string& dest)
{
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(WithoutTrailingSlashes(source), ec))) return;
    fs::create_directories(dest, ec);
    if (fs::is_symlink(fs::symlink_status(WithoutTrailingSlashes(dest), ec))) return;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (StartsWithDot(entry)) continue;
        std::error_code statEc;
        const fs::file_status st = fs::symlink_status(entry, statEc);
        const fs::path target = fs::path(dest) / entry.filename();
        if (fs::is_regular_file(st)) {
            CopyOneFile(entry, target);
        } else if (fs::is_directory(st)) {
            CopyFolderTree(entry.string() + "/", target.string() + "/");
        }
    }
}

void ListFolderFiles(const std::string& folder, std::vector<std::string>& list)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statEc;
        if (StartsWithDot(it->path()) || !fs::is_regular_file(it->path(), statEc)) continue;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::string base = ExcludeTrailingPathDelimiter(folder) + "/";
    for (const auto& name : names) list.push_back(base + name);
}

// --- Hotkey key names

namespace {

struct KeyName {
    int key;
    std::string name;
};

std::vector<KeyName> BuildKeyNames()
{
    std::vector<KeyName> names;
    const char* const nav[] = {"Page Up", "Page Down", "End",   "Home",
                               "Left",    "Up",        "Right", "Down"};
    for (int i = 0; i < 8; ++i) names.push_back({33 + i, nav[i]});
    for (int k = '0'; k <= '9'; ++k) names.push_back({k, std::string(1, static_cast<char>(k))});
    for (int k = 'A'; k <= 'Z'; ++k) names.push_back({k, std::string(1, static_cast<char>(k))});
    for (int i = 0; i <= 9; ++i) names.push_back({96 + i, "Num " + IntToStr(i)});
    names.insert(names.end(),
                 {{106, "Num *"}, {107, "Num +"}, {109, "Num -"}, {110, "Num ."}, {111, "Num /"}});
    for (int i = 1; i <= 12; ++i) names.push_back({111 + i, "F" + IntToStr(i)});
    names.insert(names.end(), {{186, ";"},
                               {187, "="},
                               {188, ","},
                               {189, "-"},
                               {190, "."},
                               {191, "/"},
                               {192, "`"},
                               {219, "["},
                               {220, "\\"},
                               {221, "]"},
                               {222, "'"}});
    return names;
}

const std::vector<KeyName>& KeyNames()
{
    static const std::vector<KeyName> names = BuildKeyNames();
    return names;
}

}  // namespace

std::string KeyToName(int key)
{
    for (const auto& k : KeyNames())
        if (k.key == key) return k.name;
    return {};
}

int NameToKey(std::string_view name)
{
    for (const auto& k : KeyNames())
        if (k.name == name) return k.key;
    return 0;
}

std::string ModifiersToName(int flags)
{
    std::string text;
    if (flags & 2) text += "Ctrl + ";
    if (flags & 1) text += "Alt + ";
    if (flags & 4) text += "Shift + ";
    return text;
}

int NameToModifiers(std::string_view text)
{
    int flags = 0;
    if (Contains(text, "Ctrl")) flags |= 2;
    if (Contains(text, "Alt")) flags |= 1;
    if (Contains(text, "Shift")) flags |= 4;
    return flags;
}

}  // namespace sorvel
