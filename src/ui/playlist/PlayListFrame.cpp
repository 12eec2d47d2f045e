/*
 * Frame pieces, button places and the scroll track all start from rectangles measured on the
 * skin's face and shift or stretch them by dx and dy, so they line up only when given the same
 * growth. TPlayListButtons holds the only state: a press copies the rectangle it hit, and later
 * moves and the release are judged against that copy, while each tick restarts the timer for the
 * next one. The scroll functions convert between view positions and thumb pixels in both
 * directions. Snapping and sizing take a rectangle and return a new one.
 */
#include "ui/playlist/PlayListFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sorvel {

namespace {

TRect Moved(const TRect& r, int dx, int dy)
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// The comparisons are strict, so rectangles that merely share an edge do not meet, and an empty
// one meets nothing.
bool Intersects(const TRect& a, const TRect& b)
{
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

constexpr int kSnapDistance = 12;

bool Near(int a, int b)
{
    return std::abs(a - b) < kSnapDistance;
}

// Aligns v with one of the two ends unless it already sits at one.
int AlignEnds(int v, int first, int second)
{
    // Without this test an end would not hold when both are close together: with ends 100 and 105,
    // a window at 105 would be pulled to 100.
    if (v == first || v == second) return v;
    if (Near(v, first)) return first;
    if (Near(v, second)) return second;
    return v;
}

}  // namespace

std::vector<TFramePiece> ZoomFramePieces(const TSkinValues& skin, int dx, int dy)
{
    const auto& p = skin.PlayListFormRects;
    // Integer halves lose a pixel when dx is odd. With dx 5 the left tile grows by 2 and the right
    // one by the remaining 3, and the title between them moves by the same 2, so no gap opens.
    const int half = dx / 2;
    std::vector<TFramePiece> pieces;
    auto put = [&](int index, TRect dest, bool tiled) {
        // A piece the skin leaves empty is skipped, so it has no entry in the result.
        if (!p[index].IsEmpty()) pieces.push_back({p[index], dest, tiled});
    };
    // The tiles first: their last copy may reach past their end, under the fixed pieces.
    const TRect& tl = p[prTopLeftTile];
    put(prTopLeftTile, {tl.Left, tl.Top, tl.Right + half, tl.Bottom}, true);
    const TRect& tr = p[prTopRightTile];
    put(prTopRightTile, {tr.Left + half, tr.Top, tr.Right + dx, tr.Bottom}, true);
    const TRect& bm = p[prBottomMiddleTile];
    put(prBottomMiddleTile, {bm.Left, bm.Top + dy, bm.Right + dx, bm.Bottom + dy}, true);
    const TRect& lm = p[prLeftMiddleTile];
    put(prLeftMiddleTile, {lm.Left, lm.Top, lm.Right, lm.Bottom + dy}, true);
    const TRect& rm = p[prRightMiddleTile];
    put(prRightMiddleTile, {rm.Left + dx, rm.Top, rm.Right + dx, rm.Bottom + dy}, true);
    put(prTopLeft, p[prTopLeft], false);
    put(prLeftTop, p[prLeftTop], false);
    put(prTopMiddleTitle, Moved(p[prTopMiddleTitle], half, 0), false);
    put(prTopRight, Moved(p[prTopRight], dx, 0), false);
    put(prRightTop, Moved(p[prRightTop], dx, 0), false);
    put(prBottomLeft, Moved(p[prBottomLeft], 0, dy), false);
    put(prLeftBottom, Moved(p[prLeftBottom], 0, dy), false);
    put(prBottomRight, Moved(p[prBottomRight], dx, dy), false);
    put(prRightBottom, Moved(p[prRightBottom], dx, dy), false);
    put(prRect, p[prRect], false);
    return pieces;
}

std::vector<TFramePiece> FixedFramePieces(const TSkinValues& skin, int faceWidth, int faceHeight)
{
    const TRect& r = skin.PlayListFormRects[prRect];
    std::vector<TFramePiece> pieces;
    // The side bands run only from r.Top to r.Bottom because the top and bottom bands already
    // cover the full width; no corner is drawn twice.
    for (const TRect& band :
         {TRect{0, 0, faceWidth, r.Top}, TRect{0, r.Bottom, faceWidth, faceHeight},
          TRect{0, r.Top, r.Left, r.Bottom}, TRect{r.Right, r.Top, faceWidth, r.Bottom}})
        if (!band.IsEmpty()) pieces.push_back({band, band, false});
    return pieces;
}

std::array<TRect, kPlayListButtonCount> PlayListButtonPlaces(const TSkinValues& skin, int dx,
                                                             int dy)
{
    const auto& p = skin.PlayListFormRects;
    // The first piece the face lies in decides how it moves.
    const struct {
        int piece, dx, dy;
    } moves[] = {{prBottomLeft, 0, dy}, {prBottomRight, dx, dy}, {prTopRight, dx, 0},
                 {prRightTop, dx, 0},   {prRightBottom, dx, dy}, {prLeftBottom, 0, dy}};
    std::array<TRect, kPlayListButtonCount> places{};
    for (int i = 0; i < kPlayListButtonCount; ++i) {
        const TRect& face = skin.PlayListButtonFaces[i];
        // A face that meets none of the listed pieces keeps this unshifted place.
        places[i] = face;
        for (const auto& m : moves) {
            if (Intersects(face, p[m.piece])) {
                places[i] = Moved(face, m.dx, m.dy);
                break;
            }
        }
    }
    return places;
}

bool StrictlyContains(const TRect& r, int x, int y)
{
    return x > r.Left && x < r.Right && y > r.Top && y < r.Bottom;
}

TPlayListCommand SkinButtonCommand(int index, const TButtonContext& c)
{
    using C = TPlayListCommand;
    const bool tree = c.TreeShown;
    switch (index) {
        case 0:
            if (!tree) return C::AddFiles;
            return c.ReadOnly ? C::None : C::AddRadio;
        case 1:
            if (!tree) return C::AddFolder;
            // The read-only root itself still accepts a new group; only nodes below it refuse.
            return c.ReadOnly && !c.Root ? C::None : C::AddGroup;
        case 2:
            if (!tree) return C::RenameEntry;
            // Tested before ReadOnly, so a station inside a read-only root still gets ModifyRadio.
            if (c.Station) return C::ModifyRadio;
            if (c.ReadOnly) return C::None;
            return c.Editable ? C::ModifyGroup : C::None;
        case 3:
            if (!tree) return C::DeleteEntries;
            return c.Editable ? C::Delete : C::None;
        case 4:
            return C::Find;
        case 5:
            return tree ? C::SetChannel : C::FileInformation;
        case 6:
            return C::Close;
        // The scrolling itself happens in Press and Tick; the release of a scroll button only has
        // the repeat to end.
        case 7:
        case 8:
            return C::StopRepeat;
        default:
            return C::None;
    }
}

bool TPlayListButtons::Press(const std::array<TRect, kPlayListButtonCount>& places, int x, int y)
{
    // Ends a repeat left running by an earlier press that never saw its release.
    StopRepeat();
    index_ = -1;
    for (int i = 0; i < kPlayListButtonCount; ++i) {
        if (!StrictlyContains(places[i], x, y)) continue;
        index_ = i;
        held_ = places[i];
        break;
    }
    if (index_ < 0) return false;
    if (OnFaceChanged) OnFaceChanged();
    if (index_ == kScrollUp || index_ == kScrollDown) {
        if (OnScroll) OnScroll(index_ == kScrollUp ? -1 : 1);
        // Set after the first scroll, and Tick checks it before scrolling again.
        repeating_ = true;
        timer_.Start(kFirstDelay);
    }
    return true;
}

void TPlayListButtons::Move(int x, int y)
{
    if (index_ < 0 || StrictlyContains(held_, x, y)) return;
    // Left: released, and coming back does not press it again.
    index_ = -1;
    StopRepeat();
    if (OnFaceChanged) OnFaceChanged();
}

void TPlayListButtons::Release(int x, int y)
{
    if (index_ < 0) return;
    // Kept in a local because index_ is cleared before the callbacks run, so Index() already reads
    // -1 inside them. If Move has let go of the button earlier, the return above prevents any
    // command.
    const int index = index_;
    index_ = -1;
    StopRepeat();
    if (OnFaceChanged) OnFaceChanged();
    if (StrictlyContains(held_, x, y) && OnRelease) OnRelease(index);
}

void TPlayListButtons::Tick()
{
    // A tick that arrives after the button was let go must neither scroll nor start the timer
    // again.
    if (!repeating_ || (index_ != kScrollUp && index_ != kScrollDown)) {
        StopRepeat();
        return;
    }
    if (OnScroll) OnScroll(index_ == kScrollUp ? -1 : 1);
    timer_.Start(kRepeatDelay);
}

void TPlayListButtons::StopRepeat()
{
    if (!repeating_) return;
    repeating_ = false;
    timer_.Stop();
}

TRect ScrollTrack(const TSkinValues& skin, int dx, int dy)
{
    const TRect& t = skin.PlayListFormRects[prScrollBarOrbit];
    return {t.Left + dx, t.Top, t.Right + dx, t.Bottom + dy};
}

int ScrollThumbTop(int trackTop, int trackLength, int thumbHeight, int maxPos, int pos)
{
    // Nothing to scroll; this also keeps the division below from dividing by zero.
    if (maxPos < 1) return trackTop;
    // With the track at 20, length 100, thumb 20, maxPos 40 and pos 10, the thumb goes a quarter
    // of the 80 free pixels down, to 40. From maxPos on it sits exactly at the end, 100.
    if (pos < maxPos)
        return trackTop +
               static_cast<int>(std::lround(double(pos) / maxPos * (trackLength - thumbHeight)));
    return trackTop + trackLength - thumbHeight;
}

TThumbScroll ThumbScrollTarget(int thumbTop, int trackTop, int trackLength, int thumbHeight,
                               int max, int clientHeight, int rowHeight)
{
    if (max <= 0) return {};
    const int travel = trackLength - thumbHeight;
    if (thumbTop <= trackTop) return {TThumbScroll::ToTop, 0};
    // Together with the test above this also catches a thumb as long as the track or longer, so
    // travel is positive where it divides.
    if (thumbTop >= trackTop + travel) return {TThumbScroll::ToBottom, 0};
    const double page = rowHeight > 0 ? double(clientHeight) / rowHeight : 0.0;
    // max + 1 is the row count, and less one page it is the range the thumb covers. With 100 rows,
    // a page of 10 and the thumb halfway, the result is row 45. A page larger than the list makes
    // it negative, hence the lower limit of 0.
    const double position = double(thumbTop - trackTop) / travel * (max + 1 - page);
    return {TThumbScroll::ToPosition, std::max(0, static_cast<int>(std::trunc(position)))};
}

int TrackClickThumbTop(int y, int thumbHeight)
{
    // Multiplying first matters, as 2 / 3 alone is 0 in integers: a thumb of 20 lies 13 above y.
    // The result may fall above the track, which ThumbScrollTarget answers with ToTop.
    return y - thumbHeight * 2 / 3;
}

bool TouchesMainWindow(const TRect& m, const TRect& w)
{
    // Only exact equality counts, which is what SnapPlayList produces; a gap of one pixel is no
    // touch.
    return m.Left == w.Right || w.Left == m.Right || m.Top == w.Bottom || w.Top == m.Bottom;
}

TRect SnapPlayList(const TRect& m, const TRect& moved)
{
    const int width = moved.Width(), height = moved.Height();
    int x = moved.Left, y = moved.Top;
    // Top and bottom edges take precedence, and the sides are tried only when neither is near.
    // With a main window of left 100 and bottom 300, a window dropped at 105, 295 lands at 100,
    // 300.
    if (Near(y, m.Bottom) || Near(y + height, m.Top)) {
        y = Near(y, m.Bottom) ? m.Bottom : m.Top - height;
        x = AlignEnds(x, m.Left, m.Right - width);
    } else if (Near(x, m.Right) || Near(x + width, m.Left)) {
        x = Near(x, m.Right) ? m.Right : m.Left - width;
        y = AlignEnds(y, m.Top, m.Bottom - height);
    }
    return {x, y, x + width, y + height};
}

TFrameHit FrameHitTest(int x, int y, int width, int height)
{
    auto near = [](int distance, int band) { return distance >= 0 && distance < band; };
    // Corners are tried first with the wider band, so they win over the edges they overlap. In a
    // window 300 by 200, the point 290, 195 is 9 from the right and 4 from the bottom:
    // BottomRight. At 290, 100 the 9 exceeds the edge band, giving None.
    for (const int band : {12, 8}) {
        const bool left = near(x, band), right = near(width - 1 - x, band);
        const bool top = near(y, band), bottom = near(height - 1 - y, band);
        if (band == 12) {
            if (bottom && right) return TFrameHit::BottomRight;
            if (bottom && left) return TFrameHit::BottomLeft;
            if (top && right) return TFrameHit::TopRight;
            if (top && left) return TFrameHit::TopLeft;
        } else {
            if (right) return TFrameHit::Right;
            if (bottom) return TFrameHit::Bottom;
            if (top) return TFrameHit::Top;
            if (left) return TFrameHit::Left;
        }
    }
    return TFrameHit::None;
}

int GripSize(int startSize, int offset, int minSize)
{
    // Past the threshold the whole offset counts, so a size of 300 stays 300 at offset 14 and
    // jumps to 315 at 15.
    if (std::abs(offset) < 15) return startSize;
    return std::max(startSize + offset, minSize);
}

TRect HoldMinSize(const TRect& start, TFrameHit hit, int dx, int dy, int minWidth, int minHeight)
{
    using H = TFrameHit;
    TRect r = start;
    const bool left = hit == H::Left || hit == H::TopLeft || hit == H::BottomLeft;
    const bool right = hit == H::Right || hit == H::TopRight || hit == H::BottomRight;
    const bool top = hit == H::Top || hit == H::TopLeft || hit == H::TopRight;
    const bool bottom = hit == H::Bottom || hit == H::BottomLeft || hit == H::BottomRight;
    // Measured from the rectangle at the start of the step, with the opposite edge as anchor: left
    // 100, right 400, least width 250 and dx 80 stop the left edge at 150.
    if (left) r.Left = std::min(start.Left + dx, start.Right - minWidth);
    if (right) r.Right = std::max(start.Right + dx, start.Left + minWidth);
    if (top) r.Top = std::min(start.Top + dy, start.Bottom - minHeight);
    if (bottom) r.Bottom = std::max(start.Bottom + dy, start.Top + minHeight);
    return r;
}

}  // namespace sorvel
