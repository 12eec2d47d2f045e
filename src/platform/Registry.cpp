/*
 * Keeps a tree of keys holding string and integer values in one text file. Reads search a parsed
 * snapshot of the file; writes go through Modify, which hands SharedFile a change to apply along
 * with the parser and the serializer. The value functions work on the key named by current_, which
 * OpenKey sets and CloseKey resets to the root, so OpenKey comes first. Paths are normalized
 * before use, and key and value names match regardless of ASCII case.
 */
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/Exception.h"
#include "platform/PascalStr.h"
#include "platform/SharedFile.h"

// The store is a text file, one block per key:
//   [Software\Vendor\Product]
//   @=s:text of the default value
//   "ProxyPort"=i:8080
// Bytes that would break the layout (control characters, % " = [ ]) are written as %XX.

namespace sorvel {

namespace {

constexpr std::string_view kKind = "registry";

struct RegValue {
    // Empty for the key's default value, the one written as "@".
    std::string name;
    bool isInteger = false;
    // For an integer this is its decimal form, kept in step with number, so ReadString can return
    // it for both kinds.
    std::string text;
    int number = 0;
};

struct RegKey {
    // Normalized, and empty for the root. The tree exists only in these paths; the keys themselves
    // form a flat list.
    std::string path;
    std::vector<RegValue> values;
};

struct RegDoc {
    std::vector<RegKey> keys;
};

std::string NormalizePath(std::string_view path)
{
    // "/Software//Vendor/" becomes "Software\Vendor". Lookups compare whole paths, so both sides
    // must have this form.
    std::vector<std::string> parts;
    for (auto& p : SplitString(StringReplaceAll(path, "/", "\\"), "\\"))
        if (!p.empty()) parts.push_back(std::move(p));
    return JoinStrings(parts, "\\");
}

std::string Escape(std::string_view s)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Blanks that end a line would be trimmed when it is read back.
    const size_t trailing = s.size() - TrimRight(s).size();
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const auto b = static_cast<unsigned char>(c);
        // "%" is escaped so that text which happens to look like an escape survives: "%41" is
        // stored as "%2541" and reads back as "%41", not "A". A quote inside a name would
        // otherwise end it early in ParseValue.
        if (b < 0x20 || b == 0x7F || c == '%' || c == '"' || c == '=' || c == '[' || c == ']' ||
            i >= s.size() - trailing) {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it is kept as it stands, so "50%" typed into the file
        // by hand reads as "50%".
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// One value line; nullopt when the line is not one.
std::optional<RegValue> ParseValue(std::string_view line)
{
    RegValue v;
    size_t at;
    if (line.starts_with("@=")) {
        at = 2;
    } else if (line.starts_with("\"")) {
        // In "ProxyPort"=i:8080 the closing quote is at 10 and "=" at 11, so at becomes 12 and
        // rest is i:8080. Escape writes quotes inside a name as %22, so the first quote found is
        // the closing one.
        const size_t close = line.find('"', 1);
        if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=')
            return std::nullopt;
        v.name = Unescape(line.substr(1, close - 1));
        at = close + 2;
    } else {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(at);
    if (rest.size() < 2 || rest[1] != ':' || (rest[0] != 's' && rest[0] != 'i'))
        return std::nullopt;
    v.text = Unescape(rest.substr(2));
    if (rest[0] == 'i') {
        v.isInteger = true;
        // An integer that does not parse becomes 0, and text is rebuilt from the number so that
        // the two agree.
        v.number = StrToIntDef(v.text, 0);
        v.text = IntToStr(v.number);
    }
    return v;
}

RegDoc ParseDoc(const std::optional<std::string>& bytes)
{
    RegDoc doc;
    if (!bytes) return doc;
    RegKey* key = nullptr;
    for (const auto& raw : SplitString(*bytes, "\n")) {
        // This also removes the "\r" of files with CRLF line ends. Leading blanks stay, so an
        // indented line is not recognized.
        const std::string line = TrimRight(raw);
        if (line.starts_with("[") && line.ends_with("]")) {
            doc.keys.push_back({NormalizePath(Unescape(line.substr(1, line.size() - 2))), {}});
            // push_back can move the keys, so the pointer is taken again after each one.
            key = &doc.keys.back();
        } else if (auto v = ParseValue(line)) {
            // Values ahead of the first header belong to the root, whose path is empty.
            if (!key) {
                doc.keys.push_back({});
                key = &doc.keys.back();
            }
            key->values.push_back(std::move(*v));
        }
    }
    return doc;
}

std::string Serialize(const RegDoc& doc)
{
    std::string out;
    for (const auto& k : doc.keys) {
        // The blank line between blocks is for readers of the file; ParseDoc skips it, as it does
        // other lines it cannot read.
        if (!out.empty()) out.push_back('\n');
        out += "[" + Escape(k.path) + "]\n";
        for (const auto& v : k.values) {
            out += v.name.empty() ? std::string("@") : "\"" + Escape(v.name) + "\"";
            out += v.isInteger ? "=i:" : "=s:";
            out += Escape(v.text) + "\n";
        }
    }
    return out;
}

bool IsSubkeyOf(std::string_view path, std::string_view parent)
{
    // The length test guards the index after it. The separator test keeps "Software2" from passing
    // as a subkey of "Software".
    return path.size() > parent.size() && path[parent.size()] == '\\' && StartsText(parent, path);
}

// RegKey* or const RegKey*, as doc is.
template <typename Doc>
auto FindKey(Doc& doc, std::string_view path) -> decltype(&doc.keys.front())
{
    // If the file has several blocks for one path, the first is used.
    for (auto& k : doc.keys)
        if (SameText(k.path, path)) return &k;
    return nullptr;
}

bool KeyExistsIn(const RegDoc& doc, std::string_view path)
{
    // The root exists even when the store is empty.
    if (path.empty()) return true;
    // A key also exists when only a subkey has a block: "A\B" alone makes "A" exist.
    for (const auto& k : doc.keys)
        if (SameText(k.path, path) || IsSubkeyOf(k.path, path)) return true;
    return false;
}

// The key, made with every missing parent.
RegKey& EnsureKey(RegDoc& doc, std::string_view path)
{
    // path must be normalized, or the lookup after the loop would miss the key just made. For
    // "A\B" in an empty store, "A" and then "A\B" are added. The returned reference holds only
    // until doc.keys changes again.
    std::string sofar;
    for (const auto& part : SplitString(path, "\\")) {
        if (part.empty()) continue;
        sofar += (sofar.empty() ? "" : "\\") + part;
        if (!FindKey(doc, sofar)) doc.keys.push_back({sofar, {}});
    }
    if (RegKey* k = FindKey(doc, path)) return *k;
    doc.keys.push_back({});  // the root
    return doc.keys.back();
}

const RegValue* FindValue(const RegDoc& doc, std::string_view key, std::string_view name)
{
    const RegKey* k = FindKey(doc, key);
    if (!k) return nullptr;
    for (const auto& v : k->values)
        if (SameText(v.name, name)) return &v;
    return nullptr;
}

std::shared_ptr<const RegDoc> Snapshot(const std::string& storeFile)
{
    // The caller must hold the returned pointer for as long as it uses a RegKey or RegValue found
    // in the document.
    return SharedFile::For(storeFile).Read<RegDoc>(kKind, ParseDoc);
}

void Modify(const std::string& storeFile, const std::function<bool(RegDoc&)>& change)
{
    std::error_code ec;
    // With ec a failure does not throw here; whether the write succeeded is decided by the result
    // of Update alone.
    std::filesystem::create_directories(std::filesystem::path(storeFile).parent_path(), ec);
    std::string error;
    if (!SharedFile::For(storeFile).Update<RegDoc>(kKind, ParseDoc, change, Serialize, error))
        throw ERegistryException("Unable to write the registry store " + storeFile + ": " + error);
}

}  // namespace

Registry::Registry(std::string storeFile) : storeFile_(std::move(storeFile)) {}

std::string Registry::DefaultStoreFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.config";
    }
    return IncludeTrailingPathDelimiter(base) + "Sorvel/registry.ini";
}

bool Registry::OpenKey(std::string_view path, bool canCreate)
{
    // The path is taken from the root, not from the key open now.
    const std::string key = NormalizePath(path);
    if (!KeyExistsIn(*Snapshot(storeFile_), key)) {
        if (!canCreate) return false;
        try {
            Modify(storeFile_, [&](RegDoc& doc) {
                // Looked up again inside the change, because another writer may have added the key
                // since the snapshot was taken.
                if (FindKey(doc, key)) return false;
                EnsureKey(doc, key);
                return true;
            });
        } catch (const ERegistryException&) {
            return false;  // a key that cannot be made is not open
        }
    }
    // Reached only on success; after a failed call the key opened before stays current. Only the
    // path is kept, so if the key is deleted later, reads give their defaults and a write makes it
    // again.
    current_ = key;
    return true;
}

void Registry::CloseKey()
{
    current_.clear();
}

bool Registry::KeyExists(std::string_view path) const
{
    return KeyExistsIn(*Snapshot(storeFile_), NormalizePath(path));
}

bool Registry::DeleteKey(std::string_view path)
{
    const std::string key = NormalizePath(path);
    // The root cannot be deleted.
    if (key.empty()) return false;
    bool removed = false;
    Modify(storeFile_, [&](RegDoc& doc) {
        std::erase_if(doc.keys, [&](const RegKey& k) {
            const bool doomed = SameText(k.path, key) || IsSubkeyOf(k.path, key);
            // Collects whether at least one key went, which serves both as the change's own result
            // and as the return value.
            removed = removed || doomed;
            return doomed;
        });
        return removed;
    });
    return removed;
}

bool Registry::ValueExists(std::string_view name) const
{
    return FindValue(*Snapshot(storeFile_), current_, name) != nullptr;
}

std::string Registry::ReadString(std::string_view name, std::string_view def) const
{
    // Held in a local because v points into the document.
    const auto doc = Snapshot(storeFile_);
    const RegValue* v = FindValue(*doc, current_, name);
    return v ? v->text : std::string(def);
}

int Registry::ReadInteger(std::string_view name, int def) const
{
    const auto doc = Snapshot(storeFile_);
    const RegValue* v = FindValue(*doc, current_, name);
    if (!v) return def;
    // A string value is accepted if it is a decimal number: "42" gives 42, "abc" gives def.
    return v->isInteger ? v->number : StrToIntDef(v->text, def);
}

bool Registry::ReadBool(std::string_view name, bool def) const
{
    // The default passes through as 1 or 0, so a missing value or text that is not a number gives
    // def back; any number but 0 is true.
    return ReadInteger(name, def ? 1 : 0) != 0;
}

namespace {

void StoreValue(const std::string& storeFile, const std::string& key, RegValue value)
{
    Modify(storeFile, [&](RegDoc& doc) {
        // Makes the key and its parents if needed, so a write works even when the key has been
        // deleted since OpenKey.
        RegKey& k = EnsureKey(doc, key);
        for (auto& v : k.values) {
            if (SameText(v.name, value.name)) {
                value.name = v.name;  // the stored spelling stays
                // The whole value is replaced, so its kind may change from string to integer or
                // back.
                v = value;
                return true;
            }
        }
        k.values.push_back(value);
        return true;
    });
}

}  // namespace

void Registry::WriteString(std::string_view name, std::string_view value)
{
    StoreValue(storeFile_, current_, {std::string(name), false, std::string(value), 0});
}

void Registry::WriteInteger(std::string_view name, int value)
{
    // Text and number are both filled in, as ParseValue does when reading an integer.
    StoreValue(storeFile_, current_, {std::string(name), true, IntToStr(value), value});
}

void Registry::WriteBool(std::string_view name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

bool Registry::DeleteValue(std::string_view name)
{
    bool removed = false;
    Modify(storeFile_, [&](RegDoc& doc) {
        RegKey* k = FindKey(doc, current_);
        // A key without a block of its own has no values, so there is nothing to change.
        if (!k) return false;
        removed =
            std::erase_if(k->values, [&](const RegValue& v) { return SameText(v.name, name); }) > 0;
        return removed;
    });
    return removed;
}

}  // namespace sorvel
