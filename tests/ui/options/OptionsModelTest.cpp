// The options dialog's rules and what its OK writes, without a display: the buffer times, the
// hotkey texts, the proxy pages' choices, and exactly which keys of User.ini, the registry store
// and the log-on start folder change.
#include <gtest/gtest.h>

#include <filesystem>

#include "OptionsFixture.h"
#include "engines/ProxyU.h"
#include "platform/DateTime.h"
#include "platform/hotkeys/KeyTable.h"
#include "ui/options/Autostart.h"
#include "ui/options/OptionsModel.h"

using namespace sorvel;

namespace {

// The same setting comes out in two forms: WmpBufferTimeMs gives a number in milliseconds,
// RealBufferTime a text in seconds. Their lower limits differ as well, since "0" becomes 1000 ms
// for the one and stays "0" for the other. Text that is no number falls back to 15 seconds for
// Windows Media but to 5 for RealPlayer.
TEST(OptionsRules, BufferTimesFollowTheSwitchAndTheirLimits)
{
    struct Case {
        bool on;
        const char* text;
        int wmpMs;
        const char* real;
    };
    const Case cases[] = {
        {false, "30", 5000, "5"},   // off: the players' 5 seconds, whatever the field shows
        {true, "90", 60000, "90"},  // Windows Media stops at 60, RealPlayer at 300
        {true, "400", 60000, "300"}, {true, "0", 1000, "0"},
        {true, "x", 15000, "5"},  // not a number
        {true, "12", 12000, "12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WmpBufferTimeMs(c.on, c.text), c.wmpMs) << c.on << " " << c.text;
        EXPECT_EQ(RealBufferTime(c.on, c.text), c.real) << c.on << " " << c.text;
    }
}

TEST(OptionsRules, HotkeyTextsRoundTrip)
{
    struct Case {
        int modifiers, key;
        const char* text;
    };
    const Case cases[] = {
        {kModCtrl | kModAlt, 107, "Ctrl + Alt + Num +"},  // the key's own name holds a "+"
        {kModCtrl | kModShift, 'P', "Ctrl + Shift + P"},
        {kModCtrl | kModAlt | kModShift, 116, "Ctrl + Alt + Shift + F5"},
        {kModAlt, 109, "Alt + Num -"},
        {0, 116, "F5"},
        {0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HotkeyText(c.modifiers, c.key), c.text);
        // Starting at -1 gives the last case its meaning: the empty text has to set both outputs
        // to 0, not leave them untouched.
        int m = -1, k = -1;
        ParseHotkeyText(c.text, m, k);
        EXPECT_EQ(m, c.modifiers) << c.text;
        EXPECT_EQ(k, c.key) << c.text;
    }
}

// The held modifiers are used as they are; Ctrl + Alt is added only when none is held and the key
// is not a function key. Backspace empties the field even while Ctrl is down.
TEST(OptionsRules, CapturedKeysBecomeTexts)
{
    struct Case {
        int vk, held;
        const char* text;
    };
    const Case cases[] = {
        {116, kModCtrl | kModShift, "Ctrl + Shift + F5"},
        {116, 0, "F5"},              // a function key may stand alone
        {'P', 0, "Ctrl + Alt + P"},  // any other key alone takes Ctrl + Alt
        {107, 0, "Ctrl + Alt + Num +"},
        {17, kModCtrl, "Ctrl + "},  // only a modifier: cleared on release
        {8, kModCtrl, ""},          // Backspace empties the field
        {255, 0, ""},               // a key without a name
    };
    for (const auto& c : cases) EXPECT_EQ(CapturedHotkeyText(c.vk, c.held), c.text) << c.vk;
}

TEST(OptionsRules, ProxyChoicesPerProtocol)
{
    TRealProxy real;
    ChooseRealProxy(real, 1, pcUse);  // PNA
    RealProxyHost(real, 1) = "pna.example";
    EXPECT_EQ(real.PNAProxySupport, "1");
    EXPECT_EQ(RealProxyChoice(real, 1), pcUse);
    EXPECT_EQ(RealProxyChoice(real, 2), pcNo);
    // After this call PNA has both its own use flag and the shared auto-detect flag set. Its
    // choice must still read pcUse, so the use flag has to be looked at before the shared one.
    ChooseRealProxy(real, 2, pcAuto);  // RTSP shares the auto-detect flag with PNA
    EXPECT_EQ(real.RTSPPNMProxyAutoConfig, "1");
    EXPECT_EQ(real.PNAProxySupport, "1");
    EXPECT_EQ(RealProxyChoice(real, 1), pcUse) << "its use flag still holds";
    ChooseRealProxy(real, 0, pcNo);
    EXPECT_EQ(RealProxyChoice(real, 0), pcNo);

    std::string host, port;
    // By now real has a PNA host in use and RTSP on automatic, yet neither counts as a simple
    // proxy. Only the Windows Media HTTP host added below yields a host and port.
    EXPECT_FALSE(SimpleProxyOf(real, TWmpProxy{}, host, port));
    TWmpProxy wmp;
    // The leading 2 is what reads back as pcUse at the end of the test, whereas pcAuto is stored
    // as 3.
    wmp.HTTP = {2, "wmp.example", 3128};
    ASSERT_TRUE(SimpleProxyOf(real, wmp, host, port));
    EXPECT_EQ(host + ":" + port, "wmp.example:3128");
    ChooseWmpProxy(wmp.MMS, pcAuto);
    EXPECT_EQ(wmp.MMS.ProxyStyle, 3);
    EXPECT_EQ(WmpProxyChoice(wmp.HTTP), pcUse);
}

TEST(Autostart, EntryAppearsAndGoesWithTheSwitch)
{
    test::TempDir dir;
    const std::string file = dir.File("autostart/sorvel.desktop");
    EXPECT_FALSE(AutostartEnabled(file));
    ASSERT_TRUE(SetAutostart(file, true, "/opt/my $dir/Sorvel", "Sorvel"));
    EXPECT_TRUE(AutostartEnabled(file));
    const std::string entry = test::ReadBytes(file);
    // The path holds a space and a dollar sign on purpose. The double quotes keep it one argument
    // despite the space, and in the file a single backslash stands before the dollar sign.
    EXPECT_NE(entry.find("Exec=\"/opt/my \\$dir/Sorvel\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
    // Switching off needs neither program nor name, so both may be empty.
    ASSERT_TRUE(SetAutostart(file, false, "", ""));
    EXPECT_FALSE(AutostartEnabled(file));
    EXPECT_TRUE(SetAutostart(file, false, "", "")) << "off twice changes nothing";
}

TEST(Autostart, FileNameFollowsXdgConfigHome)
{
    const char* old = getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv runs, because changing the variable may invalidate the
    // pointer that getenv returned.
    const std::string keep = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
    EXPECT_EQ(AutostartFileName(), "/home/u/.cfg/autostart/sorvel.desktop");
    // Here old serves only as a null test. A variable that was not set is removed again instead of
    // being left empty, so later tests find the environment as it was.
    if (old)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// Each case edits one thing in the values the dialog showed; OK must write exactly its keys.
TEST(OptionsApply, WritesExactlyTheChangedKeys)
{
    // The two key lists use the form ChangedKeys returns: "[section]key" in lower case, separated
    // by spaces and in alphabetical order, whatever order the edit used. As edit is a plain
    // function pointer, its lambdas cannot capture anything.
    struct Case {
        const char* what;
        void (*edit)(TOptionsValues&);
        const char* userIniKeys;
        const char* storeKeys;
    };
    // An edit yields a key only if it moves the value away from what was shown. Setting
    // CloseToTray to false, for example, counts because the dialog shows it as true.
    const Case cases[] = {
        {"nothing", [](TOptionsValues&) {}, "", ""},
        {"auto play", [](TOptionsValues& v) { v.AutoPlay = true; }, "[options]autoplay", ""},
        {"retry delay", [](TOptionsValues& v) { v.RetryDelay = 9; }, "[options]retrydelay", ""},
        {"shut-down time",
         [](TOptionsValues& v) {
             v.TimingShutDown = true;
             v.ShutDownTime = EncodeTime(23, 15, 0, 400);
         },
         "[options]shutdowntime [options]timingshutdown", ""},
        {"close choice", [](TOptionsValues& v) { v.CloseToTray = false; }, "[options]closetotray",
         ""},
        {"one hotkey row",
         [](TOptionsValues& v) {
             // The text carries the new combination and the flag marks the row as set. The case
             // after this one sets the flag alone: the text still names the old combination, so no
             // key may change.
             v.HotkeyTexts[hkMute] = "Ctrl + Alt + Num +";
             v.HotkeyEdited[hkMute] = true;
         },
         "[hotkeys]mute", ""},
        {"hotkey set to what it was", [](TOptionsValues& v) { v.HotkeyEdited[hkPlay] = true; }, "",
         ""},
        {"buffer on",
         [](TOptionsValues& v) {
             // Switching the buffer on leaves User.ini alone. The setting lives in the registry
             // store, as two Windows Media values and the unnamed value, written @, of a RealMedia
             // key.
             v.Buffer = true;
             v.BufferText = "90";
         },
         "",
         "[software\\microsoft\\mediaplayer\\preferences]\"custombuffertime\" "
         "[software\\microsoft\\mediaplayer\\preferences]\"usedefaultbuffertime\" "
         "[software\\realnetworks\\realmediasdk\\6.0\\preferences\\bufferedplaytime]@"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh program, so one case's writes cannot show up in the next one's
        // key lists.
        test::OptionsProgram program;
        const TOptionsPlaces places = program.Places();
        const TOptionsValues shown = ReadOptions(places);
        TOptionsValues edited = shown;
        c.edit(edited);
        // Both snapshots are taken after ReadOptions, so the differences hold nothing but what
        // ApplyOptions wrote.
        const auto userBefore = test::FileValues(program.UserIni());
        const auto storeBefore = test::FileValues(program.Store());
        ApplyOptions(shown, edited, places);
        EXPECT_EQ(test::ChangedKeys(userBefore, test::FileValues(program.UserIni())), c.userIniKeys)
            << c.what;
        EXPECT_EQ(test::ChangedKeys(storeBefore, test::FileValues(program.Store())), c.storeKeys)
            << c.what;
        // No case touches AutoRun, so none may leave a log-on entry behind.
        EXPECT_FALSE(AutostartEnabled(places.AutostartFile)) << c.what;
    }
}

TEST(OptionsApply, BufferReadsOffWhenTheStoreLacksIt)
{
    test::OptionsProgram program;
    const TOptionsValues v = ReadOptions(program.Places());
    EXPECT_FALSE(v.Buffer);
    EXPECT_EQ(v.BufferText, "0");

    TOptionsValues on = v;
    on.Buffer = true;
    on.BufferText = "90";
    ApplyOptions(v, on, program.Places());
    GlobalRegistry->OpenKey("\\Software\\Microsoft\\MediaPlayer\\Preferences", false);
    EXPECT_EQ(GlobalRegistry->ReadInteger("CustomBufferTime"), 60000);
    // The default of -1 tells a stored 0 from a value that is missing.
    EXPECT_EQ(GlobalRegistry->ReadInteger("UseDefaultBufferTime", -1), 0);
    GlobalRegistry->CloseKey();
    // The field reads back what was stored for Windows Media, not what was typed: "90" was held to
    // 60000 ms, so the dialog now shows "60".
    const TOptionsValues again = ReadOptions(program.Places());
    EXPECT_TRUE(again.Buffer);
    EXPECT_EQ(again.BufferText, "60");
}

// The simple mode has one host and port for both players. It shows "no proxy" although PNA has
// one, so writing its controls on every OK would wipe out the setting made for that protocol.
TEST(OptionsApply, SimpleProxyWritesOnlyWhenItsControlsChanged)
{
    test::OptionsProgram program;
    // Each protocol has its own setting, which the simple mode cannot show.
    SetRealProxy("", "");
    TRealProxy real;
    ReadRealProxy(real);
    real.PNAProxyHost = "pna.example";
    real.PNAProxySupport = "1";
    WriteRealProxy(real);

    const TOptionsValues shown = ReadOptions(program.Places());
    EXPECT_FALSE(shown.Proxy);
    TOptionsValues edited = shown;
    // An unrelated change makes this a real OK, while Proxy, Host and Port still equal what was
    // shown.
    edited.AutoHide = true;
    ApplyOptions(shown, edited, program.Places());
    ReadRealProxy(real);
    EXPECT_EQ(real.PNAProxySupport, "1") << "left alone, the simple mode writes nothing";

    edited.Proxy = true;
    // The spaces around the host must be gone in what both players get.
    edited.Host = " 127.0.0.1 ";
    edited.Port = "3128";
    ApplyOptions(shown, edited, program.Places());
    std::string host, port;
    EXPECT_TRUE(GetRealProxy(host, port));
    EXPECT_EQ(host + ":" + port, "127.0.0.1:3128");
    EXPECT_TRUE(GetWmpProxy(host, port));
    EXPECT_EQ(host + ":" + port, "127.0.0.1:3128");
}

TEST(OptionsApply, HotkeyRowsKeepTheirCombinationUnlessSet)
{
    test::OptionsProgram program;
    // A key the texts cannot name survives a round trip through the dialog.
    program.hotkeys->Hotkeys[hkStop] = {0, kModCtrl, 255};
    const TOptionsValues shown = ReadOptions(program.Places());
    // Key 255 has no name, so its text holds the modifier alone, and parsing that text would lose
    // the key. The row survives because its HotkeyEdited flag stays false.
    EXPECT_EQ(shown.HotkeyTexts[hkStop], "Ctrl + ");
    EXPECT_EQ(shown.HotkeyTexts[hkPlay], "Ctrl + Alt + P");
    TOptionsValues edited = shown;
    edited.HotkeyTexts[hkNext] = "Ctrl + Shift + F5";
    edited.HotkeyEdited[hkNext] = true;
    // An empty text on a row marked as edited clears the combination. It is stored as "0,0", so
    // the key stays in the section instead of being deleted.
    edited.HotkeyTexts[hkRecord] = "";
    edited.HotkeyEdited[hkRecord] = true;
    ApplyOptions(shown, edited, program.Places());
    const auto& h = program.hotkeys->Hotkeys;
    EXPECT_EQ(std::make_pair(h[hkStop].Modifiers, h[hkStop].Key), std::make_pair(kModCtrl, 255));
    EXPECT_EQ(std::make_pair(h[hkNext].Modifiers, h[hkNext].Key),
              std::make_pair(kModCtrl | kModShift, 116));
    EXPECT_EQ(std::make_pair(h[hkRecord].Modifiers, h[hkRecord].Key), std::make_pair(0, 0));
    IniFile user(program.UserIni());
    // The value is the modifiers, then the key: Ctrl with Shift makes 6, and F5 is 116.
    EXPECT_EQ(user.ReadString("Hotkeys", "Next", ""), "6,116");
    EXPECT_EQ(user.ReadString("Hotkeys", "Record", "?"), "0,0");
    // A row left alone is not written at all, not even with its present combination.
    EXPECT_FALSE(user.ValueExists("Hotkeys", "Stop"));
}

TEST(OptionsApply, LogOnStartFollowsItsBox)
{
    test::OptionsProgram program;
    const TOptionsPlaces places = program.Places();
    TOptionsValues shown = ReadOptions(places);
    TOptionsValues on = shown;
    on.AutoRun = true;
    ApplyOptions(shown, on, places);
    ASSERT_TRUE(AutostartEnabled(places.AutostartFile));
    EXPECT_NE(test::ReadBytes(places.AutostartFile).find(places.ProgramFile), std::string::npos);
    // The values are read again because changes are found by comparing with what was shown.
    // Against the first reading, where AutoRun was off, switching it off would be no change.
    shown = ReadOptions(places);
    EXPECT_TRUE(shown.AutoRun);
    TOptionsValues off = shown;
    off.AutoRun = false;
    ApplyOptions(shown, off, places);
    EXPECT_FALSE(AutostartEnabled(places.AutostartFile));
}

TEST(OptionsApply, ValuesLeftAloneKeepWhatChangedMeanwhile)
{
    test::OptionsProgram program;
    program.settings.Options.TalkClockInterval = 20;  // not one of the list's items
    const TOptionsValues shown = ReadOptions(program.Places());
    EXPECT_EQ(shown.TalkClockText, "");
    // This changes after the reading, so shown and edited both still hold the old state of the
    // icon.
    program.settings.Options.TrayIconVisible = false;  // e.g. from the menu, while it is open
    TOptionsValues edited = shown;
    edited.MuteTalkClock = true;
    ApplyOptions(shown, edited, program.Places());
    // Writing all the values back would replace 20 with whatever the empty text stands for and
    // turn the icon on again. Only MuteTalkClock differs between shown and edited, so only that
    // may be applied.
    EXPECT_EQ(program.settings.Options.TalkClockInterval, 20);
    EXPECT_FALSE(program.settings.Options.TrayIconVisible);
    EXPECT_TRUE(program.settings.Options.MuteTalkClock);
}

}  // namespace
