#pragma once
// How each engine state shows: the state text, the state picture, the tray animation, the
// notice countdown and the waiting sound. Plain values, so the table can be read and tested on
// its own; TPlayerDisplay applies them.
namespace sorvel {

enum class TTrayAnimation { Keep, On, Off };

struct TStateDisplay {
    int Text = -1;         // UIStr index; -1 leaves the text
    int Picture = -1;      // DrawStateIcon index; -1 leaves the picture
    int TrayInterval = 0;  // ms; 0 leaves the pace
    TTrayAnimation Tray = TTrayAnimation::Keep;
    bool Stopped = false;         // the stopped display (elapsed time and position cleared)
    bool WaitingSound = false;    // "waiting.wav" looped for a stream, unless a sound plays
    bool ResetPosition = false;   // position slider to 0 and the main window repainted
    bool MediaTitle = false;      // a local file's title and length
    bool TrimWorkingSet = false;  // the main window trims its working set at its next tick
};

TStateDisplay StateDisplayFor(int state);

// The notice countdown after a state: a connect in progress pushes a pending notice to 30
// seconds; buffering or playing bring it down to 2 when it is below 60.
int NoticeCountdownAfter(int state, int countdown);

}  // namespace sorvel
