#pragma once
// Private-profile INI files: sections and keys case-insensitive, the first match wins, values
// trimmed with one pair of surrounding quotes stripped, no escapes, no inline comments. Every
// write reaches the file at once (temp file + rename) under a process-wide lock per file, so
// two IniFile objects over one file, on any threads, always see each other's writes.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

class SharedFile;
struct IniDoc;

// INI text held in memory, read with the same rules as IniFile (the UTF-8 byte order mark is
// skipped; text that is not valid UTF-8 is read in legacyCodePage, CP1252 when empty).
class IniText {
public:
    explicit IniText(std::string_view bytes, std::string legacyCodePage = {});

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal or 0x hex; text that is neither gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // key names, in order
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;

private:
    friend class IniFile;
    explicit IniText(std::shared_ptr<const IniDoc> doc);
    std::shared_ptr<const IniDoc> doc_;
};

class IniFile {
public:
    // legacyCodePage names the iconv code page used when the file is not valid UTF-8
    // (see TextCodec.h); empty means CP1252.
    explicit IniFile(std::string fileName, std::string legacyCodePage = {});

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal or 0x hex; text that is neither gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // An integer: 0 is false, any other number true; text that is not a number gives def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    // Throw EIniFileException when the file cannot be written, or for an empty section or key
    // name, a line break in either, or a key holding "=" or starting with ";", "#" or "[".
    // Line breaks in a value become spaces; a value with surrounding blanks or quotes is stored
    // in quotes so that it reads back as written. The folder must exist.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    void WriteFloat(std::string_view section, std::string_view key, double value);

    // True when the section holds at least one key.
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // key names, in order
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;

    // Every line of the key goes (duplicates too); nothing is written when it is absent.
    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

private:
    IniText Text() const;  // the file as it stands now

    std::string fileName_;
    std::string legacyCodePage_;
    // Resolved once: finding the file's canonical name costs more than reading it from cache.
    SharedFile* shared_;
};

}  // namespace sorvel
