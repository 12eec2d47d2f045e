#pragma once
// The program's windows and the services bound to them.
#include "platform/Dispatch.h"
#include "platform/audio/AudioDevices.h"
#include "platform/media/WmpControl.h"
#include "ui/main/frmMainU.h"

namespace sorvel {

// Called by the main window once the language is chosen: makes the playlist window over the
// current language's data folder and the video window with its playback controller (the tree
// plays through the controller, the controller shows its state on the main window), then binds
// the main logic's services to them. engineOptions choose libmpv's outputs (the program keeps
// the defaults). audio: the sound server the event sounds play on.
TMainPartners MakePlayerWindows(TfrmMain& main, IDispatcher& dispatcher, IAudioDevices& audio,
                                const WmpControlOptions& engineOptions);

}  // namespace sorvel
