/*
 * Reads and edits INI text while leaving the lines it does not touch as they were. Bytes are
 * decoded and split into an IniDoc, where a line keeps its full text beside the name and value
 * parsed from it; lookups use the parsed parts and Serialize writes the text. IniText answers
 * reads from one immutable document. IniFile takes a snapshot from the SharedFile for its name at
 * each read, and sends edits through Modify, which applies a change to the current document and
 * writes the result.
 */
#include "platform/IniFile.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/Exception.h"
#include "platform/PascalStr.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"

namespace sorvel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

// Serialize writes text alone, while lookups use kind, name and value. To change a line, build it
// again with ParseLine so the four stay in step; setting value by itself would never reach the
// file.
struct IniLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string text;   // the line as it stands in the file
    std::string name;   // section or key name, trimmed
    std::string value;  // a key's value, trimmed, one pair of quotes stripped
};

// Besides the lines, this holds what is needed to write the file back in its own layout. The
// defaults serve a missing or empty file: no byte order mark, plain "\n" breaks and a newline at
// the end.
struct IniDoc {
    std::vector<IniLine> lines;
    bool bom = false;
    bool crlf = false;
    bool finalNewline = true;
};

namespace {

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// Both ends must be the same quote character, so "abc' stays whole, and a lone quote is too short
// to be a pair. One pair goes at most: ""a"" gives "a" with its inner quotes kept.
std::string Unquote(std::string v)
{
    if (v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back())
        return v.substr(1, v.size() - 2);
    return v;
}

// Sorts a line into section, key or other. A line without "=" is still a key, with an empty value:
// "flag" gives the name "flag". A line with nothing before its "=" is Other, so lookups pass over
// it though it stays in the file.
IniLine ParseLine(std::string text)
{
    IniLine line;
    const std::string t = Trim(text);
    line.text = std::move(text);
    if (t.empty() || t[0] == ';' || t[0] == '#') return line;
    if (t[0] == '[') {
        // The last bracket closes the name, so "[a]b]" is the section "a]b", and text after that
        // bracket is ignored. A line that opens a bracket without closing it falls through and is
        // parsed as a key.
        const size_t close = t.rfind(']');
        if (close != std::string::npos && close > 0) {
            line.kind = IniLine::Kind::Section;
            line.name = Trim(std::string_view(t).substr(1, close - 1));
            return line;
        }
    }
    const size_t eq = t.find('=');
    line.name = Trim(std::string_view(t).substr(0, eq));
    if (line.name.empty()) return line;
    line.kind = IniLine::Kind::Key;
    if (eq != std::string::npos) line.value = Unquote(Trim(std::string_view(t).substr(eq + 1)));
    return line;
}

IniDoc ParseDoc(const std::optional<std::string>& bytes, const std::string& codePage)
{
    IniDoc doc;
    if (!bytes || bytes->empty()) return doc;
    doc.bom = bytes->compare(0, kUtf8Bom.size(), kUtf8Bom) == 0;
    const std::string text = DecodeText(*bytes, codePage);
    if (text.empty()) return doc;  // a byte order mark and nothing else
    const size_t firstBreak = text.find('\n');
    // The first line break decides for the whole file. In a file that mixes both kinds, the others
    // take that form when it is next written.
    doc.crlf = firstBreak != std::string::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    doc.finalNewline = text.back() == '\n';
    std::vector<std::string> parts = SplitString(text, "\n");
    // The empty piece after the last newline is not a line of the file; finalNewline remembers it,
    // and keeping both would add a blank line at every write.
    if (doc.finalNewline) parts.pop_back();
    doc.lines.reserve(parts.size());
    for (auto& p : parts) {
        if (!p.empty() && p.back() == '\r') p.pop_back();
        doc.lines.push_back(ParseLine(std::move(p)));
    }
    return doc;
}

std::string Serialize(const IniDoc& doc)
{
    const std::string_view eol = doc.crlf ? "\r\n" : "\n";
    std::string out;
    if (doc.bom) out.append(kUtf8Bom);
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        if (i > 0) out.append(eol);
        out.append(doc.lines[i].text);
    }
    if (doc.finalNewline && !doc.lines.empty()) out.append(eol);
    return out;
}

// Calls f(index) for every key line of every section named section, in file order.
template <typename F>
void ForEachKey(const IniDoc& doc, std::string_view section, F f)
{
    // Starts false, so keys above the first header belong to no section and are not visited.
    // Sections that repeat a name act as one. The callback gets an index into lines and must not
    // insert or erase there while the walk goes on.
    bool inSection = false;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        const IniLine& l = doc.lines[i];
        if (l.kind == IniLine::Kind::Section)
            inSection = SameText(l.name, section);
        else if (inSection && l.kind == IniLine::Kind::Key)
            f(i);
    }
}

// Index of the first line of key in section, or -1.
int FindKey(const IniDoc& doc, std::string_view section, std::string_view key)
{
    int found = -1;
    ForEachKey(doc, section, [&](size_t i) {
        // The walk has no early exit, so the test on found is what makes the first of several
        // duplicate keys win.
        if (found < 0 && SameText(doc.lines[i].name, key)) found = static_cast<int>(i);
    });
    return found;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The stored form of a value. Line breaks would split the line, so they become spaces; a value
// that reading would change (surrounding blanks or quotes) is put in quotes so it reads back as
// written.
std::string EncodeValue(std::string_view value)
{
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 letters, would
    // be negative and count as blank.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    // The added pair is the one Unquote takes off again. A value of "a" with its quotes is stored
    // as ""a"" and reads back as "a", quotes included; without the extra pair it would come back
    // as a bare a.
    const bool needsQuotes =
        !v.empty() && (blank(v.front()) || blank(v.back()) ||
                       (v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back()));
    return needsQuotes ? "\"" + v + "\"" : v;
}

// Floats use "." whatever the process's locale (Qt sets it from the environment).
std::string FormatFloat(double value)
{
    char buf[64];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, such as 0.1, and 64 characters are ample for that.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Decimal, or hexadecimal after "0x"; up to eight hex digits wrap to a signed value, as a 32-bit
// colour or flag set is commonly written.
std::optional<int> ParseIniInteger(std::string_view s)
{
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        const std::string_view digits = s.substr(2);
        // Eight digits fill 32 bits exactly, so the sum below cannot overflow. 0xFFFFFFFF comes
        // out as -1, and 0x10 as 16.
        if (digits.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return std::nullopt;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return static_cast<int>(v);
    }
    int v = 0;
    if (TryStrToInt(s, v)) return v;
    return std::nullopt;
}

std::string LegacyCodePage(std::string codePage)
{
    return codePage.empty() ? std::string("CP1252") : std::move(codePage);
}

}  // namespace

// --- IniText

IniText::IniText(std::string_view bytes, std::string legacyCodePage)
    : doc_(std::make_shared<const IniDoc>(
          ParseDoc(std::string(bytes), LegacyCodePage(std::move(legacyCodePage)))))
{
}

IniText::IniText(std::shared_ptr<const IniDoc> doc) : doc_(std::move(doc)) {}

std::string IniText::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const
{
    // Names are stored trimmed, so the arguments are trimmed too; otherwise " key " would never
    // match.
    const int i = FindKey(*doc_, Trim(section), Trim(key));
    return i < 0 ? std::string(def) : doc_->lines[static_cast<size_t>(i)].value;
}

int IniText::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const int i = FindKey(*doc_, Trim(section), Trim(key));
    if (i < 0) return def;
    // A value that is present but is not a number gives def, just as a missing key does.
    return ParseIniInteger(doc_->lines[static_cast<size_t>(i)].value).value_or(def);
}

bool IniText::ValueExists(std::string_view section, std::string_view key) const
{
    return FindKey(*doc_, Trim(section), Trim(key)) >= 0;
}

std::vector<std::string> IniText::ReadSections() const
{
    std::vector<std::string> names;
    // A section that appears several times is listed once, in the spelling and place of its first
    // header.
    for (const auto& l : doc_->lines)
        if (l.kind == IniLine::Kind::Section && IndexOfText(names, l.name) < 0)
            names.push_back(l.name);
    return names;
}

std::vector<std::string> IniText::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    for (auto& kv : ReadSectionValues(section)) keys.push_back(std::move(kv.first));
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniText::ReadSectionValues(
    std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> seen;
    ForEachKey(*doc_, Trim(section), [&](size_t i) {
        const IniLine& l = doc_->lines[i];
        // The first line of a duplicate key wins here as in FindKey, so this list agrees with what
        // ReadString returns.
        if (IndexOfText(seen, l.name) >= 0) return;
        seen.push_back(l.name);
        values.emplace_back(l.name, l.value);
    });
    return values;
}

// --- IniFile

IniFile::IniFile(std::string fileName, std::string legacyCodePage)
    : fileName_(std::move(fileName)),
      legacyCodePage_(LegacyCodePage(std::move(legacyCodePage))),
      shared_(&SharedFile::For(fileName_))
{
}

namespace {

SharedFile::Parser<IniDoc> DocParser(const std::string& codePage)
{
    // The code page is captured by value, so the parser does not depend on the caller's string
    // staying alive.
    return
        [codePage](const std::optional<std::string>& bytes) { return ParseDoc(bytes, codePage); };
}

std::shared_ptr<const IniDoc> Snapshot(SharedFile& file, const std::string& codePage)
{
    // The code page is part of the key because the same bytes can decode to different text under
    // another one. Modify passes the same key and parser, so reads and edits name the same kind of
    // document.
    return file.Read<IniDoc>("ini:" + codePage, DocParser(codePage));
}

// Applies change to the current text of the file and writes the result; change returns false
// when it changed nothing (nothing is written then).
void Modify(SharedFile& file, const std::string& fileName, const std::string& codePage,
            const std::function<bool(IniDoc&)>& change)
{
    std::string error;
    if (!file.Update<IniDoc>("ini:" + codePage, DocParser(codePage), change, Serialize, error))
        throw EIniFileException("Unable to write to " + fileName + ": " + error);
}

}  // namespace

IniText IniFile::Text() const
{
    // Each call asks for the snapshot anew, so two reads in a row may see different states of the
    // file. Values that must agree with each other should come from one IniText.
    return IniText(Snapshot(*shared_, legacyCodePage_));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const
{
    return Text().ReadString(section, key, def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    return Text().ReadInteger(section, key, def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    // Any nonzero number is true. Words are not understood: "yes" or "true" fails to parse as an
    // integer and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    // The empty default makes a missing key and an empty value look alike, and both give def.
    const std::string text = ReadString(section, key, "");
    if (text.empty()) return def;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must fill the whole value, so "1.5x" gives def. The last test is needed because
    // from_chars accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return def;
    return v;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sec = Trim(section);
    const std::string k = Trim(key);
    // Names are checked before the file is touched. A line break would split the header in two,
    // while a "]" is harmless because ParseLine looks for the last one.
    if (sec.empty() || HasLineBreak(sec))
        throw EIniFileException("Invalid section name \"" + std::string(section) + "\"");
    // These names could not be relied on to read back as the same key: "=" would end the name
    // early, ";" or "#" would make the line a comment, and "[" could make it a section header.
    if (k.empty() || HasLineBreak(k) || Contains(k, "=") || k[0] == ';' || k[0] == '#' ||
        k[0] == '[')
        throw EIniFileException("Invalid key name \"" + std::string(key) + "\"");
    const std::string stored = EncodeValue(value);
    Modify(*shared_, fileName_, legacyCodePage_, [&](IniDoc& doc) {
        const int found = FindKey(doc, sec, k);
        if (found >= 0) {
            IniLine& line = doc.lines[static_cast<size_t>(found)];
            // The name keeps the spelling it has in the file, but spacing around "=" is not kept:
            // "Width = 5" set to 7 becomes "Width=7". Later duplicates are left alone, since
            // lookups stop at the first.
            line = ParseLine(line.name + "=" + stored);
            return true;
        }
        // A new key goes after the last key of the first section of that name.
        int header = -1;
        for (size_t i = 0; i < doc.lines.size() && header < 0; ++i)
            if (doc.lines[i].kind == IniLine::Kind::Section && SameText(doc.lines[i].name, sec))
                header = static_cast<int>(i);
        if (header >= 0) {
            // Starts just below the header, which is the place when the section has no keys. With
            // the header at 2, keys at 3 and 5 and a blank line at 6, it ends at 6, so the new key
            // goes above the blank line that sets off the next section.
            size_t at = static_cast<size_t>(header) + 1;
            for (size_t i = at; i < doc.lines.size(); ++i) {
                if (doc.lines[i].kind == IniLine::Kind::Section) break;
                if (doc.lines[i].kind == IniLine::Kind::Key) at = i + 1;
            }
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at),
                             ParseLine(k + "=" + stored));
            return true;
        }
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!doc.lines.empty() && !Trim(doc.lines.back().text).empty())
            doc.lines.push_back(ParseLine(""));
        doc.lines.push_back(ParseLine("[" + sec + "]"));
        doc.lines.push_back(ParseLine(k + "=" + stored));
        doc.finalNewline = true;
        return true;
    });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    // FormatFloat and the from_chars call in ReadFloat agree on the format, so a finite value
    // survives the round trip unchanged in any locale.
    WriteString(section, key, FormatFloat(value));
}

bool IniFile::SectionExists(std::string_view section) const
{
    // Goes by keys, not headers: a section with a header and no keys counts as absent here, though
    // ReadSections lists it.
    return !ReadSection(section).empty();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return Text().ValueExists(section, key);
}

std::vector<std::string> IniFile::ReadSections() const
{
    return Text().ReadSections();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const
{
    return Text().ReadSection(section);
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(
    std::string_view section) const
{
    return Text().ReadSectionValues(section);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key)
{
    const std::string sec = Trim(section);
    const std::string k = Trim(key);
    Modify(*shared_, fileName_, legacyCodePage_, [&](IniDoc& doc) {
        // Every line of the key goes, so that a later duplicate does not surface in its place.
        std::vector<size_t> doomed;
        ForEachKey(doc, sec, [&](size_t i) {
            if (SameText(doc.lines[i].name, k)) doomed.push_back(i);
        });
        // Erased from the back so the indices still to come stay valid. With 3 and 5 doomed,
        // removing 3 first would move the other line to 4.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(*it));
        return !doomed.empty();
    });
}

void IniFile::EraseSection(std::string_view section)
{
    const std::string sec = Trim(section);
    Modify(*shared_, fileName_, legacyCodePage_, [&](IniDoc& doc) {
        std::vector<IniLine> kept;
        bool inSection = false;
        bool changed = false;
        // Drops the header and everything up to the next header of another name, comments and
        // blank lines included, for all sections of that name. Lines above the first header stay.
        for (auto& l : doc.lines) {
            if (l.kind == IniLine::Kind::Section) inSection = SameText(l.name, sec);
            if (inSection)
                changed = true;
            else
                kept.push_back(std::move(l));
        }
        // The kept lines were moved out of doc.lines even when nothing matched, so they must go
        // back in either case.
        doc.lines = std::move(kept);
        return changed;
    });
}

}  // namespace sorvel
