#include "ui/schedule/DelayTimer.h"

namespace sorvel {

void TDelayTimer::tmrDelayTimer()
{
    if (TrayClickPending) {
        TrayClickPending = false;
        host_.StopDelayTimer();
        host_.TrayClick();
        return;
    }
    switch (host_.HeldSkinButton()) {
        case kVolumeUpButton:
            host_.IncreaseVolume();
            host_.RepaintVolume();
            break;
        case kVolumeDownButton:
            host_.DecreaseVolume();
            host_.RepaintVolume();
            break;
        // The button was let go (or never was a volume button): nothing more to repeat.
        default:
            host_.StopDelayTimer();
    }
}

}  // namespace sorvel
