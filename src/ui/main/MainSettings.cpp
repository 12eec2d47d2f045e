#include "ui/main/MainSettings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"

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

LocaleParts SplitLocale(std::string_view locale)
{
    std::string s(locale.substr(0, locale.find_first_of(".@")));
    std::replace(s.begin(), s.end(), '-', '_');
    LocaleParts parts;
    auto items = SplitString(s, "_");
    if (items.empty()) return parts;
    parts.language = LowerCase(items[0]);
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].size() == 4)
            parts.script = LowerCase(items[i]);
        else if (parts.territory.empty())
            parts.territory = UpperCase(items[i]);
    }
    return parts;
}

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

bool TMainSettings::Load(const IniFile& user, const TBounds& workArea, int mainWidth,
                         int mainHeight)
{
    try {
        Player.RootNodeIndex = user.ReadInteger(kPlayer, "RootNodeIndex", -1);
        Player.SelectNodeIndex = user.ReadInteger(kPlayer, "SelectNodeIndex", -1);
        Player.SelectItemIndex = user.ReadInteger(kPlayer, "SelectItemIndex", 0);
        Player.CurPlayID = user.ReadInteger(kPlayer, "CurPlayID", 0);
        Player.CurUserUrl = user.ReadString(kPlayer, "CurUserUrl", "");
        Player.Volume = user.ReadInteger(kPlayer, "Volume", Player.Volume);
        Player.Balance = user.ReadInteger(kPlayer, "Balance", Player.Balance);

        auto& o = Options;
        auto readBool = [&](std::string_view key, bool def) {
            return user.ReadBool(kOptions, key, def);
        };
        auto readTime = [&](std::string_view key) {
            return IniTextToTime(user.ReadString(kOptions, key, ""), 0);
        };
        o.AlwaysOnTop = readBool("AlwaysOnTop", false);
        o.TimingShutDown = readBool("TimingShutDown", false);
        o.ShutDownTime = readTime("ShutDownTime");
        o.EnabledHotkeys = readBool("EnabledHotkeys", true);
        o.Reconnect = readBool("Reconnect", true);
        o.RetryNum = user.ReadInteger(kOptions, "RetryNum", 99);
        o.RetryDelay = user.ReadInteger(kOptions, "RetryDelay", 3);
        o.ShowHint = readBool("ShowHint", true);
        o.EnableSound = readBool("EnableSound", false);
        o.AutoUpdate = readBool("AutoUpdate", true);
        o.AutoPlay = readBool("AutoPlay", false);
        o.AutoHide = readBool("AutoHide", false);
        o.VideoFormVisible = readBool("VideoFormVisible", true);
        o.EnabledAnimate = readBool("EnabledAnimate", false);
        o.TrayIconVisible = readBool("TrayIconVisible", true);
        o.TrayClickTree = readBool("TrayClickTree", false);
        o.TimingPlay = readBool("TimingPlay", false);
        o.TimingPlayTime = readTime("TimingPlayTime");
        o.TimingRecord = readBool("TimingRecord", false);
        o.TimingRecordStartTime = readTime("TimingRecordStartTime");
        o.TimingRecordEndTime = readTime("TimingRecordEndTime");
        o.AutoTalkClock = readBool("AutoTalkClock", false);
        o.TalkClockInterval = user.ReadInteger(kOptions, "TalkClockInterval", 60);
        o.MuteTalkClock = readBool("MuteTalkClock", false);
        o.NotShowCloseForm = readBool("NotShowCloseForm", false);
        o.CloseToTrayStored = user.ValueExists(kOptions, "CloseToTray");
        if (o.CloseToTrayStored) o.CloseToTray = readBool("CloseToTray", true);

        const TBounds mainDef = DefaultMainBounds(workArea, mainWidth, mainHeight);
        MainBounds = {user.ReadInteger(kMain, "Left", mainDef.Left),
                      user.ReadInteger(kMain, "Top", mainDef.Top), mainWidth, mainHeight};

        SkinName = user.ReadString("Skin", "SkinName", "Default");

        const TBounds listDef = DefaultPlayListBounds(MainBounds);
        PlayList.Bounds = {user.ReadInteger(kPlayList, "Left", listDef.Left),
                           user.ReadInteger(kPlayList, "Top", listDef.Top),
                           user.ReadInteger(kPlayList, "Width", listDef.Width),
                           user.ReadInteger(kPlayList, "Height", listDef.Height)};
        PlayList.Visible = user.ReadBool(kPlayList, "Visible", true);
        PlayList.TreeVisible = user.ReadBool(kPlayList, "TreeVisible", true);
        PlayList.ClickMode = user.ReadBool(kPlayList, "ClickMode", true);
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

bool TMainSettings::Save(IniFile& user, std::string_view language) const
{
    try {
        user.WriteInteger(kMain, "Left", MainBounds.Left);
        user.WriteInteger(kMain, "Top", MainBounds.Top);
        user.WriteInteger(kPlayList, "Left", PlayList.Bounds.Left);
        user.WriteInteger(kPlayList, "Top", PlayList.Bounds.Top);
        user.WriteInteger(kPlayList, "Width", PlayList.Bounds.Width);
        user.WriteInteger(kPlayList, "Height", PlayList.Bounds.Height);
        user.WriteBool(kPlayList, "Visible", PlayList.Visible);
        user.WriteBool(kPlayList, "TreeVisible", PlayList.TreeVisible);
        user.WriteBool(kPlayList, "ClickMode", PlayList.ClickMode);

        user.WriteInteger(kPlayer, "RootNodeIndex", Player.RootNodeIndex);
        user.WriteInteger(kPlayer, "SelectNodeIndex", Player.SelectNodeIndex);
        user.WriteInteger(kPlayer, "SelectItemIndex", Player.SelectItemIndex);
        user.WriteInteger(kPlayer, "CurPlayID", Player.CurPlayID);
        // A station or a file is found again by its id; the stored address stays for later.
        if (Player.CurPlayID == 0) user.WriteString(kPlayer, "CurUserUrl", Player.CurUserUrl);
        user.WriteInteger(kPlayer, "Volume", Player.Volume);
        user.WriteInteger(kPlayer, "Balance", Player.Balance);

        const auto& o = Options;
        auto writeBool = [&](std::string_view key, bool v) { user.WriteBool(kOptions, key, v); };
        auto writeTime = [&](std::string_view key, TDateTime t) {
            user.WriteString(kOptions, key, TimeToIniText(t));
        };
        writeBool("AlwaysOnTop", o.AlwaysOnTop);
        writeBool("TimingShutDown", o.TimingShutDown);
        writeTime("ShutDownTime", o.ShutDownTime);
        writeBool("EnabledHotkeys", o.EnabledHotkeys);
        writeBool("Reconnect", o.Reconnect);
        user.WriteInteger(kOptions, "RetryNum", o.RetryNum);
        user.WriteInteger(kOptions, "RetryDelay", o.RetryDelay);
        writeBool("ShowHint", o.ShowHint);
        writeBool("EnableSound", o.EnableSound);
        writeBool("AutoUpdate", o.AutoUpdate);
        writeBool("AutoPlay", o.AutoPlay);
        writeBool("AutoHide", o.AutoHide);
        writeBool("VideoFormVisible", o.VideoFormVisible);
        writeBool("TrayIconVisible", o.TrayIconVisible);
        writeBool("TrayClickTree", o.TrayClickTree);
        writeBool("EnabledAnimate", o.EnabledAnimate);
        writeBool("TimingPlay", o.TimingPlay);
        writeTime("TimingPlayTime", o.TimingPlayTime);
        writeBool("TimingRecord", o.TimingRecord);
        writeTime("TimingRecordStartTime", o.TimingRecordStartTime);
        writeTime("TimingRecordEndTime", o.TimingRecordEndTime);
        writeBool("AutoTalkClock", o.AutoTalkClock);
        user.WriteInteger(kOptions, "TalkClockInterval", o.TalkClockInterval);
        writeBool("MuteTalkClock", o.MuteTalkClock);
        writeBool("NotShowCloseForm", o.NotShowCloseForm);
        // Absent means "hide to the tray"; the key appears only once the user chose otherwise.
        if (user.ReadBool(kOptions, "CloseToTray", true) != o.CloseToTray)
            writeBool("CloseToTray", o.CloseToTray);

        user.WriteString("Skin", "SkinName", SkinName);
        user.WriteString("Language", "CurLng", language);
        return true;
    } catch (...) {
        return false;
    }
}

TBounds DefaultMainBounds(const TBounds& workArea, int mainWidth, int mainHeight)
{
    // Integer division truncates towards zero, as the placement always did.
    return {workArea.Left + (workArea.Width - 2 * mainWidth) / 2,
            workArea.Top + (workArea.Height - mainHeight) / 2, mainWidth, mainHeight};
}

TBounds DefaultPlayListBounds(const TBounds& mainBounds)
{
    return {mainBounds.Right(), mainBounds.Top, mainBounds.Width + 30, mainBounds.Height};
}

TBounds KeepOnScreen(const TBounds& window, const std::vector<TBounds>& screens,
                     const TBounds& primaryWorkArea)
{
    // A sliver at a screen's edge is as good as lost: ask for a grip the user can drag.
    const int needW = std::min(window.Width, 32), needH = std::min(window.Height, 16);
    for (const auto& s : screens) {
        const int w = std::min(window.Right(), s.Right()) - std::max(window.Left, s.Left);
        const int h = std::min(window.Bottom(), s.Bottom()) - std::max(window.Top, s.Top);
        if (w >= std::max(needW, 1) && h >= std::max(needH, 1)) return window;
    }
    const auto& p = primaryWorkArea;
    TBounds moved = window;
    moved.Left = std::max(p.Left, std::min(window.Left, p.Right() - window.Width));
    moved.Top = std::max(p.Top, std::min(window.Top, p.Bottom() - window.Height));
    return moved;
}

void KeepWindowsOnScreen(TBounds& main, TBounds& list, const std::vector<TBounds>& screens,
                         const TBounds& primaryWorkArea)
{
    const TBounds mainOn = KeepOnScreen(main, screens, primaryWorkArea);
    const TBounds listOn = KeepOnScreen(list, screens, primaryWorkArea);
    if (mainOn == main || listOn == list) {
        main = mainOn;
        list = listOn;
        return;
    }
    const int left = std::min(main.Left, list.Left), top = std::min(main.Top, list.Top);
    const TBounds both{left, top, std::max(main.Right(), list.Right()) - left,
                       std::max(main.Bottom(), list.Bottom()) - top};
    const TBounds bothOn = KeepOnScreen(both, screens, primaryWorkArea);
    for (TBounds* w : {&main, &list}) {
        w->Left += bothOn.Left - both.Left;
        w->Top += bothOn.Top - both.Top;
    }
}

std::string TimeToIniText(TDateTime time)
{
    const auto p = DecodeDateTime(time);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

TDateTime IniTextToTime(std::string_view text, TDateTime def)
{
    // "H:MM", "H:MM:SS"; hours 0..23.
    const auto parts = SplitString(Trim(text), ":");
    if (parts.size() < 2 || parts.size() > 3) return def;
    int v[3] = {0, 0, 0};
    const int limits[3] = {23, 59, 59};
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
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
        if (p.territory == "TW") return 1028;
        if (p.territory == "HK") return 3076;
        if (p.territory == "SG") return 4100;
        if (p.territory == "MO") return 5124;
        return IsTraditionalChinese(p) ? 1028 : 2052;
    }
    if (p.language == "en") return p.territory == "GB" ? 2057 : 1033;
    return 0;
}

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
