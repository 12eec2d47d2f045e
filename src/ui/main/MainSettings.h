#pragma once
// The main window's own sections of User.ini ([Player], [Options], [frmMain], [frmPlayList],
// [Skin], [Language]) as plain values, and the language choice at start. Every key is described
// once (MainSettingKeys: section, key, default, the member it fills); Load and Save both walk
// that description. The main logic applies the values; nothing here needs a display.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "ui/video/PlaybackOptions.h"

namespace sorvel {

struct TBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool operator==(const TBounds&) const = default;
};

struct TPlayerSettings {
    int RootNodeIndex = -1;
    int SelectNodeIndex = -1;
    int SelectItemIndex = 0;
    int CurPlayID = 0;
    std::string CurUserUrl;
    int Volume = 100;
    int Balance = 0;
};

// The [Options] keys under their own names; times of day are TDateTime fractions. The keys the
// playback controller runs by are its own (TPlaybackOptions).
struct TMainOptions {
    bool AlwaysOnTop = false;
    bool TimingShutDown = false;
    TDateTime ShutDownTime = 0;
    bool EnabledHotkeys = true;
    bool ShowHint = true;
    bool EnableSound = false;
    bool AutoUpdate = true;
    bool AutoPlay = false;
    bool AutoHide = false;
    bool EnabledAnimate = false;
    bool TrayIconVisible = true;
    bool TrayClickTree = false;
    bool TimingPlay = false;
    TDateTime TimingPlayTime = 0;
    bool TimingRecord = false;
    TDateTime TimingRecordStartTime = 0;
    TDateTime TimingRecordEndTime = 0;
    bool AutoTalkClock = false;
    int TalkClockInterval = 60;
    bool MuteTalkClock = false;
    bool NotShowCloseForm = false;
    bool CloseToTray = true;
    // The key was present when the settings were read.
    bool CloseToTrayStored = false;
};

struct TPlayListSettings {
    TBounds Bounds;
    bool Visible = true;
    bool TreeVisible = true;
    bool ClickMode = true;
    // Left or Top was in the file (else Bounds holds a default place).
    bool PlaceStored = false;
};

class TMainSettings {
public:
    TPlayerSettings Player;
    TMainOptions Options;
    TBounds MainBounds;            // Width and Height are the window's own size, never stored
    bool MainPlaceStored = false;  // Left or Top was in the file
    TPlayListSettings PlayList;
    std::string SkinName = "Default";

    // For every [Update] key the user file lacks, the shipped file's value (or "") is copied in,
    // so the update job always finds its version keys.
    static void CopyUpdateKeys(const IniFile& shipped, IniFile& user, std::string_view language);

    // Reads every described key, the controller's into playback; the current field values are
    // the defaults of [Player] Volume and Balance (the video window's values), the window
    // positions default from workArea and mainSize. A failure stops the reading, keeps what was
    // read, and resets the positions the tree and the play list reopen at. Returns false then.
    bool Load(const IniFile& user, const TBounds& workArea, int mainWidth, int mainHeight,
              TPlaybackOptions& playback);

    // Writes every described key in its order, then language as [Language] CurLng. Any failure
    // stops the writing (the program always closes); returns false then.
    bool Save(IniFile& user, std::string_view language, const TPlaybackOptions& playback) const;
};

// The member a described key fills. Times of day are the TDateTime ones, stored as "21:30:00".
using TSettingRef = std::variant<int*, bool*, std::string*, TDateTime*>;
// The value a key reads as when User.ini lacks it or holds no such value; std::monostate: the
// member's value before reading (the caller's, or a place worked out from keys read before).
using TSettingDefault = std::variant<std::monostate, int, bool, std::string, TDateTime>;

struct TSettingKey {
    std::string_view Section;
    std::string_view Key;
    TSettingDefault Default;
    TSettingRef (*Member)(TMainSettings& settings, TPlaybackOptions& playback);
    // Written only when this says so; null: always.
    bool (*WriteIf)(const TMainSettings& settings, const IniFile& user) = nullptr;
};

// Every key of the main window's sections but [Language] CurLng, in the order they are written.
const std::vector<TSettingKey>& MainSettingKeys();

// Writes only the described keys whose values differ between before and after (the options
// dialog's OK), so the user's other keys stay as they are. False when a write failed.
bool SaveChangedSettings(IniFile& user, const TMainSettings& before,
                         const TPlaybackOptions& playbackBefore, const TMainSettings& after,
                         const TPlaybackOptions& playbackAfter);

// Time of day as written to User.ini ("21:30:00") and read back; bad text gives def.
std::string TimeToIniText(TDateTime time);
TDateTime IniTextToTime(std::string_view text, TDateTime def);

// The language code for a system locale such as "zh_CN", "zh_Hant_HK" or "de_DE.UTF-8":
// simplified Chinese "chs", traditional Chinese "cht", anything else "eng".
std::string LanguageForLocale(std::string_view locale);
// The platform language identifier of a locale (2052, 1028, ...), 0 when unknown.
uint16_t LangIdForLocale(std::string_view locale);
// Sets CurrentLanguage from [Language] CurLng (kept as stored when not empty) or else from the
// system locale, and SystemLangID from the locale.
void ChooseLanguage(const IniFile& user, std::string_view systemLocale);

struct TLanguageItem {
    std::string Code;  // the file's base name
    std::string Name;  // [Info] Language
    bool Checked = false;
};
// The language files directly in languagePath that name their language, sorted by code;
// the one matching current (case-insensitively) is checked.
std::vector<TLanguageItem> ListLanguages(const std::string& languagePath, std::string_view current);

}  // namespace sorvel
