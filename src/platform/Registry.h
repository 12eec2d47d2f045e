#pragma once
// A small file-backed store standing in for the current user's registry. Keys are paths of
// names separated by "\" (or "/"), compared case-insensitively; values are typed strings,
// integers or booleans (booleans are stored as integers). The value named "" is the key's
// default value. Every write reaches the file at once; a write that cannot be stored throws
// ERegistryException.
#include <string>
#include <string_view>

namespace sorvel {

class Registry {
public:
    // The store file; DefaultStoreFile() in the program, a temporary file in tests.
    explicit Registry(std::string storeFile);
    // $XDG_CONFIG_HOME/Sorvel/registry.ini, or ~/.config/Sorvel/registry.ini.
    static std::string DefaultStoreFile();

    // Opens a key relative to the root (a leading separator changes nothing); false when it does
    // not exist and canCreate is false, or cannot be created; the open key is unchanged then.
    bool OpenKey(std::string_view path, bool canCreate);
    void CloseKey();  // back to the root
    const std::string& CurrentPath() const { return current_; }
    bool KeyExists(std::string_view path) const;
    bool DeleteKey(std::string_view path);  // with its values and subkeys

    // The value operations act on the open key; reading a missing value gives the default. A
    // string read from an integer value gives its decimal text; an integer read from a string
    // value parses it (StrToIntDef).
    bool ValueExists(std::string_view name) const;
    std::string ReadString(std::string_view name, std::string_view def = {}) const;
    int ReadInteger(std::string_view name, int def = 0) const;
    bool ReadBool(std::string_view name, bool def = false) const;
    void WriteString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int value);
    void WriteBool(std::string_view name, bool value);
    bool DeleteValue(std::string_view name);

private:
    std::string storeFile_;
    std::string current_;
};

}  // namespace sorvel
