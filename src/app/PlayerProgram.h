#pragma once
// The running player: one main-thread dispatcher, the sound devices, the real message boxes, the
// main window with the playlist and video windows, the Exit command on SIGTERM/SIGINT, the
// rendezvous a second copy reaches, the update jobs' manager and the timed tasks. main() makes one
// after the single-instance check; tests make one in-process.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "platform/media/WmpControl.h"
#include "ui/video/StartPlan.h"

class QTimer;

namespace sorvel {

class ExitSignals;
class IMessageBoxes;
class ISystemShutdown;
class InstanceServer;
class SingleInstance;
class TfrmMain;
class TWorkAreaKeeper;

struct TPlayerOptions {
    WmpControlOptions engineOptions;  // libmpv's outputs; the defaults play sound and show video
    bool exitOnSignals = true;        // SIGTERM and SIGINT run the Exit command
    std::string instanceSocket;       // where a second copy's show message arrives; "" none
    // The scheduler's time of day; null: the system's local time.
    const IWallClock* clock = nullptr;
    // The power-off of the timed shut-down (main() gives logind's); null: always refused.
    ISystemShutdown* shutdown = nullptr;
    // The update sites, enciphered entries (main() gives the built-in ones); none: the update jobs
    // find no site and end at once.
    std::vector<std::string> updateSites;
    // A new program taking over from the copy that started it, whose lock this is (not yet
    // held): it says that it runs once its windows are made, and takes the lock, the rendezvous
    // and the hotkeys up once that copy has gone.
    SingleInstance* takeOverLock = nullptr;
    // What the start opened before the windows (app/EarlyPlay.h), for the player to take over.
    std::optional<TStartPlan> start;
};

class TPlayerProgram {
public:
    // Needs the application object; creates the main window (and with it the other windows) and
    // shows what the settings say.
    explicit TPlayerProgram(TPlayerOptions options);
    ~TPlayerProgram();
    TPlayerProgram(const TPlayerProgram&) = delete;
    TPlayerProgram& operator=(const TPlayerProgram&) = delete;

    TfrmMain& Main() { return *frmMain_; }

private:
    void TakeOver(SingleInstance& lock, InstanceServer* server);

    std::unique_ptr<IMessageBoxes> previousBoxes_;
    std::unique_ptr<TWorkAreaKeeper> workArea_;
    QtDispatcher dispatcher_;  // outlives the windows, whose engines report through it
    // The program's one set of sound devices (recorder, event sounds); outlives every window and
    // service that made a device from it. Connects to the sound server only when a device is used.
    PulseAudioSystem audio_{dispatcher_};
    std::unique_ptr<TfrmMain> frmMain_;
    std::unique_ptr<ExitSignals> exitSignals_;
    std::unique_ptr<QTimer> takeOver_;
};

}  // namespace sorvel
