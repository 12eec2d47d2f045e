#pragma once
// The numbered user-interface texts and the language files they come from. A language file is
// Language/<CurrentLanguage>.ini: [Strings] "1".."147" replace the texts, [Font] gives the
// windows' font, and one section per window holds that window's texts (applied by the Qt adapter,
// LanguageUQt.h).
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Format.h"
#include "platform/IniFile.h"

namespace sorvel {

constexpr int UIStrCount = 147;
// The English texts the program starts with; also the fallback of a translation that does not fit
// its arguments.
extern const std::array<const char*, UIStrCount> UIStrDefaults;
// The current texts, written on the main thread only.
extern std::array<std::string, UIStrCount> UIStr;

// UIStr[index] formatted with args; a translation whose placeholders do not fit falls back to the
// English text.
std::string UIFormat(int index, std::initializer_list<FormatArg> args);

// The [Font] values of a language file; a value the file lacks is empty.
struct TLanguageFont {
    std::optional<int> Charset;
    std::optional<std::string> Name;
    std::optional<int> Size;
};

// One language file opened for reading. Reads go to the file each time. A file that is not UTF-8
// is decoded from the code page its [Font] FontCharset names (134 GB18030, 136 Big5), or else
// from the language's own code page.
class TLanguageFile {
public:
    // The file of CurrentLanguage (found case-insensitively); a code that is not a valid language
    // code names no file, which reads as a file without keys.
    static TLanguageFile Current();
    TLanguageFile(const std::string& fileName, std::string_view languageCode);

    // [section] key, "" when missing.
    std::string Value(std::string_view section, std::string_view key) const;
    TLanguageFont Font() const;

private:
    std::optional<IniFile> ini_;
};

// [section] key of the current language file; englishText when the file has no such text. For
// the texts a window or service fetches when it needs them (a message, a dialog title).
std::string WindowText(std::string_view section, std::string_view key, const char* englishText);

// Replaces UIStr[i] by [Strings] key i+1 of the current language file wherever that is not empty.
// False when reading failed (entries read before the failure stay replaced).
bool LoadLanguageStrings();

}  // namespace sorvel
