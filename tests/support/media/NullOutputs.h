#pragma once
// libmpv as the player tests run it: no sound card, no picture, no proxy.
#include "platform/media/WmpControl.h"

namespace sorvel::test {

// vo "null" decodes the picture without showing it; pass videoOut "" to draw into the control's
// own X11 window instead.
WmpControlOptions NullOutputOptions(const char* videoOut = "null");

}  // namespace sorvel::test
