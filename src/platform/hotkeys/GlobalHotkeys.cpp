/*
 * Picks the hotkey service: X11 when its Open succeeds, otherwise the one refusing every
 * registration.
 */
#include "platform/hotkeys/GlobalHotkeys.h"

#include "platform/hotkeys/X11GlobalHotkeys.h"

namespace sorvel {

std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys()
{
    if (auto x11 = X11GlobalHotkeys::Open()) return x11;
    return std::make_unique<NullGlobalHotkeys>();
}

}  // namespace sorvel
