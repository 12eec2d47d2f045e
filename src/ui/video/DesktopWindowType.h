#pragma once
// How the video window presents itself to an X11 desktop's window manager.
class QWidget;

namespace sorvel {

// Called while the window is not mapped (its show event comes before the map): the window is
// typed as a normal window, since window managers give the full-screen state only to those and
// refuse it to utility windows, and it asks to stay off the taskbar and the pager, as a tool
// window does. Qt keeps these states when it maps the window; the window manager drops them when
// the window is hidden, so they are set again before every show. Nothing happens off X11.
void MarkFullScreenCapableToolWindow(QWidget& window);

}  // namespace sorvel
