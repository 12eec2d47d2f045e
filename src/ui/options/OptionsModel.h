#pragma once
// The options dialog without a display: every value its pages edit (TOptionsValues), read from
// where the running program keeps it, and written back with each change going to its one place:
// the main window's settings (and at once to User.ini), the hotkeys, the players' proxy and
// buffer values in the registry store, and the log-on start file. Values the user left alone are
// not written. Also the small rules the pages follow while the user edits.
#include <array>
#include <string>
#include <string_view>

#include "engines/ProxyU.h"
#include "platform/DateTime.h"
#include "ui/hotkeys/HotkeyService.h"
#include "ui/main/MainSettings.h"
#include "ui/video/PlaybackOptions.h"

namespace sorvel {

// The dialog's pages in order.
enum TOptionsPage { opGeneral = 0, opTasks, opPlayer, opProxyRP, opProxyWMP, opHotkeys };

// The proxy pages' radio buttons.
enum TProxyChoice { pcAuto, pcBrowser, pcUse, pcNo };
// The protocols of the proxy pages: RealPlayer HTTP, PNA, RTSP; Windows Media HTTP, MMS, RTSP.
inline constexpr int kProxyProtocols = 3;

struct TOptionsValues {
    // General
    bool AutoRun = false;
    bool AutoPlay = false;
    bool AutoHide = false;
    bool AutoUpdate = false;
    bool TrayClickTree = false;
    bool ShowHint = false;
    bool ShowVideoForm = false;
    bool EnableSound = false;
    bool EnabledAnimate = false;
    bool TrayIconVisible = false;
    bool CloseToTray = true;
    // Tasks
    bool TimingShutDown = false;
    TDateTime ShutDownTime = 0;
    bool TimingPlay = false;
    TDateTime TimingPlayTime = 0;
    bool TimingRecord = false;
    TDateTime TimingRecordStartTime = 0;
    TDateTime TimingRecordEndTime = 0;
    bool AutoTalkClock = false;
    std::string TalkClockText;  // the interval list's text; "" when it names none
    bool MuteTalkClock = false;
    // Player
    bool Reconnect = false;
    int RetryNum = 0;
    int RetryDelay = 0;
    bool Buffer = false;
    std::string BufferText;
    bool Proxy = false;  // the simple mode: one proxy for both players
    std::string Host, Port;
    bool ProxyPagesVisible = false;
    TRealProxy Real;  // the proxy pages' working copies
    TWmpProxy Wmp;
    // Hotkeys: the rows' texts, and which rows the user set
    std::array<std::string, kHotkeyCount> HotkeyTexts;
    std::array<bool, kHotkeyCount> HotkeyEdited{};
    bool EnabledHotkeys = false;
};

// Where the edited values live in the running program. The registry is GlobalRegistry.
struct TOptionsPlaces {
    TMainSettings* Settings = nullptr;
    TPlaybackOptions* Playback = nullptr;
    THotkeyService* Hotkeys = nullptr;  // null: no hotkeys to edit
    std::string UserIni;                // "" writes no file
    std::string AutostartFile;
    std::string ProgramFile;  // what the log-on start runs
    std::string Title;        // the application title
};

TOptionsValues ReadOptions(const TOptionsPlaces& places);
// Writes every value that differs between shown (what ReadOptions gave) and edited. The
// running program takes them whatever happens; the answer is why the settings file could not be
// written ("" when it was).
std::string ApplyOptions(const TOptionsValues& shown, const TOptionsValues& edited,
                         const TOptionsPlaces& places);

// The players' buffer times: Windows Media in milliseconds (1..60 seconds, 5 when the option is
// off, 15 for a text that is not a number) and RealPlayer in seconds as text (0..300, 5 when off
// or not a number).
int WmpBufferTimeMs(bool on, std::string_view text);
std::string RealBufferTime(bool on, std::string_view text);

// "Ctrl + Alt + P" of stored modifiers and key; "" for a row without either.
std::string HotkeyText(int modifiers, int key);
// The text back; "" gives 0 and 0.
void ParseHotkeyText(std::string_view text, int& modifiers, int& key);
// The field's text after a key press with the held modifiers: a named key pressed alone (not
// F1..F12) takes Ctrl + Alt; modifiers alone leave the text ending in a blank; Backspace empties.
std::string CapturedHotkeyText(int virtualKey, int modifiers);

// The proxy pages' working copies by protocol.
TProxyChoice RealProxyChoice(const TRealProxy& proxy, int protocol);
// Stores the choice; the browser's settings (HTTP only) take the system proxy as host and port.
void ChooseRealProxy(TRealProxy& proxy, int protocol, TProxyChoice choice);
std::string& RealProxyHost(TRealProxy& proxy, int protocol);
std::string& RealProxyPort(TRealProxy& proxy, int protocol);
TWmpProtocolProxy& WmpProtocol(TWmpProxy& proxy, int protocol);
TProxyChoice WmpProxyChoice(const TWmpProtocolProxy& proxy);
void ChooseWmpProxy(TWmpProtocolProxy& proxy, TProxyChoice choice);
// What the simple mode shows: RealPlayer's HTTP proxy when it is used (or the browser's), else
// Windows Media's; false when neither.
bool SimpleProxyOf(const TRealProxy& real, const TWmpProxy& wmp, std::string& host,
                   std::string& port);

// The talking clock's interval items, "60", "30" and "15".
int TalkClockItemIndex(int interval);  // -1 for another interval

}  // namespace sorvel
