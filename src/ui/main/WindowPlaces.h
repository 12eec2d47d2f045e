#pragma once
// Where the main and playlist windows open: their default places on a work area, and the rule
// that brings a saved place back on screen. Pure functions of the work areas, the window sizes
// and the saved places, so they hold for any window size (a plain window or any skin's).
#include <optional>
#include <vector>

#include "ui/main/MainSettings.h"

namespace sorvel {

// The smallest playlist window that shows a useful tree.
inline constexpr int kMinListWidth = 320, kMinListHeight = 420;

// What the window system adds around a window's own area (title bar on top).
struct TFrameMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TWindowPlaceInput {
    TBounds WorkArea;                   // the primary screen's work area
    std::vector<TBounds> Screens;       // every screen's work area
    int MainWidth = 0, MainHeight = 0;  // the main window's outer size
    int ListWidth = 0, ListHeight = 0;  // the playlist window's own size, before the minimum
    TFrameMargins Frame;               // around the playlist window (the main one's is in its size)
    std::optional<TBounds> SavedMain;  // its Left and Top count
    std::optional<TBounds> SavedList;  // its Left and Top count
};

// Main: outer place and size. List: the place of its outer frame's top-left, its own size.
struct TWindowPlaces {
    TBounds Main;
    TBounds List;
};

// Side by side, top-aligned, together in the middle of the work area; the playlist gives up
// width (down to its minimum) and height to fit. Sizes as in TWindowPlaceInput.
TWindowPlaces DefaultWindowPlaces(const TBounds& workArea, int mainWidth, int mainHeight,
                                  int listWidth, int listHeight, const TFrameMargins& frame = {});

// A window (outer bounds) whose title bar or either top corner is off every work area is moved
// into the work area it overlaps most (the primary one when none), title bar first: a window
// larger than the area keeps its top-right corner, with the close button, on it.
TBounds KeepTitleBarOnScreen(const TBounds& window, int titleHeight,
                             const std::vector<TBounds>& screens, const TBounds& primaryWorkArea);

// A window (outer bounds) moved wholly into the work area it overlaps most (the primary one when
// none); one larger than the area keeps its top-right corner on it.
TBounds KeepInsideWorkArea(const TBounds& window, const std::vector<TBounds>& screens,
                           const TBounds& primaryWorkArea);

// Where the video window first opens, for its outer size: wholly inside the work area of the
// screen the main window is on, covering neither the main window nor the playlist window's
// controls (list, its outer bounds when it is shown, less listContent, the part showing the
// tree or the play list). Of such places, the one covering least of the playlist, nearest to
// below the main window, left-aligned with it. Where no place keeps clear of them all, the one
// covering least of them.
TBounds VideoWindowPlace(int width, int height, const TBounds& main,
                         const std::optional<TBounds>& list, const TBounds& listContent,
                         const std::vector<TBounds>& screens, const TBounds& primaryWorkArea);

// Both windows: the saved places (and the playlist's saved size) where there are some on a screen
// (a playlist without one goes beside a saved main window), the defaults otherwise, each then
// kept wholly on its screen. A window moved there goes beside the other where it would cover it
// and there is room.
TWindowPlaces PlaceMainWindows(const TWindowPlaceInput& in);

}  // namespace sorvel
