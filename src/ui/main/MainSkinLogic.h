#pragma once
// The skinned main window's geometry without a display: which button or bar a point hits, where
// a slider's thumb goes and what value its place means, which face a button shows, and whether
// the playlist window is docked. TfrmMain keeps the state and paints; these say what to paint.
#include <optional>
#include <string>

#include "ui/skin/Skin.h"

namespace sorvel {

// Left < x < Right and Top < y < Bottom: the buttons' edges belong to no button.
bool StrictlyInside(const TRect& r, int x, int y);
// The slider bars take their edges too.
bool InsideInclusive(const TRect& r, int x, int y);
// The first button 0..30 that strictly contains the point; -1 none.
int MainButtonAt(const TSkinValues& skin, int x, int y);

// x rounded to the nearest integer, halves to the even neighbour.
int Nearest(double x);

// Where a thumb of thumb's size sits on bar for the fraction f (0 at the bar's start by its
// orientation). No room to move: the thumb stays at the start.
TRect PlaceThumb(int orientation, const TRect& bar, const TRect& thumb, double f);
// The fraction the thumb's place stands for; nullopt when the bar leaves the thumb no room.
// Orientations outside 0..3 count as 3.
std::optional<double> ThumbFraction(int orientation, const TRect& bar, const TRect& thumb);
// The thumb moved by the mouse distance (dx, dy) from where it was at the press, kept within bar.
TRect DragThumb(int orientation, const TRect& bar, const TRect& thumbAtPress, int dx, int dy);
// A click on the bar: the thumb's near edge two thirds of its length before the click point.
TRect ClickThumb(int orientation, const TRect& bar, const TRect& thumb, int x, int y);
// The part of bar from its start up to the thumb (up to its middle with toMiddle): shown filled.
TRect FilledPart(int orientation, const TRect& bar, const TRect& thumb, bool toMiddle);

// The volume slider: orientations outside 0..3 mean full volume.
int VolumeForThumb(int orientation, const TRect& bar, const TRect& thumb);
// The balance slider: -100 (left) .. 100 (right), and its text; orientations outside 0..3 mean
// full left.
struct TBalanceReading {
    int Balance = 0;
    std::string Text;
};
TBalanceReading BalanceForThumb(int orientation, const TRect& bar, const TRect& thumb);
double BalanceFraction(int balance);
// The position slider: the fraction to seek to; 1 (the end) when it cannot be computed.
double PositionForThumb(int orientation, const TRect& bar, const TRect& thumb);

// What a button shows, pressed or released, by the state it stands for.
struct TButtonLook {
    bool Muted = false;
    bool Playing = false;
    bool Recording = false;
    bool LocalListShown = false;  // the playlist window shows the local play list
    bool PlayListVisible = true;
};
// Which face to draw at button b's place: an index of MainFormRects in add.bmp (>= 31), or b
// itself meaning the face from main.bmp (released) or main_down.bmp (pressed).
int ButtonFace(int b, bool pressed, const TButtonLook& look);

// The hover hint at a point ("" none): the bars' texts, else the first rectangle holding it.
struct THintContext {
    TButtonLook Look;
    bool TreeShown = true;
    std::string AppTitle;
    std::string ChannelHints[10];  // the channel labels' station names
};
std::string MainHintAt(const TSkinValues& skin, int x, int y, const THintContext& context);

// Windows as left, top, right, bottom.
// The playlist window touches the main window at one of its four edges.
bool PlayListDocked(const TRect& main, const TRect& list);

}  // namespace sorvel
