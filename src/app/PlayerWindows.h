#pragma once
// The program's real windows and services behind the main window's interfaces.
#include "platform/Dispatch.h"
#include "platform/media/WmpControl.h"
#include "ui/main/frmMainU.h"

namespace sorvel {

TMainServices MakeMainServices();

// The playlist window over the current language's data folder, and the video window with its
// playback controller: the tree plays through the controller, the controller shows its state on
// the main window. engineOptions choose libmpv's outputs (the program keeps the defaults).
TMainPartners MakePlayerWindows(TfrmMain& main, IDispatcher& dispatcher,
                                const WmpControlOptions& engineOptions);

}  // namespace sorvel
