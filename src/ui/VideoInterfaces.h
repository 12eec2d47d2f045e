#pragma once
// What the playback controller needs from the rest of the program: the station store, the
// engines, the video window's display and sounds, the playlist window's tree and play list, the
// open-location dialog and the drop target. Each has a do-nothing version so the controller
// runs before (and without) the windows that provide them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class TPlayer;

// The 15 text fields of one station record, in the order of a station line.
struct TStationFields {
    std::string VID, VRadioName, VGenre, VCountry, VState, VCity, VLanguage, VFormat, VValidity,
        VSpeed, VFrequency, VProxy, VHomepage, VSchedule, VStreamURL;

    bool operator==(const TStationFields&) const = default;
};

// Reads station records by id and writes back user stations.
class IStationStore {
public:
    virtual ~IStationStore() = default;
    // False when the table cannot be opened; an absent id reads as empty fields.
    virtual bool ReadStation(int id, TStationFields& out) = 0;
    // Only ever called for user stations (ids above 100000); false when not written.
    virtual bool WriteUserStation(int id, const TStationFields& fields) = 0;
};

// Makes the engine for a stream kind ('1' Real, '3' Flash, '4'-'6' web page, else Windows
// Media). The engine reports its states through the main-thread dispatcher.
class IEngineFactory {
public:
    virtual ~IEngineFactory() = default;
    virtual std::unique_ptr<TPlayer> CreateEngine(char kind) = 0;
    // A web-page engine plays its stream inside a page: the page address and the template kind
    // ('4'-'6'). Other engines ignore it.
    virtual void SetPage(TPlayer& engine, const std::string& pageUrl, char kind) = 0;
};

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
    // The main window trims the working set at its next tick.
    virtual void RequestWorkingSetTrim() = 0;
};

// The event sounds ("waiting.wav", "error.wav"); nothing plays while sounds are off.
class IVideoSounds {
public:
    virtual ~IVideoSounds() = default;
    virtual void PlaySoundFile(const std::string& name, bool loop) = 0;
    virtual void StopSound() = 0;
};

// The playlist window's station tree and local play list, as far as playing needs them.
class IPlayListServices {
public:
    virtual ~IPlayListServices() = default;
    // The next station of the tree (> 0), -1 after moving to the next play-list entry, 0 none.
    virtual int PlayNext(int mode) = 0;
    virtual int PlayPrevious() = 0;
    // The station description shown as the title's hint.
    virtual std::string StationInfoText(const TStationFields& fields) = 0;
    // The current play-list entry, "" when there is none.
    virtual std::string GetListItem() = 0;
    virtual int ListCount() = 0;
    virtual void SetTreeVisible(bool visible) = 0;
    virtual void ClearList() = 0;
    virtual int AddFiles(const std::vector<std::string>& files, int position) = 0;
    virtual int SelectListItem(int index) = 0;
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

// What a drop on a window carried: an address with its title, or files.
struct TDroppedData {
    std::string URL;
    std::string Title;
    std::vector<std::string> Files;
};

// The drop target of a window: hands every drop to onDrop while registered.
class IUrlDropTarget {
public:
    virtual ~IUrlDropTarget() = default;
    virtual void Register(std::function<void(const TDroppedData&)> onDrop) = 0;
    virtual void Unregister() = 0;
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
    void RequestWorkingSetTrim() override {}
};

class NullVideoSounds : public IVideoSounds {
public:
    void PlaySoundFile(const std::string&, bool) override {}
    void StopSound() override {}
};

class NullPlayListServices : public IPlayListServices {
public:
    int PlayNext(int) override { return 0; }
    int PlayPrevious() override { return 0; }
    std::string StationInfoText(const TStationFields&) override { return {}; }
    std::string GetListItem() override { return {}; }
    int ListCount() override { return 0; }
    void SetTreeVisible(bool) override {}
    void ClearList() override {}
    int AddFiles(const std::vector<std::string>&, int) override { return 0; }
    int SelectListItem(int) override { return -1; }
};

class NullUrlDropTarget : public IUrlDropTarget {
public:
    void Register(std::function<void(const TDroppedData&)>) override {}
    void Unregister() override {}
};

class NullOpenUrlDialog : public IOpenUrlDialog {
public:
    std::optional<Choice> Ask(const std::string&) override { return std::nullopt; }
};

}  // namespace sorvel
