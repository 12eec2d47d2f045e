#pragma once
// What a window manager does on an iconify request and on a click on the taskbar button: the
// window's WM_STATE becomes Iconic (and it is unmapped), or Normal (and it is mapped again).
// And what a window manager publishes: that it runs, a window's EWMH type and states, and where
// the window is on the screen.
// Kept apart from the tests: Xlib's macros (None, Status) clash with other headers.
#include <optional>
#include <string>
#include <vector>

class QProcess;

namespace sorvel::test {

// Starts openbox as the desktop's window manager on the test's display, without key or mouse
// bindings of its own (a desktop's would hold the program's hotkeys), its configuration written
// into folder; waits until it manages the display. "" then, else what went wrong.
std::string StartOpenbox(QProcess& manager, const std::string& folder);

bool SetWmState(unsigned long window, bool iconic);

// An EWMH window manager runs on the display: its check window exists.
bool EwmhManagerRunning();

// The atom names in the window's property (an ATOM list such as _NET_WM_STATE).
std::vector<std::string> AtomNames(unsigned long window, const char* property);

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};
// The windows the manager manages (_NET_CLIENT_LIST): the top-level windows of the programs.
std::vector<unsigned long> ManagedWindows();

// The window's area in root coordinates, and the screen's.
ScreenRect RootGeometry(unsigned long window);
ScreenRect ScreenGeometry();
// The window with the frame its manager drew around it (_NET_FRAME_EXTENTS); nothing while the
// manager has not framed it.
std::optional<ScreenRect> FramedGeometry(unsigned long window);
// The work area the manager publishes (_NET_WORKAREA); nothing before it does.
std::optional<ScreenRect> ManagerWorkArea();

// A panel along the bottom of the screen, as a desktop's taskbar is: a dock window that keeps
// height pixels for itself (_NET_WM_STRUT_PARTIAL). Gone with this object.
class BottomPanel {
public:
    explicit BottomPanel(int height);
    ~BottomPanel();
    BottomPanel(const BottomPanel&) = delete;
    BottomPanel& operator=(const BottomPanel&) = delete;

private:
    void* display_;  // the panel's own connection: its window lives as long as it does
};

}  // namespace sorvel::test
