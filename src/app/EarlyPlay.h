#pragma once
// Whether a start plays at once, and what: the stream AutoPlay is going to open, worked out from
// the settings and the station tables before any window exists, so that it can connect while the
// windows are made (platform/media/MpvEarlyPlayer.h). Only a station whose first address a media
// player opens as it stands is foreseen (one of the automatic kind that names no known stream
// too: it plays as media once it answers as media); whatever needs a page, a play list or another
// engine first is left to the program's own start.
#include <functional>
#include <optional>

#include "platform/media/MpvEarlyPlayer.h"

namespace sorvel {

class IniFile;
class IStationStore;

// What the program's player will open first when it starts with user's settings; nothing when
// it does not play at once or the address is not one the early player can open.
std::optional<MpvEarlyPlay> PlanEarlyPlay(const IniFile& user, IStationStore& stations,
                                          const std::function<MpvNetSettings()>& netSettings);

// Plans from user (the program's User.ini) and the program's own files, and starts the player;
// true when it plays. Call on the
// main thread before any other thread and before the application object. Nothing plays early
// where the environment's locale writes numbers otherwise than C (a decimal comma).
bool StartEarlyPlay(const IniFile& user);

}  // namespace sorvel
