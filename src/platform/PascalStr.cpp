/*
 * Works on bytes, not characters. The case-insensitive functions fold case through UpperAscii,
 * which leaves the bytes of UTF-8 sequences as they are, so "é" and "É" differ. The functions that
 * read numbers share TryParseInt, and those that take a path apart share NameStart. Nothing here
 * keeps state between calls.
 */
#include "platform/PascalStr.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace sorvel {

namespace {

bool IsBlank(char c)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast, count as
    // <= ' ' and be trimmed away.
    return static_cast<unsigned char>(c) <= ' ';
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsPathDelimiter(char c)
{
    return c == '/' || c == '\\';
}

// Index just past the last path delimiter (0 when there is none).
size_t NameStart(std::string_view path)
{
    const size_t p = path.find_last_of("/\\");
    return p == std::string_view::npos ? 0 : p + 1;
}

// Index of the extension's dot within the file-name part, or npos.
size_t ExtStart(std::string_view path)
{
    const size_t start = NameStart(path);
    // In "a.b/c" the last dot is at 1 but the name starts at 4, so there is no extension. In
    // ".ini" the dot is at 0, where the name starts, so the whole name is the extension.
    const size_t dot = path.rfind('.');
    return (dot == std::string_view::npos || dot < start) ? std::string_view::npos : dot;
}

template <typename Int>
bool TryParseInt(std::string_view s, Int& value)
{
    // from_chars takes a leading "-" but no "+", so the plus is removed first.
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        // "+-5" is no number.
        if (s.empty() || s[0] == '-') return false;
    }
    // Parsing goes into v so that value changes only on success. StrToIntDef and StrToInt64Def
    // depend on this: they pass their default as value and return it either way.
    Int v{};
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, v, 10);
    // The whole text must be used: "12px" stops after 2 characters and fails. "" and " 5" fail
    // too, as from_chars skips no blanks, and a number out of range sets ec.
    if (ec != std::errc() || ptr != end) return false;
    value = v;
    return true;
}

}  // namespace

int Pos(std::string_view needle, std::string_view s)
{
    if (needle.empty()) return 0;
    const size_t p = s.find(needle);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int PosText(std::string_view needle, std::string_view s)
{
    // std::search finds an empty needle at the beginning, which would come out as position 1, so
    // that case is settled first.
    if (needle.empty() || needle.size() > s.size()) return 0;
    const auto it = std::search(s.begin(), s.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
    return it == s.end() ? 0 : static_cast<int>(it - s.begin()) + 1;
}

bool Contains(std::string_view s, std::string_view needle)
{
    return Pos(needle, s) > 0;
}

bool ContainsText(std::string_view s, std::string_view needle)
{
    return PosText(needle, s) > 0;
}

std::string TrimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s)
{
    size_t b = 0;
    // With blanks only, the first loop takes b up to e and the second has nothing left to do,
    // giving "".
    size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), UpperAscii);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), LowerAscii);
    return r;
}

int CompareText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, non-ASCII bytes sort after ASCII on every platform. Folding to
        // upper case also puts "_" (0x5F) after the letters.
        const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // The shorter text is a prefix of the longer here and sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s)
{
    return prefix.size() <= s.size() && SameText(prefix, s.substr(0, prefix.size()));
}

bool EndsText(std::string_view suffix, std::string_view s)
{
    // The size test must come first: with a longer suffix the subtraction would wrap around and
    // substr would throw.
    return suffix.size() <= s.size() && SameText(suffix, s.substr(s.size() - suffix.size()));
}

int StrToIntDef(std::string_view s, int def)
{
    TryParseInt(s, def);
    return def;
}

bool TryStrToInt(std::string_view s, int& value)
{
    return TryParseInt(s, value);
}

int64_t StrToInt64Def(std::string_view s, int64_t def)
{
    TryParseInt(s, def);
    return def;
}

std::string IntToStr(int64_t v)
{
    return std::to_string(v);
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to)
{
    // An empty text is found at every position, so at would never move on and the loop below would
    // not end.
    if (from.empty()) return std::string(s);
    std::string r;
    r.reserve(s.size());
    size_t at = 0;
    for (size_t p = s.find(from); p != std::string_view::npos; p = s.find(from, at)) {
        r.append(s.substr(at, p - at));
        r.append(to);
        // The search resumes after the match, and inserted text is not searched again: "aa" to "b"
        // turns "aaa" into "ba".
        at = p + from.size();
    }
    r.append(s.substr(at));
    return r;
}

std::vector<std::string> SplitString(std::string_view s, std::string_view delim)
{
    if (delim.empty()) return {std::string(s)};
    std::vector<std::string> items;
    size_t at = 0;
    for (size_t p = s.find(delim); p != std::string_view::npos; p = s.find(delim, at)) {
        items.emplace_back(s.substr(at, p - at));
        at = p + delim.size();
    }
    // What follows the last delimiter is an item even when empty: "a,," gives "a", "" and "".
    items.emplace_back(s.substr(at));
    return items;
}

std::string JoinStrings(const std::vector<std::string>& items, std::string_view delim)
{
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) r.append(delim);
        r.append(items[i]);
    }
    return r;
}

int IndexOfText(const std::vector<std::string>& list, std::string_view s)
{
    // With duplicates the lowest index is returned.
    for (size_t i = 0; i < list.size(); ++i)
        if (SameText(list[i], s)) return static_cast<int>(i);
    return -1;
}

std::string ExtractFileName(std::string_view path)
{
    return std::string(path.substr(NameStart(path)));
}

std::string ExtractFilePath(std::string_view path)
{
    return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileExt(std::string_view path)
{
    const size_t dot = ExtStart(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    const size_t dot = ExtStart(path);
    // Only the last extension goes, and ext brings its own dot: "a.b.txt" with ".ini" gives
    // "a.b.ini", while "skin" gives "skin.ini".
    std::string r(dot == std::string_view::npos ? path : path.substr(0, dot));
    r.append(ext);
    return r;
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    if (r.empty() || !IsPathDelimiter(r.back())) r.push_back('/');
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path)
{
    // One delimiter at most is removed: "a//" gives "a/".
    if (!path.empty() && IsPathDelimiter(path.back())) path.remove_suffix(1);
    return std::string(path);
}

}  // namespace sorvel
