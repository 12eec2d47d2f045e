#pragma once
// What the playback controller needs from the rest of the program: the video window's display,
// the playlist window's tree, the open-location dialog and the check timer. The station store
// (stationdb), the engines (engines) and the sounds, local play list and drop target (ui/seams)
// have headers of their own. Each has a do-nothing version so the controller runs before (and
// without) the windows that provide them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/EngineFactory.h"
#include "stationdb/StationStore.h"
#include "ui/seams/DropTargetSeam.h"
#include "ui/seams/LocalPlayListSeam.h"
#include "ui/seams/SoundSeam.h"

namespace sorvel {

class TPlayer;

// The state display of the main window and the video window, and the window itself.
class IVideoDisplay {
public:
    virtual ~IVideoDisplay() = default;
    // The display for one engine report (state text, state picture, tray animation, notice
    // countdown, the waiting sound while buffering a stream, the media title of a local file).
    virtual void ShowEngineState(int state, TPlayer* engine, bool isLocalFile) = 0;
    // Before an address opens: speed, elapsed time and position cleared; "Waiting..." for a
    // stream.
    virtual void ShowWaiting(bool isLocalFile) = 0;
    // The stopped display; a stop by the user also empties the bit rate.
    virtual void ShowStopped(bool byUser) = 0;
    virtual void SetTitle(const std::string& title, const std::string& hint) = 0;
    virtual void ShowElapsed(const std::string& text) = 0;
    virtual void SetProgressPosition(double fraction) = 0;
    // Shows the window when the engine has video that may be shown, hides it otherwise.
    virtual void UpdateVideoVisibility(TPlayer* engine, bool videoWanted) = 0;
    // The once-a-second display of position, buffering and bit rate.
    virtual void ShowProgress(TPlayer& engine, bool seeking) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // The volume or mute changed (any window may change them).
    virtual void ShowVolume(int volume, bool mute) = 0;
    // The main window trims the working set at its next tick.
    virtual void RequestWorkingSetTrim() = 0;
};

// The playlist window's station tree, as far as playing needs it.
class IPlayListServices {
public:
    virtual ~IPlayListServices() = default;
    // The next station of the tree (> 0), -1 after moving to the next play-list entry, 0 none.
    virtual int PlayNext(int mode) = 0;
    virtual int PlayPrevious() = 0;
    // The station description shown as the title's hint.
    virtual std::string StationInfoText(const TStationRecord& fields) = 0;
    virtual void SetTreeVisible(bool visible) = 0;
};

// The "Open location" dialog, shown modally with an address filled in.
class IOpenUrlDialog {
public:
    struct Choice {
        std::string address;
        char kind = '0';
    };
    virtual ~IOpenUrlDialog() = default;
    // The address and kind the user confirmed, or nothing when cancelled.
    virtual std::optional<Choice> Ask(const std::string& address) = 0;
};

// The one-second check timer of the video window.
class ICheckTimer {
public:
    virtual ~ICheckTimer() = default;
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
};

class NullVideoDisplay : public IVideoDisplay {
public:
    void ShowEngineState(int, TPlayer*, bool) override {}
    void ShowWaiting(bool) override {}
    void ShowStopped(bool) override {}
    void SetTitle(const std::string&, const std::string&) override {}
    void ShowElapsed(const std::string&) override {}
    void SetProgressPosition(double) override {}
    void UpdateVideoVisibility(TPlayer*, bool) override {}
    void ShowProgress(TPlayer&, bool) override {}
    void SetBusyCursor(bool) override {}
    void ShowVolume(int, bool) override {}
    void RequestWorkingSetTrim() override {}
};

class NullPlayListServices : public IPlayListServices {
public:
    int PlayNext(int) override { return 0; }
    int PlayPrevious() override { return 0; }
    std::string StationInfoText(const TStationRecord&) override { return {}; }
    void SetTreeVisible(bool) override {}
};

class NullOpenUrlDialog : public IOpenUrlDialog {
public:
    std::optional<Choice> Ask(const std::string&) override { return std::nullopt; }
};

}  // namespace sorvel
