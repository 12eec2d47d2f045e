#pragma once
// Stateless helpers shared by the windows and the update code: text splitting and replacing,
// time texts, file versions, file sizes and times, folder trees, hexadecimal text, URL escaping
// and hotkey key names. Strings are byte strings; positions count from 1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"

namespace sorvel {

// --- Text

// The text of s before the first delim; s loses that text and the delim. Without delim (or with
// an empty delim): the whole of s, and s becomes empty.
std::string GetToken(std::string& s, std::string_view delim);
// Field index (from 1) of s split at delim; the last field runs to the end; "" beyond the last.
std::string GetField(std::string_view s, int index, char delim);
int LastCharPos(char c, std::string_view s);  // 0 when absent
std::string ReplaceAll(std::string_view s, std::string_view oldText, std::string_view newText);
void ReplaceChar(std::string& s, char oldChar, char newChar);
// s + "/" unless s is empty or already ends in "/".
std::string AddBackslash(std::string_view s);
// s without the characters a file name cannot hold: " | * / : < > ? backslash.
std::string StripInvalidFileChars(std::string_view s);
// The file name without folder and without its last extension.
std::string ExtractFileTitle(std::string_view fileName);
// Keeps * - . 0-9 @ A-Z _ a-z; every other byte becomes %XX (upper-case hex).
std::string UrlEscape(std::string_view s);
// "/" appended when missing; "http://" put in front unless the text starts with "http" (any case).
std::string NormalizeSiteUrl(std::string_view url);
// Split at the first ":"; without one the port is "8080".
void SplitHostPort(std::string_view s, std::string& host, std::string& port);
// Each pair of characters gives a byte; only 0-9 and A-F count, any other character counts 0;
// a last unpaired character is ignored.
std::string HexToBytes(std::string_view hex);
// The station speed mark of a connection time: "4" under 10 s, "3" under 30 s, else "2".
void SpeedMark(int seconds, std::string& mark);

// --- Time texts

// "00:00:ss", "00:mm:ss", "hh:mm:ss" or "dd:hh:mm:ss"; "" when negative.
std::string SecondsToTimeStr(int seconds);
// "s", "m:s", "h:m:s" or "d:h:m:s" without leading zeros; "00:00:00" for 0, "" when negative.
std::string SecondsToShortTimeStr(int seconds);
std::string PadIntWithZeros(int64_t value, int width);  // width counts at most 20
std::string PadIntWithBlanks(int64_t value, int width);
// The current local time as "yyyy-mm-dd hh.nn.ss".
std::string GetTimeStampStr();
// "yyyy-mm-dd hh:nn:ss" or "yyyy/mm/dd hh:nn:ss" (the time or its seconds may be left out),
// whatever the locale; any other text gives def.
TDateTime StrToDateTimeOS(std::string_view s, TDateTime def);

// --- Versions

// The 52-byte fixed-version block: found by its signature in the file's bytes.
struct TVSFixedFileInfo {
    uint32_t dwSignature;  // 0xFEEF04BD
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
static_assert(sizeof(TVSFixedFileInfo) == 52);
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedFileInfoStrucVersion = 0x00010000;

// The first fixed-version block of the file; all zero when it has none or cannot be read.
void GetFixedFileInfo(const std::string& fileName, TVSFixedFileInfo& info);
// "a.b.c.d" of the block's file version; "" when it is no block (all zero).
std::string VersionStr(const TVSFixedFileInfo& info);
// "a.b.c.d" of the file version; "" when the file has no version block.
std::string GetFileVersionStr(const std::string& fileName);
// 1, -1 or 0 as file A's version is higher, lower or equal; no version counts as 0.0.0.0.
int CompareFileVersions(const std::string& fileA, const std::string& fileB);
// The number before the first "." (0 when not a number), removed with the dot; without a dot the
// number of the whole text, which then stays as it is.
int NextVersionPart(std::string& s);
// Part by part, at most 34 parts; a text without more dots repeats its last part.
int CompareVersionStr(std::string_view a, std::string_view b);

// --- Files and folders

int64_t GetFileSizeByName(const std::string& fileName);  // -1 when not found
// kind 0 creation, 1 last access, 2 last write, as local time; 0 when the file cannot be opened,
// the kind is unknown, or (creation) the file system does not keep it.
TDateTime GetFileDate(const std::string& fileName, int kind);
TDateTime GetFileModifiedDate(const std::string& fileName);
// Sets the access and write times (local time); a creation time cannot be set here and is
// ignored. False when the file cannot be opened for writing.
bool SetFileDates(const std::string& fileName, TDateTime created, TDateTime accessed,
                  TDateTime modified);
bool SetFileDate(const std::string& fileName, TDateTime time);
// False for "" or a folder that does not exist (a link to a folder, even named with a trailing
// "/", is no folder here); otherwise DeleteFolderContents and true.
bool DeleteFolderTree(const std::string& folder);
// Removes every entry of folder, subfolders emptied first. A symbolic link is removed itself,
// never followed. The folder itself is removed only when it held no entry at all.
void DeleteFolderContents(const std::string& folder);
// Copies source into dest (created with its parents), overwriting, skipping names that start
// with "." and symbolic links; subfolders are copied recursively. Nothing is copied when source
// or dest is itself a link.
void CopyFolderTree(const std::string& source, const std::string& dest);
// Appends folder + "/" + name for every file (not folders, not names starting with ".") of
// folder, in name order.
void ListFolderFiles(const std::string& folder, std::vector<std::string>& list);

// --- Hotkey key names

std::string KeyToName(int key);          // "" for a code without a name
int NameToKey(std::string_view name);    // 0 for a text that is not a key name
std::string ModifiersToName(int flags);  // "Ctrl + Alt + Shift + " in that order
int NameToModifiers(std::string_view text);

}  // namespace sorvel
