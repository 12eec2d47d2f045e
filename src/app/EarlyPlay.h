#pragma once
// Whether a start plays at once, and what: what AutoPlay is going to open, planned from the
// settings and the station tables before any window exists, as the playback controller plans its
// opens (ui/video/StartPlan.h), so that the stream connects while the windows are made
// (platform/media/MpvEarlyPlayer.h). Only a stream that a media player opens as it stands is
// started; whatever needs a page, a play list, a fetch or another engine first is left to the
// program's own start.
#include <optional>

#include "ui/video/StartPlan.h"

namespace sorvel {

class IniFile;
class IStationStore;

// The plan of what the program's start opens first with user's settings, when its stream can
// open before the windows; nothing otherwise. net: the players' network settings.
std::optional<TStartPlan> PlanEarlyPlay(const IniFile& user, IStationStore& stations,
                                        const TNetSettingsOf& net);

// Plans from user (the program's User.ini) and the program's own files, and starts the player;
// the plan it plays, which the program's player takes over (TVideoController::ExpectStart), or
// nothing. Call on the main thread before any other thread and before the application object.
// Nothing plays early where the environment's locale writes numbers otherwise than C (a decimal
// comma).
std::optional<TStartPlan> StartEarlyPlay(const IniFile& user);

}  // namespace sorvel
