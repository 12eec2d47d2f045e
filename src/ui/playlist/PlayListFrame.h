#pragma once
// The playlist window's skinned frame as plain geometry and state: where the frame pieces and the
// nine buttons go at any window size, where the scroll thumb sits and where a dragged thumb
// scrolls to, how the window snaps to the main window, how it is sized, and what a held button
// does over time. TfrmPlayList paints and forwards the pointer; nothing here needs a display.
#include <array>
#include <functional>
#include <vector>

#include "ui/skin/Skin.h"

namespace sorvel {

// ---- frame painting

// One piece of the play-list face drawn onto the window: copied once, or repeated over Dest.
struct TFramePiece {
    TRect Source;
    TRect Dest;
    bool Tiled = false;
    bool operator==(const TFramePiece&) const = default;
};

// A resizable skin: the face's pieces for a window dx wider and dy taller than the face.
std::vector<TFramePiece> ZoomFramePieces(const TSkinValues& skin, int dx, int dy);
// A fixed skin: the four bands of the face around the panel area, each in its own place.
std::vector<TFramePiece> FixedFramePieces(const TSkinValues& skin, int faceWidth, int faceHeight);

// ---- buttons

// The nine buttons' places on a window dx wider and dy taller than the face: each moves with the
// frame piece its face lies in.
std::array<TRect, kPlayListButtonCount> PlayListButtonPlaces(const TSkinValues& skin, int dx,
                                                             int dy);
// A button is hit only inside its edges.
bool StrictlyContains(const TRect& r, int x, int y);

enum class TPlayListCommand {
    None,
    AddRadio,
    AddFiles,
    AddGroup,
    AddFolder,
    ModifyRadio,
    ModifyGroup,
    RenameEntry,
    Delete,
    DeleteEntries,
    Find,
    SetChannel,
    FileInformation,
    Close,
    StopRepeat,
};

// What the selected tree node is, for the buttons that depend on it.
struct TButtonContext {
    bool TreeShown = true;
    bool Station = false;
    bool Root = false;
    bool ReadOnly = false;  // the node lies in a read-only root
    bool Editable = false;
};
// The command a released button runs.
TPlayListCommand SkinButtonCommand(int index, const TButtonContext& context);

// The scroll buttons' repeat: the window owns a real timer, tests a fake.
class IRepeatTimer {
public:
    virtual ~IRepeatTimer() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
};

// A press on the nine buttons, from down to up. The scroll buttons scroll once at once, again
// after 500 ms and then every 50 ms while held over them.
class TPlayListButtons {
public:
    static constexpr int kScrollUp = 7;
    static constexpr int kScrollDown = 8;
    static constexpr int kFirstDelay = 500;
    static constexpr int kRepeatDelay = 50;

    explicit TPlayListButtons(IRepeatTimer& timer) : timer_(timer) {}

    std::function<void()> OnFaceChanged;       // the held button's face is drawn anew
    std::function<void(int lines)> OnScroll;   // -1 one line up, +1 one line down
    std::function<void(int index)> OnRelease;  // released over the held button

    // The button held down (PlayListButtonIndex), -1 none.
    int Index() const { return index_; }
    // True when the press hit a button.
    bool Press(const std::array<TRect, kPlayListButtonCount>& places, int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    // The repeat timer fired.
    void Tick();

private:
    void StopRepeat();

    IRepeatTimer& timer_;
    TRect held_;
    int index_ = -1;
    bool repeating_ = false;
};

// ---- own scroll bar

// The scroll track on a window dx wider and dy taller than the face: the face's track moved right
// by dx, its length grown by dy.
TRect ScrollTrack(const TSkinValues& skin, int dx, int dy);
// The thumb's top for a view scroll report (MaxPos is the last position with the bottom row in
// view).
int ScrollThumbTop(int trackTop, int trackLength, int thumbHeight, int maxPos, int pos);

// Where a thumb dragged to thumbTop scrolls the view. max is the view's whole scroll range
// (rows - 1), clientHeight and rowHeight measure a page.
struct TThumbScroll {
    enum { Stay, ToTop, ToBottom, ToPosition } Kind = Stay;
    int Position = 0;
    bool operator==(const TThumbScroll&) const = default;
};
TThumbScroll ThumbScrollTarget(int thumbTop, int trackTop, int trackLength, int thumbHeight,
                               int max, int clientHeight, int rowHeight);
// The thumb's top for a press in the empty track: two thirds of the thumb above the pointer.
int TrackClickThumbTop(int y, int thumbHeight);

// ---- moving, snapping, sizing

// The window touches the main window at one of its edges (it travels with it under the lock).
bool TouchesMainWindow(const TRect& main, const TRect& playList);
// The window's place after a move to moved: within 12 pixels of an edge of the main window it
// snaps to it, and then aligns with the main window's ends.
TRect SnapPlayList(const TRect& main, const TRect& moved);

// Which edge or corner a point in the window grabs for sizing.
enum class TFrameHit { None, BottomRight, BottomLeft, TopRight, TopLeft, Right, Bottom, Top, Left };
TFrameHit FrameHitTest(int x, int y, int width, int height);
// A grip drag: the size at the press plus the pointer's offset, once that is 15 pixels or more,
// never below the skin's least size.
int GripSize(int startSize, int offset, int minSize);
// A sizing step of the edges hit: the dragged edges are held so that the window keeps its least
// size; the opposite edges stay.
TRect HoldMinSize(const TRect& start, TFrameHit hit, int dx, int dy, int minWidth, int minHeight);

}  // namespace sorvel
