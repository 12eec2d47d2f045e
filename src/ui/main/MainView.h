#pragma once
// What the main logic asks of the windows it runs: the main window itself and the playlist
// window. The Qt windows implement these and only draw what they are told; tests use fakes.
#include <memory>
#include <string>
#include <vector>

#include "ui/main/MainSettings.h"
#include "ui/main/WindowPlaces.h"
#include "ui/seams/ChannelSeam.h"
#include "ui/seams/DropTargetSeam.h"
#include "ui/seams/HotkeySeam.h"
#include "ui/seams/LocalPlayListSeam.h"
#include "ui/seams/MainDialogsSeam.h"
#include "ui/seams/RecorderSeam.h"
#include "ui/seams/SchedulerSeam.h"
#include "ui/seams/SkinSeam.h"
#include "ui/seams/StationToolsSeam.h"
#include "ui/seams/TalkingClockSeam.h"
#include "ui/seams/TraySeam.h"
#include "ui/seams/UpdateResultsSeam.h"
#include "ui/seams/UpdateSeam.h"

namespace sorvel {

class TVideoController;

// The services of later subsystems; each defaults to its do-nothing version. The program binds
// the real ones once the windows they need exist (src/app/PlayerWindows.cpp, BindServices).
struct TMainServices {
    std::unique_ptr<ISkinService> Skin = std::make_unique<NullSkinService>();
    std::unique_ptr<IHotkeyService> Hotkeys = std::make_unique<NullHotkeyService>();
    std::unique_ptr<ITrayService> Tray = std::make_unique<NullTrayService>();
    std::unique_ptr<IChannelService> Channels = std::make_unique<NullChannelService>();
    std::unique_ptr<IRecorderService> Recorder = std::make_unique<NullRecorderService>();
    std::unique_ptr<IStationTools> StationTools = std::make_unique<NullStationTools>();
    std::unique_ptr<IUpdateService> Updates = std::make_unique<NullUpdateService>();
    std::unique_ptr<IScheduler> Scheduler = std::make_unique<NullScheduler>();
    std::unique_ptr<IUrlDropTarget> MainDropTarget = std::make_unique<NullUrlDropTarget>();
    std::unique_ptr<IUrlDropTarget> PlayListDropTarget = std::make_unique<NullUrlDropTarget>();
    std::unique_ptr<ILocalPlayList> LocalList = std::make_unique<NullLocalPlayList>();
    std::unique_ptr<ITalkingClock> TalkingClock = std::make_unique<NullTalkingClock>();
    std::unique_ptr<IUpdateResultsService> UpdateResults =
        std::make_unique<NullUpdateResultsService>();
    std::unique_ptr<IMainDialogs> Dialogs = std::make_unique<NullMainDialogs>();
};

// The playlist window as the main logic sees it.
class IPlayListWindow {
public:
    virtual ~IPlayListWindow() = default;
    // Returns the number of stations the reloaded tree holds (under 2: fetch the station data).
    virtual int ReloadTree(int rootIndex, int nodeIndex) = 0;
    virtual void SaveTree() = 0;
    virtual int PlayNext(int currentId) = 0;
    virtual void GetPlayingNodeIndex(int& rootIndex, int& nodeIndex) const = 0;
    virtual bool IsTreeVisible() const = 0;
    virtual void SetTreeVisible(bool visible) = 0;
    virtual bool GetClickMode() const = 0;
    virtual void SetClickMode(bool on) = 0;
    virtual TBounds Bounds() const = 0;
    virtual void SetBounds(const TBounds& bounds) = 0;
    // As seen on the screen: the window with the frame the window system drew around it, and the
    // part showing the tree or the play list (the rest holds the title bar and the buttons).
    virtual TBounds OuterBounds() const = 0;
    virtual TBounds ContentBounds() const = 0;
    virtual bool IsShown() const = 0;
    virtual void SetShown(bool shown) = 0;
    // Something dropped on the window (its own drop handler).
    virtual void DropData(const TDroppedData& data) = 0;
};

// The windows made once the language is chosen; either may be missing.
struct TMainPartnerRefs {
    IPlayListWindow* PlayList = nullptr;
    TVideoController* Video = nullptr;
};

// The main window as its logic sees it.
class IMainView {
public:
    virtual ~IMainView() = default;
    // The desktop's locale, "zh_Hant_TW"-style.
    virtual std::string SystemLocale() const = 0;
    virtual std::string Caption() const = 0;
    // The current language's texts onto the main window (with its menu), or onto every window.
    virtual void TranslateMainWindow() = 0;
    virtual void TranslateAllWindows() = 0;
    // Makes the playlist and video windows, in the current language.
    virtual TMainPartnerRefs MakePartners() = 0;
    virtual void CloseVideoWindow() = 0;
    // The place and outer size of the main window.
    virtual TBounds FrameBounds() const = 0;
    virtual void MoveTo(int left, int top) = 0;
    // Every screen's work area.
    virtual std::vector<TBounds> ScreenAreas() const = 0;
    virtual TBounds PrimaryWorkArea() const = 0;
    // What the window system draws around a window (an estimate before the first is shown).
    virtual TFrameMargins FrameMargins() const { return {}; }
    virtual bool IsShown() const = 0;
    virtual void SetShown(bool shown) = 0;
    virtual void ShowMinimized() = 0;
    // Shown neither minimised nor hidden; then brought to the front and activated.
    virtual void ShowNormal() = 0;
    virtual void RaiseAndActivate() = 0;
    virtual void SetAlwaysOnTop(bool on) = 0;
    virtual void SetShowHint(bool on) = 0;
    // The menu offers Show while the windows are hidden, Hide otherwise.
    virtual void ShowHiddenState(bool hidden) = 0;
    // The volume (with its label's text) and mute as they now are.
    virtual void ShowVolume(int volume, const std::string& label) = 0;
    virtual void ShowMute(bool mute) = 0;
    // The playback state's text.
    virtual void ShowStateText(const std::string& text) = 0;
    // The one-second tick.
    virtual void SetCheckTimer(bool on) = 0;
    // Closes the main window: the program ends.
    virtual void CloseMainWindow() = 0;
};

}  // namespace sorvel
