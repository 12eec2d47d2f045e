#pragma once
// String rules the rest of the program was written against: 1-based positions, an empty needle
// that is never found, Trim of every character <= ' ', case-insensitive (ASCII) comparisons.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// 1-based position of needle in s; 0 when absent or when needle is empty.
int Pos(std::string_view needle, std::string_view s);
// Case-insensitive (ASCII) Pos.
int PosText(std::string_view needle, std::string_view s);
// True when needle occurs in s; an empty needle never occurs.
bool Contains(std::string_view s, std::string_view needle);
bool ContainsText(std::string_view s, std::string_view needle);

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);  // ASCII only; other bytes unchanged
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);  // <0, 0, >0
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);

// Decimal with an optional sign; anything else (or out of range) gives def.
int StrToIntDef(std::string_view s, int def);
// The same rule; false (value untouched) when s is not such a number.
bool TryStrToInt(std::string_view s, int& value);
int64_t StrToInt64Def(std::string_view s, int64_t def);
std::string IntToStr(int64_t v);

// Every occurrence replaced (case-sensitive); an empty "from" changes nothing.
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Split at every occurrence of delim; "" gives one empty item; an empty delim gives {s}.
std::vector<std::string> SplitString(std::string_view s, std::string_view delim);
std::string JoinStrings(const std::vector<std::string>& items, std::string_view delim);

// Index of s in list compared case-insensitively, or -1.
int IndexOfText(const std::vector<std::string>& list, std::string_view s);

// File-name helpers that split at both "/" and "\".
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // with the trailing separator
std::string ExtractFileExt(std::string_view path);   // with the dot, "" when none
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);  // adds "/" when missing
std::string ExcludeTrailingPathDelimiter(std::string_view path);

}  // namespace sorvel
