#pragma once
// What every player control over libmpv is given: its outputs, where it reads its network
// settings at each open, and how it fetches the text of a play list.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/media/MpvCore.h"

namespace sorvel {

struct MediaControlOptions {
    std::string ao;  // "" libmpv's default
    // "" shows video in the control's own window where the platform has one (X11), else none.
    std::string vo;
    // Read at every open; unset means a direct connection and the default buffer.
    std::function<MpvNetSettings()> netSettings;
    // Fetches the text of a play list over the network; runs on a worker thread, "" on failure.
    std::function<std::string(const std::string& url)> fetchText;
};

// The player set-up of a control that shows its video in itself: on X11 the control becomes a
// native window the player draws into; elsewhere there is no video.
MpvConfig MpvConfigForControl(QWidget& control, const MediaControlOptions& options);

// The player of such a control, reporting to listener; null when libmpv could not start. The
// control's background is filled with background, as the area the picture does not cover.
std::unique_ptr<MpvCore> StartControlCore(QWidget& control, IDispatcher& dispatcher,
                                          const MediaControlOptions& options,
                                          IMpvListener& listener, const QColor& background);
// Sets the colour a control's background is filled with.
void SetControlBackground(QWidget& control, const QColor& color);

// What a loaded medium is doing, as every control reports it: paused by the user, waiting for
// data (also before the first frame plays), or playing; tables of states index by it.
enum class TMediaPhase { Paused, Buffering, Playing };
inline TMediaPhase MediaPhaseOf(const MpvSnapshot& s, bool started)
{
    if (s.pause) return TMediaPhase::Paused;
    if (s.pausedForCache || !started) return TMediaPhase::Buffering;
    return TMediaPhase::Playing;
}

}  // namespace sorvel
