#pragma once
// The running player: one main-thread dispatcher, the real message boxes, the main window with
// the playlist and video windows, the Exit command on SIGTERM/SIGINT, and the rendezvous a second
// copy reaches. main() makes one after the single-instance check; tests make one in-process.
#include <memory>
#include <string>

#include "platform/QtDispatcher.h"
#include "platform/audio/PulseAudio.h"
#include "platform/media/WmpControl.h"

namespace sorvel {

class ExitSignals;
class IMessageBoxes;
class TfrmMain;

struct TPlayerOptions {
    WmpControlOptions engineOptions;  // libmpv's outputs; the defaults play sound and show video
    bool exitOnSignals = true;        // SIGTERM and SIGINT run the Exit command
    std::string instanceSocket;       // where a second copy's show message arrives; "" none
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
    std::unique_ptr<IMessageBoxes> previousBoxes_;
    QtDispatcher dispatcher_;  // outlives the windows, whose engines report through it
    // The one connection to the sound server, shared by the event sounds and the recorder.
    PulseAudioSystem audio_{dispatcher_};
    std::unique_ptr<TfrmMain> frmMain_;
    std::unique_ptr<ExitSignals> exitSignals_;
};

}  // namespace sorvel
