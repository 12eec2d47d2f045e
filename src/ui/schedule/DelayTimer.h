#pragma once
// The main window's 100 ms delay timer: it turns a tray click that no double click followed into
// the tray's single-click action, and repeats the volume step while a skin volume button is held.
// The window owns the timer and hands its ticks here; the tray and the skin buttons start it.
namespace sorvel {

class IDelayTimerHost {
public:
    virtual ~IDelayTimerHost() = default;
    virtual void StopDelayTimer() = 0;
    // The tray icon's single-click action.
    virtual void TrayClick() = 0;
    // The main window's skin button held down; -1 none.
    virtual int HeldSkinButton() const = 0;
    virtual void IncreaseVolume() = 0;
    virtual void DecreaseVolume() = 0;
    // The volume text area drawn anew.
    virtual void RepaintVolume() = 0;
};

class TDelayTimer {
public:
    static constexpr int kVolumeUpButton = 24;
    static constexpr int kVolumeDownButton = 25;

    explicit TDelayTimer(IDelayTimerHost& host) : host_(host) {}

    // Set by a single click on the tray icon (with the timer started at the double-click time),
    // cleared by a double click.
    bool TrayClickPending = false;

    void tmrDelayTimer();

private:
    IDelayTimerHost& host_;
};

}  // namespace sorvel
