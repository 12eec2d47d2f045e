/*
 * Moves option values between the running program and a plain copy the dialog can edit.
 * ReadOptions fills the copy from the settings, playback options, hotkeys, registry and autostart
 * file; ApplyOptions takes that copy together with the edited one and carries the differences
 * back. Memory is changed first and the settings file last, so a failed save leaves the new
 * options in force. The remaining functions turn stored forms, such as proxy flags and key codes,
 * into what the pages show and back again.
 */
#include "ui/options/OptionsModel.h"

#include <algorithm>

#include "foundation/CommonU.h"
#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LogU.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
#include "ui/options/Autostart.h"

namespace sorvel {

namespace {

constexpr const char* kWmpPrefs = "\\Software\\Microsoft\\MediaPlayer\\Preferences";
constexpr const char* kRealBuffer =
    "\\Software\\RealNetworks\\RealMediaSDK\\6.0\\Preferences\\BufferedPlayTime";

constexpr int kVkBack = 8, kVkF1 = 112, kVkF12 = 123;

// A value the user changed in the dialog goes to its place; one left alone keeps what the place
// holds now, which may have changed since the dialog was shown.
template <typename T>
void Take(const T& shown, const T& edited, T& place)
{
    if (shown != edited) place = edited;
}

// The time of day in whole seconds, as the pickers show it.
TDateTime WholeSecondTime(TDateTime t)
{
    // Both the date and the fraction of a second are dropped, so the result depends on hour,
    // minute and second alone.
    const DateTimeParts p = DecodeDateTime(t);
    return EncodeTime(p.hour, p.minute, p.second);
}

// Times are compared as whole seconds, not as raw date values, so a stored 08:30:00.4 and a
// picker's 08:30:00 count as the same and the place is left as it is.
void TakeTime(TDateTime shown, TDateTime edited, TDateTime& place)
{
    if (WholeSeconds(WholeSecondTime(shown)) != WholeSeconds(WholeSecondTime(edited)))
        place = WholeSecondTime(edited);
}

// The stored time is in milliseconds and the dialog works in seconds, with any remainder cut off:
// 12000 reads as "12" and 1500 as "1". Without a registry, or when the key does not open, the text
// stays "0" and the option is off.
void ReadBuffer(TOptionsValues& v)
{
    v.BufferText = "0";
    if (!GlobalRegistry) return;
    Registry& r = *GlobalRegistry;
    if (r.OpenKey(kWmpPrefs, true)) {
        v.BufferText = IntToStr(r.ReadInteger("CustomBufferTime", 0) / 1000);
        // A store that never held the switch has the option off.
        v.Buffer =
            r.ValueExists("UseDefaultBufferTime") && r.ReadInteger("UseDefaultBufferTime", 1) == 0;
    }
    r.CloseKey();
}

// One pair of values feeds two players with different limits. With the option on and the text
// "90", Windows Media gets 60000 and its default switch 0, while RealPlayer gets "90". A key that
// does not open is skipped, and the other is still tried.
void WriteBuffer(const TOptionsValues& v)
{
    if (!GlobalRegistry) return;
    Registry& r = *GlobalRegistry;
    if (r.OpenKey(kWmpPrefs, true)) {
        r.WriteInteger("CustomBufferTime", WmpBufferTimeMs(v.Buffer, v.BufferText));
        r.WriteInteger("UseDefaultBufferTime", v.Buffer ? 0 : 1);
    }
    r.CloseKey();
    if (r.OpenKey(kRealBuffer, true)) r.WriteString("", RealBufferTime(v.Buffer, v.BufferText));
    r.CloseKey();
}

// Just one of the two modes is written. While the proxy pages are shown, each player's settings go
// out if its working copy differs; otherwise the single address and port go to both players.
// Unticking the simple proxy sends empty texts, whatever the two fields still hold.
void ApplyProxies(const TOptionsValues& shown, const TOptionsValues& e)
{
    if (e.ProxyPagesVisible) {
        if (e.Real != shown.Real) WriteRealProxy(e.Real);
        if (e.Wmp != shown.Wmp) WriteWmpProxy(e.Wmp);
        return;
    }
    // Writing the simple mode unasked would flatten every protocol's own settings into one.
    if (e.Proxy == shown.Proxy && e.Host == shown.Host && e.Port == shown.Port) return;
    const std::string host = e.Proxy ? Trim(e.Host) : std::string();
    const std::string port = e.Proxy ? Trim(e.Port) : std::string();
    SetRealProxy(host, port);
    SetWmpProxy(host, port);
}

}  // namespace

// The clamp comes before the conversion to milliseconds: "12" gives 12000, "0" gives 1000, "90"
// gives 60000 and "abc" gives 15000. With the option off the text is ignored and the result is
// 5000.
int WmpBufferTimeMs(bool on, std::string_view text)
{
    const int n = on ? std::clamp(StrToIntDef(text, 15), 1, 60) : 5;
    return n * 1000;
}

// Zero is allowed here, unlike for Windows Media: "0" stays "0", "400" becomes "300" and "abc"
// becomes "5".
std::string RealBufferTime(bool on, std::string_view text)
{
    return IntToStr(on ? std::clamp(StrToIntDef(text, 5), 0, 300) : 5);
}

std::string HotkeyText(int modifiers, int key)
{
    if (modifiers == 0 && key == 0) return {};
    return ModifiersToName(modifiers) + KeyToName(key);
}

// The last part is the key and those before it are modifiers, combined bit by bit. "Ctrl + Alt +
// P" splits into three: the first two go into modifiers and "P" into key. A text without a
// separator is a key with no modifiers.
void ParseHotkeyText(std::string_view text, int& modifiers, int& key)
{
    modifiers = 0;
    key = 0;
    if (text.empty()) return;
    // Only " + " with blanks on both sides separates: "Num +" is one key's name.
    const auto parts = SplitString(text, " + ");
    for (size_t i = 0; i + 1 < parts.size(); ++i) modifiers |= NameToModifiers(parts[i]);
    key = NameToKey(parts.back());
}

// With nothing held, P (80) becomes "Ctrl + Alt + P", while F5 (116) lies within 112 to 123 and
// stays "F5". A key without a name adds nothing, so what remains is the modifier prefix with its
// trailing blank, which the dialog takes as an unfinished combination and clears on key release.
std::string CapturedHotkeyText(int virtualKey, int modifiers)
{
    if (virtualKey == kVkBack) return {};
    const std::string name = KeyToName(virtualKey);
    std::string prefix = ModifiersToName(modifiers);
    // A key alone would take the key from every program; the function keys are meant to be.
    if (prefix.empty() && !name.empty() && (virtualKey < kVkF1 || virtualKey > kVkF12))
        prefix = "Ctrl + Alt + ";
    return prefix + name;
}

// Returns a reference into the given copy, so the dialog both reads and writes through it. Any
// number other than 0 and 1 means RTSP.
std::string& RealProxyHost(TRealProxy& p, int protocol)
{
    return protocol == 0 ? p.HTTPProxyHost : protocol == 1 ? p.PNAProxyHost : p.RTSPProxyHost;
}

std::string& RealProxyPort(TRealProxy& p, int protocol)
{
    return protocol == 0 ? p.HTTPProxyPort : protocol == 1 ? p.PNAProxyPort : p.RTSPProxyPort;
}

namespace {

std::string& RealSupport(TRealProxy& p, int protocol)
{
    return protocol == 0   ? p.HTTPProxySupport
           : protocol == 1 ? p.PNAProxySupport
                           : p.RTSPProxySupport;
}

// PNA and RTSP share one auto-detect flag.
std::string& RealAutoConfig(TRealProxy& p, int protocol)
{
    return protocol == 0 ? p.HTTPProxyAutoConfig : p.RTSPPNMProxyAutoConfig;
}

}  // namespace

// The const_cast serves only to share the accessors; nothing is changed. The flags are tested from
// strongest to weakest because several can be "1" together: an HTTP entry with both the system
// flag and the support flag set reads as pcBrowser, not pcUse.
TProxyChoice RealProxyChoice(const TRealProxy& proxy, int protocol)
{
    auto& p = const_cast<TRealProxy&>(proxy);
    // The buttons are set in the order auto, use, browser: the last one ticked holds.
    if (protocol == 0 && p.UseSystemProxySettings == "1") return pcBrowser;
    if (RealSupport(p, protocol) == "1") return pcUse;
    if (RealAutoConfig(p, protocol) == "1") return pcAuto;
    return pcNo;
}

// Clears the flags of the choices not taken, so RealProxyChoice reads the same choice back. Since
// PNA and RTSP share the auto-detect flag, a choice for one of them can alter what the other
// shows.
void ChooseRealProxy(TRealProxy& p, int protocol, TProxyChoice choice)
{
    RealAutoConfig(p, protocol) = choice == pcAuto ? "1" : "0";
    RealSupport(p, protocol) = choice == pcUse ? "1" : "0";
    if (protocol != 0) return;
    p.UseSystemProxySettings = choice == pcBrowser ? "1" : "0";
    if (choice == pcBrowser) {
        GetIEProxy(p.HTTPProxyHost, p.HTTPProxyPort);
        // The support flag follows what is in the fields after the system proxy was fetched: a
        // host or a port alone is enough to turn it on, and with both empty it stays off.
        p.HTTPProxySupport = (!p.HTTPProxyHost.empty() || !p.HTTPProxyPort.empty()) ? "1" : "0";
    }
}

TWmpProtocolProxy& WmpProtocol(TWmpProxy& p, int protocol)
{
    return protocol == 0 ? p.HTTP : protocol == 1 ? p.MMS : p.RTSP;
}

TProxyChoice WmpProxyChoice(const TWmpProtocolProxy& p)
{
    switch (p.ProxyStyle) {
        case 1:
            return pcBrowser;
        case 2:
            return pcUse;
        case 3:
            return pcAuto;
        default:
            return pcNo;
    }
}

// The inverse of WmpProxyChoice; the two number mappings must be changed together. A style outside
// 1 to 3 reads as pcNo and becomes 0 once that choice is stored.
void ChooseWmpProxy(TWmpProtocolProxy& p, TProxyChoice choice)
{
    p.ProxyStyle = choice == pcBrowser ? 1 : choice == pcUse ? 2 : choice == pcAuto ? 3 : 0;
}

// RealPlayer comes first, so when both players have a proxy the Windows Media one is not shown. A
// Windows Media style of 0 or 3 does not count as a proxy here, and host and port are then emptied
// so no old text is left behind.
bool SimpleProxyOf(const TRealProxy& real, const TWmpProxy& wmp, std::string& host,
                   std::string& port)
{
    if (real.HTTPProxySupport == "1" || real.UseSystemProxySettings == "1") {
        host = real.HTTPProxyHost;
        port = real.HTTPProxyPort;
        return true;
    }
    if (wmp.HTTP.ProxyStyle == 2 || wmp.HTTP.ProxyStyle == 1) {
        host = wmp.HTTP.ProxyName;
        port = IntToStr(wmp.HTTP.ProxyPort);
        return true;
    }
    host.clear();
    port.clear();
    return false;
}

int TalkClockItemIndex(int interval)
{
    return interval == 60 ? 0 : interval == 30 ? 1 : interval == 15 ? 2 : -1;
}

// Settings and Playback must be set, as they are used without a test; Hotkeys may be null, which
// leaves the row texts empty. The proxy structures are read before SimpleProxyOf, which derives
// the simple fields from them.
TOptionsValues ReadOptions(const TOptionsPlaces& places)
{
    TOptionsValues v;
    ReadRealProxy(v.Real);
    ReadWmpProxy(v.Wmp);
    v.AutoRun = AutostartEnabled(places.AutostartFile);
    ReadBuffer(v);

    const TMainOptions& o = places.Settings->Options;
    const TPlaybackOptions& pb = *places.Playback;
    v.AutoPlay = o.AutoPlay;
    v.AutoHide = o.AutoHide;
    v.AutoUpdate = o.AutoUpdate;
    v.TrayClickTree = o.TrayClickTree;
    v.ShowHint = o.ShowHint;
    v.ShowVideoForm = pb.VideoFormVisible;
    v.EnableSound = o.EnableSound;
    v.EnabledAnimate = o.EnabledAnimate;
    v.TrayIconVisible = o.TrayIconVisible;
    v.CloseToTray = o.CloseToTray;

    v.TimingShutDown = o.TimingShutDown;
    v.ShutDownTime = WholeSecondTime(o.ShutDownTime);
    v.TimingPlay = o.TimingPlay;
    v.TimingPlayTime = WholeSecondTime(o.TimingPlayTime);
    v.TimingRecord = o.TimingRecord;
    v.TimingRecordStartTime = WholeSecondTime(o.TimingRecordStartTime);
    v.TimingRecordEndTime = WholeSecondTime(o.TimingRecordEndTime);
    v.AutoTalkClock = o.AutoTalkClock;
    // An interval the list does not offer, such as 45, leaves the text empty. ApplyOptions then
    // sees no change and keeps the 45.
    if (TalkClockItemIndex(o.TalkClockInterval) >= 0)
        v.TalkClockText = IntToStr(o.TalkClockInterval);
    v.MuteTalkClock = o.MuteTalkClock;

    v.Reconnect = pb.Reconnect;
    v.RetryNum = pb.RetryNum;
    v.RetryDelay = pb.RetryDelay;
    v.Proxy = SimpleProxyOf(v.Real, v.Wmp, v.Host, v.Port);

    if (places.Hotkeys)
        for (int i = 0; i < kHotkeyCount; ++i)
            v.HotkeyTexts[i] =
                HotkeyText(places.Hotkeys->Hotkeys[i].Modifiers, places.Hotkeys->Hotkeys[i].Key);
    v.EnabledHotkeys = o.EnabledHotkeys;
    return v;
}

std::string ApplyOptions(const TOptionsValues& shown, const TOptionsValues& e,
                         const TOptionsPlaces& places)
{
    // Copies taken before anything changes: the save at the end compares against them to find what
    // must go to the file.
    const TMainSettings settingsBefore = *places.Settings;
    const TPlaybackOptions playbackBefore = *places.Playback;
    TMainOptions& o = places.Settings->Options;
    TPlaybackOptions& pb = *places.Playback;

    ApplyProxies(shown, e);
    // Called even when the box was not touched. An entry that already matches is left alone, but
    // one holding an older program path or title is rewritten. A failure is logged and the other
    // options still go through.
    if (!SetAutostart(places.AutostartFile, e.AutoRun, places.ProgramFile, places.Title))
        WriteLog(
            "ApplyOptions: the log-on start file " + places.AutostartFile + " could not be changed",
            true);
    if (e.Buffer != shown.Buffer || e.BufferText != shown.BufferText) WriteBuffer(e);

    std::array<THotkey, kHotkeyCount> hotkeysBefore{};
    if (THotkeyService* hk = places.Hotkeys) {
        hotkeysBefore = hk->Hotkeys;
        // A row the user did not set keeps its combination, also one without a name to show.
        for (int i = 0; i < kHotkeyCount; ++i)
            if (e.HotkeyEdited[i])
                ParseHotkeyText(e.HotkeyTexts[i], hk->Hotkeys[i].Modifiers, hk->Hotkeys[i].Key);
    }
    Take(shown.EnabledHotkeys, e.EnabledHotkeys, o.EnabledHotkeys);

    Take(shown.ShowHint, e.ShowHint, o.ShowHint);
    Take(shown.EnableSound, e.EnableSound, o.EnableSound);
    Take(shown.ShowVideoForm, e.ShowVideoForm, pb.VideoFormVisible);
    Take(shown.TrayIconVisible, e.TrayIconVisible, o.TrayIconVisible);
    Take(shown.EnabledAnimate, e.EnabledAnimate, o.EnabledAnimate);
    Take(shown.TrayClickTree, e.TrayClickTree, o.TrayClickTree);
    Take(shown.AutoUpdate, e.AutoUpdate, o.AutoUpdate);
    Take(shown.Reconnect, e.Reconnect, pb.Reconnect);
    Take(shown.RetryNum, e.RetryNum, pb.RetryNum);
    Take(shown.RetryDelay, e.RetryDelay, pb.RetryDelay);
    Take(shown.AutoPlay, e.AutoPlay, o.AutoPlay);
    Take(shown.AutoHide, e.AutoHide, o.AutoHide);

    Take(shown.TimingShutDown, e.TimingShutDown, o.TimingShutDown);
    TakeTime(shown.ShutDownTime, e.ShutDownTime, o.ShutDownTime);
    Take(shown.TimingPlay, e.TimingPlay, o.TimingPlay);
    TakeTime(shown.TimingPlayTime, e.TimingPlayTime, o.TimingPlayTime);
    Take(shown.TimingRecord, e.TimingRecord, o.TimingRecord);
    TakeTime(shown.TimingRecordStartTime, e.TimingRecordStartTime, o.TimingRecordStartTime);
    TakeTime(shown.TimingRecordEndTime, e.TimingRecordEndTime, o.TimingRecordEndTime);

    Take(shown.AutoTalkClock, e.AutoTalkClock, o.AutoTalkClock);
    // The text is compared rather than the number, so an interval shown as empty is not replaced
    // by the fallback of 60.
    if (e.TalkClockText != shown.TalkClockText)
        o.TalkClockInterval = StrToIntDef(e.TalkClockText, 60);
    Take(shown.MuteTalkClock, e.MuteTalkClock, o.MuteTalkClock);
    Take(shown.CloseToTray, e.CloseToTray, o.CloseToTray);

    if (places.UserIni.empty()) return {};
    // The options hold in the running program and are saved again at close.
    try {
        // A file that cannot be opened or written may throw or just report false; both become the
        // returned text, since the caller shows that and expects no exception.
        IniFile user(places.UserIni);
        const bool saved =
            SaveChangedSettings(user, settingsBefore, playbackBefore, *places.Settings, pb);
        if (THotkeyService* hk = places.Hotkeys)
            for (int i = 0; i < kHotkeyCount; ++i)
                if (hk->Hotkeys[i].Modifiers != hotkeysBefore[i].Modifiers ||
                    hk->Hotkeys[i].Key != hotkeysBefore[i].Key)
                    hk->SaveHotkey(user, i);
        if (!saved) return "Unable to write to " + places.UserIni + ".";
    } catch (const std::exception& ex) {
        return ex.what();
    }
    return {};
}

}  // namespace sorvel
