#include "WmState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace sorvel::test {

namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayPtr Open()
{
    return {XOpenDisplay(nullptr), &XCloseDisplay};
}

// The first item of a 32-bit WINDOW property, or 0.
Window WindowProperty(Display* d, Window w, const char* property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        found = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return found;
}

}  // namespace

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

bool EwmhManagerRunning()
{
    const DisplayPtr d = Open();
    if (!d) return false;
    const Window check =
        WindowProperty(d.get(), DefaultRootWindow(d.get()), "_NET_SUPPORTING_WM_CHECK");
    // The manager names its check window on the window itself too, once it is ready.
    return check && WindowProperty(d.get(), check, "_NET_SUPPORTING_WM_CHECK") == check;
}

std::vector<std::string> AtomNames(unsigned long window, const char* property)
{
    std::vector<std::string> names;
    const DisplayPtr d = Open();
    if (!d) return names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d.get(), window, XInternAtom(d.get(), property, False), 0, 1024, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            if (char* name = XGetAtomName(d.get(), reinterpret_cast<Atom*>(data)[i])) {
                names.emplace_back(name);
                XFree(name);
            }
    if (data) XFree(data);
    return names;
}

ScreenRect RootGeometry(unsigned long window)
{
    const DisplayPtr d = Open();
    XWindowAttributes a{};
    if (!d || !XGetWindowAttributes(d.get(), window, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d.get(), window, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

ScreenRect ScreenGeometry()
{
    const DisplayPtr d = Open();
    if (!d) return {};
    return {0, 0, DisplayWidth(d.get(), DefaultScreen(d.get())),
            DisplayHeight(d.get(), DefaultScreen(d.get()))};
}

}  // namespace sorvel::test
