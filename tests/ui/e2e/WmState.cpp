/*
 * Asks and changes window state on the X server through plain Xlib calls. The queries open a
 * short-lived connection of their own, read a property or a geometry, and turn a failure into an
 * empty, zero or null result. StartOpenbox polls EwmhManagerRunning until the manager has
 * announced itself, and FramedGeometry widens RootGeometry by the published frame widths.
 * BottomPanel differs: it holds its connection open, because the server drops the panel's window
 * when that connection closes.
 */
#include "WmState.h"

// Qt before Xlib: Xlib's macros clash with Qt's names.
#include <QProcess>

#include <fstream>

#include "support/qt/QtWait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace sorvel::test {

namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// Holds null when the display cannot be opened, and the deleter is then not called, so callers
// test the pointer before any Xlib call.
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
    // A missing property or one of another type still returns Success, so type, format and count
    // are checked before data is read. Xlib hands 32-bit items over as longs, which is why the
    // cast to Window fits on 64-bit systems too.
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        found = *reinterpret_cast<Window*>(data);
    // Outside the check above, since Xlib can allocate a buffer even when no item came back.
    if (data) XFree(data);
    return found;
}

// The items of a 32-bit list property of the given type (atoms, windows).
std::vector<unsigned long> ListProperty(Display* d, Window w, const char* property, Atom type)
{
    std::vector<unsigned long> items;
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 items are read and a longer list is cut
    // there.
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, type, &got,
                           &format, &count, &after, &data) == Success &&
        got == type && format == 32)
        items.assign(reinterpret_cast<unsigned long*>(data),
                     reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return items;
}

}  // namespace

std::string StartOpenbox(QProcess& manager, const std::string& folder)
{
    // The name is appended as it is, so folder must end in a separator: "/tmp/t/" gives
    // "/tmp/t/rc.xml".
    const std::string config = folder + "rc.xml";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // openbox reads the file.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                             "<keyboard/><mouse/></openbox_config>\n";
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start("openbox", {"--sm-disable", "--config-file", QString::fromStdString(config)});
    if (!manager.waitForStarted(5000)) return "openbox is not installed";
    // A started process does not manage the display yet, so this second wait asks the X server
    // itself.
    if (!WaitFor([] { return EwmhManagerRunning(); }, 10000))
        return "openbox never took the display";
    return "";
}

// False only when the display cannot be opened; true means the requests were sent, not that the
// window took them.
bool SetWmState(unsigned long window, bool iconic)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    // The state, then the icon window (0 for none). Format 32 data is passed to Xlib as longs,
    // whatever their size.
    const long data[2] = {iconic ? IconicState : NormalState, 0};
    // The server handles one connection's requests in order: a window going iconic is unmapped
    // before its state changes, and one coming back already says Normal when it is mapped.
    if (iconic) XUnmapWindow(d, window);
    XChangeProperty(d, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
    if (!iconic) XMapWindow(d, window);
    // Closing also sends the requests still queued, so no flush is needed before it.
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
    // Atoms are numbered per server, not per connection, so values stored by another program can
    // be named here.
    for (const unsigned long atom : ListProperty(d.get(), window, property, XA_ATOM))
        if (char* name = XGetAtomName(d.get(), atom)) {
            names.emplace_back(name);
            XFree(name);
        }
    return names;
}

std::vector<unsigned long> ManagedWindows()
{
    const DisplayPtr d = Open();
    if (!d) return {};
    return ListProperty(d.get(), DefaultRootWindow(d.get()), "_NET_CLIENT_LIST", XA_WINDOW);
}

ScreenRect RootGeometry(unsigned long window)
{
    const DisplayPtr d = Open();
    XWindowAttributes a{};
    if (!d || !XGetWindowAttributes(d.get(), window, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give x and y relative to the parent, which is the manager's frame once the
    // window is reparented. Translating the window's own 0,0 gives root coordinates: at 1,20 in a
    // frame at 100,50 it yields 101,70.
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

namespace {

// The first count 32-bit CARDINALs of a property; empty when it has fewer.
std::vector<long> Cardinals(Display* d, Window w, const char* property, unsigned long count)
{
    Atom type = 0;
    int format = 0;
    unsigned long got = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // No more than count items are asked for, and a shorter answer is dropped whole, so callers
    // may index up to count - 1 once the result is not empty.
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, long(count), False,
                           XA_CARDINAL, &type, &format, &got, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && got >= count)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return values;
}

}  // namespace

std::optional<ScreenRect> FramedGeometry(unsigned long window)
{
    const DisplayPtr d = Open();
    if (!d) return std::nullopt;
    const std::vector<long> e = Cardinals(d.get(), window, "_NET_FRAME_EXTENTS", 4);
    if (e.empty()) return std::nullopt;
    const ScreenRect r = RootGeometry(window);
    // The extents come as left, right, top, bottom. With 1, 1, 20, 5, a window at 101,70 of
    // 800x600 becomes 100,50 of 802x625.
    return ScreenRect{r.x - int(e[0]), r.y - int(e[2]), r.width + int(e[0] + e[1]),
                      r.height + int(e[2] + e[3])};
}

std::optional<ScreenRect> ManagerWorkArea()
{
    const DisplayPtr d = Open();
    if (!d) return std::nullopt;
    // The property holds four numbers per desktop; these are the first desktop's.
    const std::vector<long> a = Cardinals(d.get(), DefaultRootWindow(d.get()), "_NET_WORKAREA", 4);
    if (a.empty()) return std::nullopt;
    return ScreenRect{int(a[0]), int(a[1]), int(a[2]), int(a[3])};
}

BottomPanel::BottomPanel(int height) : display_(XOpenDisplay(nullptr))
{
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    const int screen = DefaultScreen(d);
    const int width = DisplayWidth(d, screen), bottom = DisplayHeight(d, screen);
    // On a screen 600 high, a height of 32 puts the top edge at 568.
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, bottom - height,
                                         unsigned(width), unsigned(height), 0, 0, 0x404040);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    // Set before the window is mapped, so that a manager finds a dock when it first looks at it.
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then the start and end of each edge's part.
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    // The older property is the first four numbers of the same array, for managers that read only
    // that one.
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(d, w);
    // This connection stays open and idle, so without a flush the map request could wait in its
    // buffer.
    XFlush(d);
}

BottomPanel::~BottomPanel()
{
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace sorvel::test
