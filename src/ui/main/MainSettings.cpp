/*
 * Moves the main window's settings between User.ini and plain structs, and picks the language at
 * start. One table of keys drives this: a row's function gives a typed pointer into the settings
 * or playback object, and Load, Save and SaveChangedSettings walk the rows and hand that pointer
 * to ReadKey or WriteKey, which choose the stored form by its type. These three catch exceptions
 * and return false. The language choices work on the pieces of a split locale name.
 */
#include "ui/main/MainSettings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <type_traits>

#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"
#include "ui/main/WindowPlaces.h"

namespace sorvel {

namespace {

constexpr std::string_view kPlayer = "Player";
constexpr std::string_view kOptions = "Options";
constexpr std::string_view kMain = "frmMain";
constexpr std::string_view kPlayList = "frmPlayList";

// The locale parts that matter here: language, script and territory, from "zh_Hant_TW",
// "zh-TW", "zh_CN.GB18030" or "zh_TW@euro".
struct LocaleParts {
    std::string language, script, territory;
};

// Language and script end up in lower case and the territory in upper case, so later comparisons
// can be exact. "zh-Hant_tw" gives "zh", "hant" and "TW"; an empty locale gives three empty parts.
LocaleParts SplitLocale(std::string_view locale)
{
    // Drops the encoding and the modifier: "zh_CN.GB18030" becomes "zh_CN". Without either,
    // find_first_of gives npos and substr keeps the whole text.
    std::string s(locale.substr(0, locale.find_first_of(".@")));
    std::replace(s.begin(), s.end(), '-', '_');
    LocaleParts parts;
    auto items = SplitString(s, "_");
    if (items.empty()) return parts;
    parts.language = LowerCase(items[0]);
    for (size_t i = 1; i < items.size(); ++i) {
        // Four characters mark a script; of the other pieces the first becomes the territory and
        // later ones are ignored.
        if (items[i].size() == 4)
            parts.script = LowerCase(items[i]);
        else if (parts.territory.empty())
            parts.territory = UpperCase(items[i]);
    }
    return parts;
}

// A script outranks the territory: "zh_Hans_HK" is simplified although "zh_HK" alone is
// traditional. A locale with neither, such as plain "zh", counts as simplified.
bool IsTraditionalChinese(const LocaleParts& p)
{
    if (p.script == "hant") return true;
    if (p.script == "hans") return false;
    return p.territory == "TW" || p.territory == "HK" || p.territory == "MO";
}

}  // namespace

void TMainSettings::CopyUpdateKeys(const IniFile& shipped, IniFile& user, std::string_view language)
{
    const std::string keys[] = {"data_" + std::string(language), "bin", "dll", "sound"};
    for (const auto& key : keys) {
        if (!user.ValueExists("Update", key))
            user.WriteString("Update", key, shipped.ReadString("Update", key, ""));
    }
}

namespace {

// The member at the end of a path of members: Ref<&TMainSettings::Player,
// &TPlayerSettings::Volume>.
template <auto... Path>
TSettingRef Ref(TMainSettings& s, TPlaybackOptions&)
{
    // A left fold over the path: two members read as ((s.*A).*B). The pointer's type picks the
    // alternative of TSettingRef, so a member of an unlisted type doesn't compile.
    return &(s.*....*Path);
}

// This and the next two are shorthand for one member of a fixed struct. They share Ref's
// signature, so a row can hold any of them as a function pointer.
template <auto Member>
TSettingRef PlaybackRef(TMainSettings&, TPlaybackOptions& p)
{
    return &(p.*Member);
}

template <auto Member>
TSettingRef OptionRef(TMainSettings& s, TPlaybackOptions&)
{
    return &(s.Options.*Member);
}

template <auto Member>
TSettingRef PlayerRef(TMainSettings& s, TPlaybackOptions&)
{
    return &(s.Player.*Member);
}

// A station or a file is found again by its id; the stored address stays for later.
bool NoStationPlays(const TMainSettings& s, const IniFile&)
{
    return s.Player.CurPlayID == 0;
}

// Absent means "hide to the tray"; the key appears only once the user chose otherwise.
bool CloseToTrayChanged(const TMainSettings& s, const IniFile& user)
{
    // No key and hiding to the tray compare equal, so nothing is written; a stored false that the
    // user turned back to true differs and is replaced.
    return user.ReadBool(kOptions, "CloseToTray", true) != s.Options.CloseToTray;
}

// Has to be a TDateTime: a bare 0 in a row would store an int, which DefaultOf doesn't find for a
// time member, and the member's old value would become the default.
const TDateTime kMidnight = 0;

}  // namespace

// Built on the first call and shared from then on. A new setting needs its member and one row
// here; loading and saving then pick it up by themselves.
const std::vector<TSettingKey>& MainSettingKeys()
{
    using M = TMainSettings;
    using O = TMainOptions;
    using P = TPlayerSettings;
    using B = TBounds;
    using L = TPlayListSettings;
    using Q = TPlaybackOptions;
    // Empty braces leave the member's value in force as the default. Renaming a key here makes the
    // value stored under the old name unread.
    static const std::vector<TSettingKey> keys = {
        {kMain, "Left", {}, Ref<&M::MainBounds, &B::Left>},
        {kMain, "Top", {}, Ref<&M::MainBounds, &B::Top>},
        {kPlayList, "Left", {}, Ref<&M::PlayList, &L::Bounds, &B::Left>},
        {kPlayList, "Top", {}, Ref<&M::PlayList, &L::Bounds, &B::Top>},
        {kPlayList, "Width", {}, Ref<&M::PlayList, &L::Bounds, &B::Width>},
        {kPlayList, "Height", {}, Ref<&M::PlayList, &L::Bounds, &B::Height>},
        {kPlayList, "Visible", true, Ref<&M::PlayList, &L::Visible>},
        {kPlayList, "TreeVisible", true, Ref<&M::PlayList, &L::TreeVisible>},
        {kPlayList, "ClickMode", true, Ref<&M::PlayList, &L::ClickMode>},

        {kPlayer, "RootNodeIndex", -1, PlayerRef<&P::RootNodeIndex>},
        {kPlayer, "SelectNodeIndex", -1, PlayerRef<&P::SelectNodeIndex>},
        {kPlayer, "SelectItemIndex", 0, PlayerRef<&P::SelectItemIndex>},
        {kPlayer, "CurPlayID", 0, PlayerRef<&P::CurPlayID>},
        {kPlayer, "CurUserUrl", std::string(), PlayerRef<&P::CurUserUrl>, NoStationPlays},
        {kPlayer, "Volume", {}, PlayerRef<&P::Volume>},
        {kPlayer, "Balance", {}, PlayerRef<&P::Balance>},

        {kOptions, "AlwaysOnTop", false, OptionRef<&O::AlwaysOnTop>},
        {kOptions, "TimingShutDown", false, OptionRef<&O::TimingShutDown>},
        {kOptions, "ShutDownTime", kMidnight, OptionRef<&O::ShutDownTime>},
        {kOptions, "EnabledHotkeys", true, OptionRef<&O::EnabledHotkeys>},
        {kOptions, "Reconnect", true, PlaybackRef<&Q::Reconnect>},
        {kOptions, "RetryNum", 99, PlaybackRef<&Q::RetryNum>},
        {kOptions, "RetryDelay", 3, PlaybackRef<&Q::RetryDelay>},
        {kOptions, "ShowHint", true, OptionRef<&O::ShowHint>},
        {kOptions, "EnableSound", false, OptionRef<&O::EnableSound>},
        {kOptions, "AutoUpdate", true, OptionRef<&O::AutoUpdate>},
        {kOptions, "AutoPlay", false, OptionRef<&O::AutoPlay>},
        {kOptions, "AutoHide", false, OptionRef<&O::AutoHide>},
        {kOptions, "VideoFormVisible", true, PlaybackRef<&Q::VideoFormVisible>},
        {kOptions, "TrayIconVisible", true, OptionRef<&O::TrayIconVisible>},
        {kOptions, "TrayClickTree", false, OptionRef<&O::TrayClickTree>},
        {kOptions, "EnabledAnimate", false, OptionRef<&O::EnabledAnimate>},
        {kOptions, "TimingPlay", false, OptionRef<&O::TimingPlay>},
        {kOptions, "TimingPlayTime", kMidnight, OptionRef<&O::TimingPlayTime>},
        {kOptions, "TimingRecord", false, OptionRef<&O::TimingRecord>},
        {kOptions, "TimingRecordStartTime", kMidnight, OptionRef<&O::TimingRecordStartTime>},
        {kOptions, "TimingRecordEndTime", kMidnight, OptionRef<&O::TimingRecordEndTime>},
        {kOptions, "AutoTalkClock", false, OptionRef<&O::AutoTalkClock>},
        {kOptions, "TalkClockInterval", 60, OptionRef<&O::TalkClockInterval>},
        {kOptions, "MuteTalkClock", false, OptionRef<&O::MuteTalkClock>},
        {kOptions, "NotShowCloseForm", false, OptionRef<&O::NotShowCloseForm>},
        // Absent: the value the settings already hold (hide to the tray).
        {kOptions, "CloseToTray", {}, OptionRef<&O::CloseToTray>, CloseToTrayChanged},

        {"Skin", "SkinName", std::string("Default"), Ref<&M::SkinName>},
    };
    return keys;
}

namespace {

// The key's default, or the member's own value for a std::monostate default.
template <typename T>
T DefaultOf(const TSettingKey& key, const T& current)
{
    if (const T* def = std::get_if<T>(&key.Default)) return *def;
    return current;
}

// The pointer's type decides at compile time which read is used. A time is kept as text, and
// missing or malformed text turns into the default through IniTextToTime.
void ReadKey(const IniFile& user, const TSettingKey& key, TSettingRef member)
{
    std::visit(
        [&](auto* value) {
            using T = std::remove_pointer_t<decltype(value)>;
            const T def = DefaultOf(key, *value);
            if constexpr (std::is_same_v<T, bool>)
                *value = user.ReadBool(key.Section, key.Key, def);
            else if constexpr (std::is_same_v<T, int>)
                *value = user.ReadInteger(key.Section, key.Key, def);
            else if constexpr (std::is_same_v<T, std::string>)
                *value = user.ReadString(key.Section, key.Key, def);
            else
                *value = IniTextToTime(user.ReadString(key.Section, key.Key, ""), def);
        },
        member);
}

// The counterpart of ReadKey: a type has to be stored here in the form that ReadKey expects, or it
// would not read back. The last branch is left for TDateTime.
void WriteKey(IniFile& user, const TSettingKey& key, TSettingRef member)
{
    std::visit(
        [&](auto* value) {
            using T = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                user.WriteBool(key.Section, key.Key, *value);
            else if constexpr (std::is_same_v<T, int>)
                user.WriteInteger(key.Section, key.Key, *value);
            else if constexpr (std::is_same_v<T, std::string>)
                user.WriteString(key.Section, key.Key, *value);
            else
                user.WriteString(key.Section, key.Key, TimeToIniText(*value));
        },
        member);
}

}  // namespace

bool TMainSettings::Load(const IniFile& user, const TBounds& workArea, int mainWidth,
                         int mainHeight, TPlaybackOptions& playback)
{
    try {
        const TWindowPlaces places =
            DefaultWindowPlaces(workArea, mainWidth, mainHeight, mainWidth + 30, mainHeight);
        // Has to come before the loop: the rows for the window places have no default, so ReadKey
        // falls back to these values. The main window's Width and Height have no row and stay as
        // set here.
        MainBounds = places.Main;
        PlayList.Bounds = places.List;
        for (const auto& key : MainSettingKeys()) ReadKey(user, key, key.Member(*this, playback));
        // A default looks the same as a stored value once read, so the file is asked directly.
        Options.CloseToTrayStored = user.ValueExists(kOptions, "CloseToTray");
        auto placeStored = [&](std::string_view section) {
            return user.ValueExists(section, "Left") || user.ValueExists(section, "Top");
        };
        MainPlaceStored = placeStored(kMain);
        PlayList.PlaceStored = placeStored(kPlayList);
        return true;
    } catch (...) {
        // The program always starts: the places the tree and the play list reopen at fall back.
        Player.RootNodeIndex = -1;
        Player.SelectNodeIndex = -1;
        Player.SelectItemIndex = 0;
        PlayList.TreeVisible = true;
        PlayList.Visible = true;
        return false;
    }
}

// Rows go out in table order and the language last. An exception ends the loop with the earlier
// rows already handed to user, so false can mean a partly written set.
bool TMainSettings::Save(IniFile& user, std::string_view language,
                         const TPlaybackOptions& playback) const
{
    try {
        // The description hands out writable members; saving reads them from copies.
        TMainSettings values = *this;
        TPlaybackOptions playbackValues = playback;
        for (const auto& key : MainSettingKeys()) {
            if (key.WriteIf && !key.WriteIf(values, user)) continue;
            WriteKey(user, key, key.Member(values, playbackValues));
        }
        user.WriteString("Language", "CurLng", language);
        return true;
    } catch (...) {
        return false;
    }
}

// Compares two snapshots row by row. WriteIf is not asked here: a changed value is reason enough
// to write it. The arguments are copied because the rows hand out writable pointers.
bool SaveChangedSettings(IniFile& user, const TMainSettings& before,
                         const TPlaybackOptions& playbackBefore, const TMainSettings& after,
                         const TPlaybackOptions& playbackAfter)
{
    try {
        TMainSettings was = before, is = after;
        TPlaybackOptions playbackWas = playbackBefore, playbackIs = playbackAfter;
        for (const auto& key : MainSettingKeys()) {
            // Both calls use the same row, so old and now hold the same alternative, and the
            // get_if below can't give null.
            const TSettingRef old = key.Member(was, playbackWas);
            const TSettingRef now = key.Member(is, playbackIs);
            const bool changed = std::visit(
                [&](auto* value) {
                    using T = std::remove_pointer_t<decltype(value)>;
                    const T& previous = **std::get_if<T*>(&old);
                    // Times are stored to the second.
                    if constexpr (std::is_same_v<T, TDateTime>)
                        return TimeToIniText(previous) != TimeToIniText(*value);
                    else
                        return previous != *value;
                },
                now);
            if (changed) WriteKey(user, key, now);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Drops the date and writes the hour without a leading zero: five past nine gives "9:05:00", which
// IniTextToTime accepts as well as "09:05:00".
std::string TimeToIniText(TDateTime time)
{
    const auto p = DecodeDateTime(time);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

// A single bad part rejects the whole text in favour of def. "7:5" reads as 7:05:00 and "21:30" as
// 21:30:00, while "24:00", "1:2:3:4" and "+7:30" give def.
TDateTime IniTextToTime(std::string_view text, TDateTime def)
{
    // "H:MM", "H:MM:SS"; hours 0..23.
    const auto parts = SplitString(Trim(text), ":");
    if (parts.size() < 2 || parts.size() > 3) return def;
    int v[3] = {0, 0, 0};
    const int limits[3] = {23, 59, 59};
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        // The digit check comes before the conversion, so a sign can't slip through, and two
        // digits at most rule out overflow.
        if (part.empty() || part.size() > 2 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return def;
        v[i] = StrToIntDef(part, -1);
        if (v[i] < 0 || v[i] > limits[i]) return def;
    }
    return EncodeTime(v[0], v[1], v[2]);
}

std::string LanguageForLocale(std::string_view locale)
{
    const auto p = SplitLocale(locale);
    if (p.language != "zh") return "eng";
    return IsTraditionalChinese(p) ? "cht" : "chs";
}

uint16_t LangIdForLocale(std::string_view locale)
{
    const auto p = SplitLocale(locale);
    if (p.language == "zh") {
        // The territory is looked at before the script, so "zh_Hans_HK" gives 3076 here while
        // LanguageForLocale gives "chs" for it.
        if (p.territory == "TW") return 1028;
        if (p.territory == "HK") return 3076;
        if (p.territory == "SG") return 4100;
        if (p.territory == "MO") return 5124;
        // Reached for other territories or none: "zh_Hant" gives 1028, "zh_CN" and "zh" give 2052.
        return IsTraditionalChinese(p) ? 1028 : 2052;
    }
    if (p.language == "en") return p.territory == "GB" ? 2057 : 1033;
    return 0;
}

// A failed read counts as no stored choice, so the locale decides. SystemLangID follows the locale
// even when the user has stored another language.
void ChooseLanguage(const IniFile& user, std::string_view systemLocale)
{
    std::string code;
    try {
        code = user.ReadString("Language", "CurLng", "");
    } catch (...) {
        code.clear();
    }
    SystemLangID = LangIdForLocale(systemLocale);
    // The code names folders and files: a stored value that is not a plain code is not trusted.
    CurrentLanguage = AcceptLanguageCode(code, LanguageForLocale(systemLocale));
}

// A missing directory gives an empty list, since ec takes the error instead of an exception; an
// error while advancing ends the loop and keeps what was found.
std::vector<TLanguageItem> ListLanguages(const std::string& languagePath, std::string_view current)
{
    namespace fs = std::filesystem;
    std::vector<TLanguageItem> items;
    std::error_code ec;
    for (fs::directory_iterator it(languagePath, ec), end; !ec && it != end; it.increment(ec)) {
        const auto path = it->path();
        if (UpperCase(path.extension().string()) != ".INI") continue;
        const std::string code = path.stem().string();
        if (!IsValidLanguageCode(code)) continue;  // it could not be chosen safely
        const IniFile file(path.string(), CodePageForLanguage(code));
        const std::string name = file.ReadString("Info", "Language", "");
        if (name.empty()) continue;
        items.push_back({code, name, LowerCase(code) == LowerCase(current)});
    }
    // A directory listing has no useful order here; the menu reads better sorted.
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return CompareText(a.Code, b.Code) < 0; });
    return items;
}

}  // namespace sorvel
