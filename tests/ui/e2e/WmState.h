#pragma once
// What a window manager does on an iconify request and on a click on the taskbar button: the
// window's WM_STATE becomes Iconic (and it is unmapped), or Normal (and it is mapped again).
// Kept apart from the tests: Xlib's macros (None, Status) clash with other headers.
namespace sorvel::test {

bool SetWmState(unsigned long window, bool iconic);

}  // namespace sorvel::test
