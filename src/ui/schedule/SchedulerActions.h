#pragma once
// What the one-second scheduler does to the rest of the program: the main window's clock, the
// player, the recorder, the talking clock, the update jobs and the shut-down. The program binds
// the real windows (src/app/PlayerWindows.cpp); tests record the calls.
#include <string>

namespace sorvel {

class ISchedulerActions {
public:
    virtual ~ISchedulerActions() = default;
    // "hh:nn" on the main window's clock while the window is shown.
    virtual void ShowClock(const std::string& text) = 0;
    // The current station, stored address or play-list item.
    virtual void StartPlay() = 0;
    virtual void PlayStation(int id) = 0;
    // The player's volume, with the volume bar following.
    virtual void SetVolume(int volume) = 0;
    // A stop as by the user: no reconnect follows.
    virtual void StopPlay() = 0;
    // A recording named from what plays.
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void SpeakTime() = 0;
    // The tree saved, then the periodic update job started (not forced).
    virtual void CheckForUpdates() = 0;
    // The player is opening a stream that has not sounded yet.
    virtual bool StreamOpening() const = 0;
    // The shut-down countdown, modal; true when it ran out or the user confirmed it.
    virtual bool ShowShutDownCountdown() = 0;
    // The main window's close: everything is saved.
    virtual void CloseDown() = 0;
    // Powers the computer off; true when the system accepted.
    virtual bool ShutdownWindows() = 0;
    // Ends the program.
    virtual void Terminate() = 0;
    // Hands the process's freed memory back to the system.
    virtual void TrimWorkingSet() = 0;
};

}  // namespace sorvel
