/*
 * Keeps the numbered interface texts in memory and fills them from the language file of
 * CurrentLanguage. The table starts as a copy of the English defaults, and LoadLanguageStrings
 * overwrites the entries the file translates. Window texts take another path: WindowText opens the
 * file at each call and returns the caller's English text when the key yields nothing. Both paths
 * go through TLanguageFile::Current, which turns the language code into a file name, and the
 * constructor, which settles the code page before the texts are read.
 */
#include "foundation/LanguageU.h"

#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "platform/TextCodec.h"

namespace sorvel {

// The position is the text's identity: the program uses it as an index and the language files as
// key index + 1, so "Hide Play List" at index 10 is key "11". Inserting or removing an entry in
// the middle would shift all later keys away from existing translations. The numbers at the line
// ends are indexes.
const std::array<const char*, UIStrCount> UIStrDefaults = {
    "Question",
    "Information",
    "Page Up Radio",
    "Page Down Radio",
    "Open Main Menu",
    "Minimize/Hide Window",
    "Exit %s",
    "Start Record",
    "Stop Record",
    "Open Radio Menu",
    "Hide Play List",  // 10
    "Show Play List",
    "Cancel Mute",
    "Mute",
    "Previous",
    "Stop",
    "Pause",
    "Play",
    "Next",
    "Increase Volume",
    "Decrease Volume",  // 20
    "About %s",
    "<< Get more skins! >>",
    "Balance: %d%% left",
    "Balance: %d%% right",
    "Balance: center",
    "Volume: %d%%",
    "Really exit %s?",
    "Select the folder to play:",
    "Waiting...",
    "Locating...",  // 30
    "Connecting...",
    "Opening...",
    "Playing",
    "Stopped",
    "Paused",
    "Title:",
    "Author:",
    "Copyright:",
    "Length:",
    "File Name:",  // 40
    "Buffering",
    "Volume",
    "Balance",
    "Position",
    "Switch to Music Mode",
    "Switch to Radio Mode",
    "Open Website",
    "The Voice Clock",
    "All Files",
    "Bulletin",  // 50
    "You must upgrade to the new version: %s",
    "The station data has been updated to %s.",
    "You already have the latest data.",
    "The update failed.",
    "Really delete \"%s\"?",
    "Cannot Find",
    "Export Data",
    "Import Data",
    "Import Previous Data",
    "Select the folder of the previous data:",  // 60
    "Completed successfully.",
    "The station tree has changed. Save it?",
    "Update the existing stations (Yes) or append them as new ones (No)?",
    "Name:",
    "Genre:",
    "Language:",
    "Place:",
    "Format:",
    "Speed:",
    "Validity:",  // 70
    "Stream URL:",
    "Homepage:",
    "Schedule:",
    "Proxy:",
    "Frequency:",
    "Auto",
    "RP",
    "WMP",
    "WMP6",
    "WMP9",  // 80
    "Bad",
    "Good",
    "Better",
    "Best",
    "Unknown",
    "A task is running. Really abort it?",
    "-Good",
    "-Bad",
    "Done!",
    "Continue",  // 90
    "Testing",
    "&Simple",
    "&More",
    "Local time:",
    "Standard time:",
    "The computer's clock has been corrected.",
    "The system clock could not be set.",
    "Recorder",
    "Recording",
    "Wave Files",  // 100
    "MP3 Audio Files",
    "Saving:",
    "Save Location:",
    "A task is running. Really exit?",
    "bit",
    "Mono",
    "Stereo",
    "Phone Quality",
    "FM Quality",
    "CD Quality, recommended",  // 110
    "Select the folder for recordings:",
    "Really delete all temporary recordings?",
    "Please enter the station name.",
    "This station already exists. Append a new record anyway?",
    "Please enter the stream URL.",
    "Sent successfully. Thank you!",
    "Sending failed. Send it by email to %s?",
    "Nothing has been filled in.",
    "Yes",
    "No",  // 120
    "Joint-Stereo",
    "Dual-Channel",
    "Single-Channel",
    "Size: %d bytes",
    "Length: %d seconds",
    "MPEG %s layer %d",
    "%d kbit, %d frames",
    "%d Hz %s",
    "CRCs: %s",
    "Copyrighted: %s",  // 130
    "Original: %s",
    "Encoder: %s",
    "Text Files",
    "Playlist Files",
    "Real Media Files",
    "Windows Media Files",
    "Stereo Mix",
    "Microphone",
    "Please install Realplayer",
    "Upgrade to the newer version: %s",  // 140
    "Upgrade to %s",
    "Downloading the voice files. Please try again later.",
    "You already have the latest version of Sorvel (%s).",
    "Manually update data",
    "The Flash component does not match. It will be downloaded; please wait a minute and try "
    "again.",
    "The Flash component could not be loaded. It will be downloaded; please wait a minute and try "
    "again.",
};

namespace {

std::array<std::string, UIStrCount> DefaultTexts()
{
    std::array<std::string, UIStrCount> texts;
    for (int i = 0; i < UIStrCount; ++i) texts[i] = UIStrDefaults[i];
    return texts;
}

// Windows charsets 0 (ANSI) and 1 (DEFAULT) say "the system's code page", which here is the
// language's own.
std::string CodePageFor(const IniFile& ini, std::string_view languageCode)
{
    // An absent FontCharset reads as 1 and so takes the same route as an explicit 0 or 1; 134, for
    // example, goes to CodePageForCharset instead.
    const int charset = ini.ReadInteger("Font", "FontCharset", 1);
    if (charset == 0 || charset == 1) return CodePageForLanguage(languageCode);
    return CodePageForCharset(charset);
}

std::optional<int> ReadOptionalInt(const IniFile& ini, std::string_view key)
{
    // ReadInteger needs a default, so a number far outside real charsets and font sizes marks the
    // missing key. A plain 0 would not do, since charset 0 is a legitimate setting.
    constexpr int kMissing = -0x7fffffff;
    const int v = ini.ReadInteger("Font", key, kMissing);
    if (v == kMissing) return std::nullopt;
    return v;
}

}  // namespace

// Built during static initialisation, so code in another source file that runs in that same phase
// may find these strings not yet filled.
std::array<std::string, UIStrCount> UIStr = DefaultTexts();

std::string UIFormat(int index, std::initializer_list<FormatArg> args)
{
    // An index outside 0 to 146 gives an empty text instead of reading past the array.
    if (index < 0 || index >= UIStrCount) return {};
    return FormatUI(UIStr[index], args, UIStrDefaults[index]);
}

TLanguageFile TLanguageFile::Current()
{
    // The code becomes part of a file name, so it is checked first; an invalid one passes an empty
    // name, which leaves ini_ unset and makes every read come back empty.
    if (!IsValidLanguageCode(CurrentLanguage)) return TLanguageFile({}, CurrentLanguage);
    const std::string name = CurrentLanguage + ".ini";
    const auto found = FindExisting(GetLanguagePath(), name);
    return TLanguageFile(found ? *found : GetLanguagePath() + name, CurrentLanguage);
}

std::string WindowText(std::string_view section, std::string_view key, const char* englishText)
{
    std::string text = TLanguageFile::Current().Value(section, key);
    return text.empty() ? std::string(englishText) : text;
}

TLanguageFile::TLanguageFile(const std::string& fileName, std::string_view languageCode)
{
    if (fileName.empty()) return;
    // FontCharset is plain digits, readable whatever the file's code page.
    const IniFile probe(fileName, CodePageForLanguage(languageCode));
    // The probe serves only to learn the charset. The file is opened again here with the code page
    // that charset selects, and this second reader is the one Value and Font use.
    ini_.emplace(fileName, CodePageFor(probe, languageCode));
}

std::string TLanguageFile::Value(std::string_view section, std::string_view key) const
{
    return ini_ ? ini_->ReadString(section, key, "") : std::string();
}

TLanguageFont TLanguageFile::Font() const
{
    TLanguageFont font;
    if (!ini_) return font;
    font.Charset = ReadOptionalInt(*ini_, "FontCharset");
    // An empty name counts as missing and leaves the field unset, so ApplyFont takes the tool-tip
    // font's family.
    if (std::string name = ini_->ReadString("Font", "FontName", ""); !name.empty())
        font.Name = std::move(name);
    font.Size = ReadOptionalInt(*ini_, "FontSize");
    return font;
}

bool LoadLanguageStrings()
{
    try {
        const TLanguageFile file = TLanguageFile::Current();
        // Keys count from 1 and the array from 0: key "1" goes to UIStr[0], key "147" to
        // UIStr[146]. An empty value leaves the text already in the slot.
        for (int i = 1; i <= UIStrCount; ++i) {
            std::string value = file.Value("Strings", IntToStr(i));
            if (!value.empty()) UIStr[i - 1] = std::move(value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace sorvel
