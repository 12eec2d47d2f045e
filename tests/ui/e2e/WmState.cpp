#include "WmState.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sorvel::test {

bool SetWmState(unsigned long window, bool iconic)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    const long data[2] = {iconic ? IconicState : NormalState, 0};
    if (iconic) XUnmapWindow(d, window);
    XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
    if (!iconic) XMapWindow(d, window);
    XCloseDisplay(d);
    return true;
}

}  // namespace sorvel::test
