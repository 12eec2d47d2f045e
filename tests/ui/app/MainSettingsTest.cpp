/*
 * Tests how window places, player state and options travel between an INI file and TMainSettings,
 * and how the interface language is chosen. The settings tests prepare an IniFile in a TempDir and
 * run Load, Save or both on it, with the retry values carried beside the settings in a
 * TPlaybackOptions. Load also takes the work area and the main window's size, from which it fills
 * in places the file leaves out. ChooseLanguage leaves its result in the globals CurrentLanguage
 * and SystemLangID, so each check has to follow its own call directly.
 */
#include "ui/main/MainSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"

using namespace sorvel;
using sorvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

const TBounds kWorkArea{0, 0, 1920, 1040};

}  // namespace

TEST(MainSettings, ReadsEveryKindOfValueWithItsFallback)
{
    TempDir dir;
    IniFile ini(
        dir.Write("User.ini",
                  "[Player]\r\nCurPlayID=0x1F\r\nVolume=abc\r\nCurUserUrl=2,http://a/b,c\r\n"
                  "[Options]\r\nRetryNum=0x1F\r\nReconnect=abc\r\nAutoPlay=abc\r\n"
                  "AutoHide=7\r\nShutDownTime=25:00:00\r\nTimingPlayTime=21:30:00\r\n"
                  "TimingRecordStartTime=soon\r\nTalkClockInterval=\r\n"
                  "[frmMain]\r\nLeft=-40\r\n[Skin]\r\nSkinName=Blue\r\n"));
    TMainSettings s;
    TPlaybackOptions playback;
    s.Player.Volume = 55;  // the video window's value is the default
    ASSERT_TRUE(s.Load(ini, kWorkArea, 300, 120, playback));

    // Numbers may be written in hexadecimal: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(s.Player.CurPlayID, 31);
    EXPECT_EQ(s.Player.Volume, 55);
    EXPECT_EQ(s.Player.Balance, 0);
    EXPECT_EQ(s.Player.RootNodeIndex, -1);
    // The value is read as one text, so neither the comma after the number nor the one inside the
    // address splits it.
    EXPECT_EQ(s.Player.CurUserUrl, "2,http://a/b,c");
    EXPECT_EQ(playback.RetryNum, 31);
    EXPECT_TRUE(playback.Reconnect);       // not a number: the default (on)
    EXPECT_FALSE(s.Options.AutoPlay);      // not a number: the default (off)
    EXPECT_TRUE(s.Options.AutoHide);       // any number but 0 is on
    EXPECT_EQ(s.Options.ShutDownTime, 0);  // not a time: midnight
    EXPECT_EQ(TimeToIniText(s.Options.TimingPlayTime), "21:30:00");
    EXPECT_EQ(s.Options.TimingRecordStartTime, 0);
    EXPECT_EQ(s.Options.TalkClockInterval, 60);
    EXPECT_EQ(playback.RetryDelay, 3);
    EXPECT_TRUE(s.Options.EnabledHotkeys);
    EXPECT_TRUE(s.Options.CloseToTray);
    EXPECT_FALSE(s.Options.CloseToTrayStored);
    // Left and Top fall back separately. The stored -40 is kept although it lies left of the work
    // area, Top takes the default 310, and the size is the 300 by 120 passed to Load. One stored
    // coordinate is enough for MainPlaceStored.
    EXPECT_EQ(s.MainBounds, (TBounds{-40, 310, 300, 120}));
    EXPECT_TRUE(s.MainPlaceStored);
    // With no stored place the list gets the default one checked at the end: 1920 - 300 - 330
    // leaves 1290, half of it is 645, and 645 + 300 puts the list at 945; (1040 - 420) / 2 gives
    // the top, 310. The main window's stored -40 does not shift it.
    EXPECT_FALSE(s.PlayList.PlaceStored);
    EXPECT_EQ(s.SkinName, "Blue");
    EXPECT_TRUE(s.PlayList.Visible);
    EXPECT_TRUE(s.PlayList.TreeVisible);
    EXPECT_TRUE(s.PlayList.ClickMode);
    // The default places: side by side and top-aligned in the middle of the work area.
    EXPECT_EQ(s.PlayList.Bounds, (TBounds{945, 310, 330, 420}));
}

TEST(MainSettings, SaveThenLoadGivesTheSameValues)
{
    TempDir dir;
    TMainSettings out;
    // The fourth value, CurPlayID, has to be 0: with a station playing, Save would leave the new
    // address out of the file.
    out.Player = {2, 7, 3, 0, "2,http://radio.example/live", 40, -20};
    out.Options.AlwaysOnTop = true;
    out.Options.TimingShutDown = true;
    out.Options.ShutDownTime = IniTextToTime("23:05:09", 0);
    TPlaybackOptions outPlayback;
    // Zero has to survive as a real value; taken for "not set", it would come back as the default
    // number of retries.
    outPlayback.RetryNum = 0;
    outPlayback.RetryDelay = 10;
    out.Options.EnableSound = true;
    out.Options.TrayIconVisible = false;
    out.Options.TimingRecordEndTime = IniTextToTime("6:00:00", 0);
    out.Options.TalkClockInterval = 15;
    out.Options.NotShowCloseForm = true;
    out.MainBounds = {100, 200, 300, 120};
    // These flags load as true when their keys are absent, so reading false back shows that they
    // were written.
    out.PlayList = {{400, 200, 330, 500}, false, false, false};
    out.SkinName = "Green";
    IniFile ini(dir.File("User.ini"));
    ASSERT_TRUE(out.Save(ini, "cht", outPlayback));

    TMainSettings in;
    TPlaybackOptions inPlayback;
    ASSERT_TRUE(in.Load(ini, kWorkArea, 300, 120, inPlayback));
    EXPECT_EQ(in.Player.RootNodeIndex, 2);
    EXPECT_EQ(in.Player.SelectNodeIndex, 7);
    EXPECT_EQ(in.Player.SelectItemIndex, 3);
    EXPECT_EQ(in.Player.CurUserUrl, "2,http://radio.example/live");
    EXPECT_EQ(in.Player.Volume, 40);
    EXPECT_EQ(in.Player.Balance, -20);
    EXPECT_TRUE(in.Options.AlwaysOnTop);
    EXPECT_TRUE(in.Options.TimingShutDown);
    EXPECT_EQ(TimeToIniText(in.Options.ShutDownTime), "23:05:09");
    EXPECT_EQ(inPlayback.RetryNum, 0);
    EXPECT_EQ(inPlayback.RetryDelay, 10);
    EXPECT_TRUE(in.Options.EnableSound);
    EXPECT_FALSE(in.Options.TrayIconVisible);
    EXPECT_EQ(TimeToIniText(in.Options.TimingRecordEndTime), "6:00:00");
    EXPECT_EQ(in.Options.TalkClockInterval, 15);
    EXPECT_TRUE(in.Options.NotShowCloseForm);
    EXPECT_EQ(in.MainBounds, out.MainBounds);
    EXPECT_EQ(in.PlayList.Bounds, out.PlayList.Bounds);
    EXPECT_FALSE(in.PlayList.Visible);
    EXPECT_FALSE(in.PlayList.TreeVisible);
    EXPECT_FALSE(in.PlayList.ClickMode);
    EXPECT_EQ(in.SkinName, "Green");
    EXPECT_EQ(ini.ReadString("Language", "CurLng", ""), "cht");
    EXPECT_EQ(ini.ReadString("Options", "ShutDownTime", ""), "23:05:09");
}

TEST(MainSettings, CloseToTrayIsWrittenOnlyWhenItDiffersFromTheFile)
{
    struct Case {
        const char* stored;  // nullptr: no key
        bool field;
        const char* expected;  // nullptr: still no key
    };
    // An absent key already means true, so true adds nothing to the file, while false has to be
    // written as 0. Over a stored 0, true must be written as 1, or the next Load would read false
    // again.
    const Case cases[] = {
        {nullptr, true, nullptr},  // absent means "hide to the tray"
        {nullptr, false, "0"},
        {"0", true, "1"},
        {"0", false, "0"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        IniFile ini(dir.Write(
            "User.ini",
            c.stored ? std::string("[Options]\nCloseToTray=") + c.stored + "\n" : std::string()));
        TMainSettings s;
        TPlaybackOptions playback;
        // Load has to run before the field is changed: it sets CloseToTray itself and notes in
        // CloseToTrayStored whether the key was there.
        ASSERT_TRUE(s.Load(ini, kWorkArea, 300, 120, playback));
        EXPECT_EQ(s.Options.CloseToTrayStored, c.stored != nullptr);
        s.Options.CloseToTray = c.field;
        ASSERT_TRUE(s.Save(ini, "eng", playback));
        if (c.expected)
            EXPECT_EQ(ini.ReadString("Options", "CloseToTray", "?"), c.expected);
        else
            EXPECT_FALSE(ini.ValueExists("Options", "CloseToTray"));
    }
}

// With CurPlayID 42 Save leaves the stored address alone although CurUserUrl holds another one;
// with 0 the same object writes its own. Both calls use one file, so the first check also shows
// that the old key is not lost.
TEST(MainSettings, StoredAddressIsKeptWhileAStationPlays)
{
    TempDir dir;
    IniFile ini(dir.Write("User.ini", "[Player]\nCurUserUrl=1,rtsp://old\n"));
    TMainSettings s;
    s.Player.CurPlayID = 42;
    s.Player.CurUserUrl = "2,http://new";
    ASSERT_TRUE(s.Save(ini, "eng", {}));
    EXPECT_EQ(ini.ReadString("Player", "CurUserUrl", ""), "1,rtsp://old");
    s.Player.CurPlayID = 0;
    ASSERT_TRUE(s.Save(ini, "eng", {}));
    EXPECT_EQ(ini.ReadString("Player", "CurUserUrl", ""), "2,http://new");
}

// Every key as the stored files spell it, each with a value other than its default: a key misspelt
// in the description, or one that Load or Save skips, comes back different.
TEST(MainSettings, EveryDescribedKeyRoundTrips)
{
    const std::vector<std::array<const char*, 3>> stored = {
        {"frmMain", "Left", "17"},
        {"frmMain", "Top", "23"},
        {"frmPlayList", "Left", "317"},
        {"frmPlayList", "Top", "29"},
        {"frmPlayList", "Width", "411"},
        {"frmPlayList", "Height", "503"},
        {"frmPlayList", "Visible", "0"},
        {"frmPlayList", "TreeVisible", "0"},
        {"frmPlayList", "ClickMode", "0"},
        {"Player", "RootNodeIndex", "4"},
        {"Player", "SelectNodeIndex", "9"},
        {"Player", "SelectItemIndex", "2"},
        {"Player", "CurPlayID", "0"},  // the address is written only while no station plays
        {"Player", "CurUserUrl", "2,http://127.0.0.1/live"},
        {"Player", "Volume", "37"},
        {"Player", "Balance", "-12"},
        {"Options", "AlwaysOnTop", "1"},
        {"Options", "TimingShutDown", "1"},
        {"Options", "ShutDownTime", "23:05:09"},
        {"Options", "EnabledHotkeys", "0"},
        {"Options", "Reconnect", "0"},
        {"Options", "RetryNum", "7"},
        {"Options", "RetryDelay", "11"},
        {"Options", "ShowHint", "0"},
        {"Options", "EnableSound", "1"},
        {"Options", "AutoUpdate", "0"},
        {"Options", "AutoPlay", "1"},
        {"Options", "AutoHide", "1"},
        {"Options", "VideoFormVisible", "0"},
        {"Options", "TrayIconVisible", "0"},
        {"Options", "TrayClickTree", "1"},
        {"Options", "EnabledAnimate", "1"},
        {"Options", "TimingPlay", "1"},
        {"Options", "TimingPlayTime", "6:30:00"},
        {"Options", "TimingRecord", "1"},
        {"Options", "TimingRecordStartTime", "7:15:00"},
        {"Options", "TimingRecordEndTime", "8:45:30"},
        {"Options", "AutoTalkClock", "1"},
        {"Options", "TalkClockInterval", "15"},
        {"Options", "MuteTalkClock", "1"},
        {"Options", "NotShowCloseForm", "1"},
        {"Options", "CloseToTray", "0"},
        {"Skin", "SkinName", "Blue"},
    };
    // This compares counts only; spelling is checked by the round trip below. A key added to the
    // description fails here until it gets a row, whose value should differ from the default.
    EXPECT_EQ(MainSettingKeys().size(), stored.size()) << "a described key is not listed here";
    TempDir dir;
    std::map<std::string, std::string> sections;
    for (const auto& [section, key, value] : stored)
        sections[section] += std::string(key) + "=" + value + "\n";
    std::string text;
    for (const auto& [section, lines] : sections) text += "[" + section + "]\n" + lines;
    const IniFile in(dir.Write("In.ini", text));

    TMainSettings s;
    TPlaybackOptions playback;
    ASSERT_TRUE(s.Load(in, kWorkArea, 300, 120, playback));
    // A new file is needed here: in the input file, a key that Save skips would still hold its old
    // value and pass, whereas here it reads as "(missing)".
    IniFile out(dir.File("Out.ini"));
    ASSERT_TRUE(s.Save(out, "chs", playback));
    for (const auto& [section, key, value] : stored)
        EXPECT_EQ(out.ReadString(section, key, "(missing)"), value) << section << " " << key;
    EXPECT_EQ(out.ReadString("Language", "CurLng", ""), "chs");
}

TEST(MainSettings, UnwritableFileIsReportedNotThrown)
{
    TempDir dir;
    // The folder is never created, so the file cannot be written. The failure shows up as the
    // result of Save, not when the IniFile is made.
    IniFile ini(dir.File("missing-folder/User.ini"));
    TMainSettings s;
    EXPECT_FALSE(s.Save(ini, "eng", {}));
}

// A key the user's file lacks is copied from the shipped one, and one that neither file has is
// written empty. The data key is named after the language passed in, so "eng" gives data_eng and
// no data_chs.
TEST(MainSettings, UpdateKeysAreSeededFromTheShippedFile)
{
    TempDir dir;
    const IniFile shipped(dir.Write("Sorvel.ini", "[Update]\ndata_eng=2024.1\nbin=1.0\n"));
    IniFile user(dir.Write("User.ini", "[Update]\nbin=2.0\n"));
    TMainSettings::CopyUpdateKeys(shipped, user, "eng");
    EXPECT_EQ(user.ReadString("Update", "data_eng", "?"), "2024.1");
    EXPECT_EQ(user.ReadString("Update", "bin", "?"), "2.0");  // the user's value stays
    EXPECT_TRUE(user.ValueExists("Update", "dll"));           // written, empty
    // The fallback "?" tells an empty value from a missing key; with an empty fallback both would
    // look alike.
    EXPECT_EQ(user.ReadString("Update", "sound", "?"), "");
    EXPECT_FALSE(user.ValueExists("Update", "data_chs"));
}

TEST(MainSettings, TimeTexts)
{
    struct Case {
        const char* text;
        const char* expected;  // nullptr: the default
    };
    // Seconds may be left out and outer spaces are ignored. The hour comes back without padding,
    // so 07:05 becomes 7:05:00. An hour of 24 or a minute of 60 is refused, not carried over.
    const Case cases[] = {
        {"21:30:00", "21:30:00"},   {"0:00:00", "0:00:00"}, {"07:05", "7:05:00"},
        {" 23:59:59 ", "23:59:59"}, {"24:00:00", nullptr},  {"12:60:00", nullptr},
        {"abc", nullptr},           {"", nullptr},          {"1:2:3:4", nullptr},
        {"-1:00:00", nullptr},      {"9:3x", nullptr},
    };
    for (const auto& c : cases) {
        // The default is -1 because no time of day has that value; 0 could not be told from
        // midnight.
        const TDateTime t = IniTextToTime(c.text, -1);
        if (c.expected)
            EXPECT_EQ(TimeToIniText(t), c.expected) << c.text;
        else
            EXPECT_EQ(t, -1) << c.text;
    }
}

TEST(ChooseLanguage, MapsTheSystemLocale)
{
    struct Case {
        const char* locale;
        const char* code;
        uint16_t langId;
    };
    // For Chinese, a script in the locale decides the code while the region decides the number:
    // zh_Hant_SG is cht with 4100, zh_Hans_HK is chs with 3076. Without a script the region
    // decides both. Other languages get "eng", and the number is 0 where none is known, as for
    // de_DE.
    const Case cases[] = {
        {"zh_CN", "chs", 2052},
        {"zh_CN.UTF-8", "chs", 2052},
        {"zh_TW", "cht", 1028},
        {"zh_HK", "cht", 3076},
        {"zh_MO", "cht", 5124},
        {"zh_Hant_SG", "cht", 4100},
        {"zh-Hant", "cht", 1028},
        {"zh_SG", "chs", 4100},
        {"zh_Hans_HK", "chs", 3076},
        {"en_US.UTF-8", "eng", 1033},
        {"de_DE", "eng", 0},
        {"C", "eng", 0},
        {"", "eng", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageForLocale(c.locale), c.code) << c.locale;
        EXPECT_EQ(LangIdForLocale(c.locale), c.langId) << c.locale;
    }
}

TEST(ChooseLanguage, StoredCodeWinsAsWritten)
{
    TempDir dir;
    const IniFile stored(dir.Write("User.ini", "[Language]\nCurLng=CHS\n"));
    // The locale still sets SystemLangID when a stored code wins, so the two globals may stand for
    // different languages.
    ChooseLanguage(stored, "en_US");
    EXPECT_EQ(CurrentLanguage, "CHS");
    EXPECT_EQ(SystemLangID, 1033);

    const IniFile empty(dir.Write("Empty.ini", "[Language]\nCurLng=\n"));
    ChooseLanguage(empty, "zh_TW");
    EXPECT_EQ(CurrentLanguage, "cht");
    ChooseLanguage(IniFile(dir.File("none.ini")), "fr_FR");
    EXPECT_EQ(CurrentLanguage, "eng");

    // A stored code that is not a plain name never reaches the paths built from it.
    for (const char* bad : {"../x", "/etc", "a b", "chs.ini"}) {
        const IniFile evil(dir.Write("Evil.ini", std::string("[Language]\nCurLng=") + bad + "\n"));
        // The locale gives "chs", unlike the "eng" left by the call above, so the first pass shows
        // that a new choice was made.
        ChooseLanguage(evil, "zh_CN");
        EXPECT_EQ(CurrentLanguage, "chs") << bad;
    }
}

TEST(ChooseLanguage, MenuListsNamedLanguageFiles)
{
    TempDir dir;
    dir.Write("eng.ini", "[Info]\nLanguage=English\n");
    dir.Write("chs.INI", "[Info]\nLanguage=简体中文\n");
    dir.Write("draft.ini", "[Info]\nLanguage=\n");  // unnamed: not offered
    dir.Write("notes.txt", "[Info]\nLanguage=Notes\n");
    dir.Write("a b.ini", "[Info]\nLanguage=Spaced\n");  // not a plain code: not offered
    // A folder named like a language must not be listed; it would make the count below three.
    fs::create_directories(dir.File("chs"));
    // The current code is matched without regard to case, so "CHS" ticks chs. The result is in
    // code order, not in the order the files were written.
    const auto items = ListLanguages(dir.Path(), "CHS");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Code, "chs");
    EXPECT_EQ(items[0].Name, "简体中文");
    EXPECT_TRUE(items[0].Checked);
    EXPECT_EQ(items[1].Code, "eng");
    EXPECT_FALSE(items[1].Checked);
}
