/*
 * Works out the main window's skin geometry, button faces and hints. The functions keep no state:
 * rectangles and values go in, new ones come back. Slider orientation 0 runs left to right, 1
 * right to left, 2 top to bottom and 3 bottom to top, and PlaceThumb and ThumbFraction undo each
 * other up to rounding. Dragging and clicking yield a thumb rectangle, which the volume, balance
 * and position functions can read.
 */
#include "ui/main/MainSkinLogic.h"

#include <algorithm>
#include <cmath>

#include "foundation/LanguageU.h"

namespace sorvel {

namespace {

bool Horizontal(int orientation)
{
    return orientation == 0 || orientation == 1;
}

// The distance the thumb can travel, zero or negative when it fills the bar, so callers have to
// check it before dividing.
int Room(int orientation, const TRect& bar, const TRect& thumb)
{
    return Horizontal(orientation) ? bar.Width() - thumb.Width() : bar.Height() - thumb.Height();
}

TRect MovedTo(const TRect& r, int left, int top)
{
    return {left, top, left + r.Width(), top + r.Height()};
}

bool PtInRect(const TRect& r, int x, int y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

// Excludes all four edges: a rectangle from 10 to 20 takes 11 to 19, where PtInRect takes 10 to 19
// and InsideInclusive 10 to 20.
bool StrictlyInside(const TRect& r, int x, int y)
{
    return x > r.Left && x < r.Right && y > r.Top && y < r.Bottom;
}

// Without the IsEmpty check, an all-zero rectangle would claim the point 0, 0.
bool InsideInclusive(const TRect& r, int x, int y)
{
    return !r.IsEmpty() && x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

int MainButtonAt(const TSkinValues& skin, int x, int y)
{
    for (int b = 0; b < kMainButtonCount; ++b)
        if (StrictlyInside(skin.MainFormRects[b], x, y)) return b;
    return -1;
}

int Nearest(double x)
{
    return static_cast<int>(std::nearbyint(x));  // the default rounding: halves to even
}

// With a bar from 10 to 110, a thumb 10 wide and f = 0.25, the offset 22.5 rounds to 22:
// orientation 0 puts the left edge at 32, orientation 1 at 78.
TRect PlaceThumb(int orientation, const TRect& bar, const TRect& thumb, double f)
{
    const int moved = Nearest(std::max(0, Room(orientation, bar, thumb)) * std::clamp(f, 0.0, 1.0));
    switch (orientation) {
        case 0:
            return MovedTo(thumb, bar.Left + moved, thumb.Top);
        case 1:
            return MovedTo(thumb, bar.Right - moved - thumb.Width(), thumb.Top);
        case 2:
            return MovedTo(thumb, thumb.Left, bar.Top + moved);
        case 3:
            return MovedTo(thumb, thumb.Left, bar.Bottom - moved - thumb.Height());
        default:
            return thumb;
    }
}

// Not clamped: a thumb outside the bar gives a value below 0 or above 1. No room gives no value,
// and each caller picks its own substitute.
std::optional<double> ThumbFraction(int orientation, const TRect& bar, const TRect& thumb)
{
    const int room = Room(orientation, bar, thumb);
    if (room <= 0) return std::nullopt;
    switch (orientation) {
        case 0:
            return double(thumb.Left - bar.Left) / room;
        case 1:
            return double(bar.Right - thumb.Left - thumb.Width()) / room;
        case 2:
            return double(thumb.Top - bar.Top) / room;
        default:
            return double(bar.Bottom - thumb.Top - thumb.Height()) / room;
    }
}

TRect DragThumb(int orientation, const TRect& bar, const TRect& thumbAtPress, int dx, int dy)
{
    if (Horizontal(orientation)) {
        // The min comes first and the max last, so a thumb wider than its bar rests at the bar's
        // left edge; std::clamp would be undefined there.
        const int left =
            std::max(bar.Left, std::min(thumbAtPress.Left + dx, bar.Right - thumbAtPress.Width()));
        return MovedTo(thumbAtPress, left, thumbAtPress.Top);
    }
    if (orientation == 2 || orientation == 3) {
        const int top =
            std::max(bar.Top, std::min(thumbAtPress.Top + dy, bar.Bottom - thumbAtPress.Height()));
        return MovedTo(thumbAtPress, thumbAtPress.Left, top);
    }
    return thumbAtPress;
}

// The click falls about two thirds along the thumb: one 10 wide, clicked at 50, starts at 44. The
// zero move through DragThumb then keeps it inside the bar.
TRect ClickThumb(int orientation, const TRect& bar, const TRect& thumb, int x, int y)
{
    if (Horizontal(orientation)) {
        const TRect at = MovedTo(thumb, x - thumb.Width() * 2 / 3, thumb.Top);
        return DragThumb(orientation, bar, at, 0, 0);
    }
    const TRect at = MovedTo(thumb, thumb.Left, y - thumb.Height() * 2 / 3);
    return DragThumb(orientation, bar, at, 0, 0);
}

// Runs from the slider's start to the thumb. For orientation 0, a bar from 0 to 100 and a thumb
// from 40 to 50, it ends at 40, or at 45 with toMiddle.
TRect FilledPart(int orientation, const TRect& bar, const TRect& thumb, bool toMiddle)
{
    const int halfW = toMiddle ? thumb.Width() / 2 : 0, halfH = toMiddle ? thumb.Height() / 2 : 0;
    TRect r = bar;
    switch (orientation) {
        case 0:
            r.Right = std::min(bar.Right, thumb.Left + halfW);
            break;
        case 1:
            r.Left = std::max(bar.Left, thumb.Right - halfW);
            break;
        case 2:
            r.Bottom = std::min(bar.Bottom, thumb.Top + halfH);
            break;
        case 3:
            r.Top = std::max(bar.Top, thumb.Bottom - halfH);
            break;
        default:
            return {};
    }
    return r.IsEmpty() ? TRect{} : r;
}

int VolumeForThumb(int orientation, const TRect& bar, const TRect& thumb)
{
    if (orientation < 0 || orientation > 3) return 100;
    return Nearest(ThumbFraction(orientation, bar, thumb).value_or(0) * 100);
}

// The middle is 0 and each half spans 100: a fraction of 0.2 gives -60 and 0.75 gives 50. A thumb
// without room reads as centred.
TBalanceReading BalanceForThumb(int orientation, const TRect& bar, const TRect& thumb)
{
    const double f = orientation < 0 || orientation > 3
                         ? 0
                         : ThumbFraction(orientation, bar, thumb).value_or(0.5);
    if (f < 0.5) {
        const int left = Nearest((0.5 - f) * 200);
        return {-left, UIFormat(23, {int64_t(left)})};
    }
    if (f > 0.5) {
        const int right = Nearest((f - 0.5) * 200);
        return {right, UIFormat(24, {int64_t(right)})};
    }
    return {0, UIStr[25]};
}

// The inverse of BalanceForThumb: -60 gives 0.2 and 50 gives 0.75. Dividing by 200.0 avoids an
// integer division.
double BalanceFraction(int balance)
{
    if (balance < 0) return (balance + 100) / 200.0;
    if (balance == 0) return 0.5;
    return balance / 200.0 + 0.5;
}

double PositionForThumb(int orientation, const TRect& bar, const TRect& thumb)
{
    const int o = orientation < 0 || orientation > 3 ? 3 : orientation;
    return ThumbFraction(o, bar, thumb).value_or(1.0);
}

int ButtonFace(int b, bool pressed, const TButtonLook& look)
{
    switch (b) {
        case mrRecord:
            return look.Recording ? (pressed ? mrRecordOnDown : mrRecordOn) : b;
        case mrMute:
            return look.Muted ? (pressed ? mrMuteOnDown : mrMuteOn) : b;
        case mrPlay:
            return look.Playing ? (pressed ? mrPlayOnDown : mrPlayOn) : b;
        case mrMP3:
            return look.LocalListShown ? (pressed ? mrMP3OnDown : mrMP3On) : b;
        case mrPlayListFormShow:
            // Runs the other way round: b itself is the face for a visible list, and the extra
            // faces are for a hidden one.
            return look.PlayListVisible ? b
                                        : (pressed ? mrPlayListFormHideDown : mrPlayListFormHide);
        default:
            return b;
    }
}

std::string MainHintAt(const TSkinValues& skin, int x, int y, const THintContext& c)
{
    const auto& r = skin.MainFormRects;
    // The bars come before the loop and include their right and bottom edges, which PtInRect
    // leaves out.
    if (InsideInclusive(r[mrVolumeBar], x, y)) return UIStr[42];
    if (InsideInclusive(r[mrEquationBar], x, y)) return UIStr[43];
    if (InsideInclusive(r[mrProgressBar], x, y)) return UIStr[44];
    int hit = -1;
    for (int i = 0; i < kMainFormRectCount && hit < 0; ++i)
        if (PtInRect(r[i], x, y)) hit = i;
    if (hit >= mrNum1 && hit < mrNum1 + 10) return c.TreeShown ? c.ChannelHints[hit] : "";
    const TButtonLook& l = c.Look;
    switch (hit) {
        case mrPageUp:
            return UIStr[2];
        case mrPageDown:
            return UIStr[3];
        case mrMainMenu:
            return UIStr[4];
        case mrHide:
            return UIStr[5];
        case mrClose:
            return UIFormat(6, {c.AppTitle});
        case mrRecord:
            return UIStr[l.Recording ? 8 : 7];
        case mrOpenFile:
            return UIStr[9];
        case mrPlayListFormShow:
            return UIStr[l.PlayListVisible ? 10 : 11];
        case mrMute:
            return UIStr[l.Muted ? 12 : 13];
        case mrPrevious:
            return UIStr[14];
        case mrStop:
            return UIStr[15];
        case mrPause:
            return UIStr[16];
        case mrPlay:
            return UIStr[17];
        case mrNext:
            return UIStr[18];
        case mrAddVolume:
            return UIStr[19];
        case mrDecVolume:
            return UIStr[20];
        case mrMP3:
            return UIStr[l.LocalListShown ? 46 : 45];
        case mrAbout:
            return UIFormat(21, {c.AppTitle});
        case mrWebsite:
            return UIStr[47];
        case mrVoiceClock:
            return UIStr[48];
        default:
            return {};
    }
}

// The edges must match exactly: with main.Right at 300, a list whose Left is 300 is docked; at 301
// that edge no longer counts.
bool PlayListDocked(const TRect& main, const TRect& list)
{
    return list.Left == main.Right || list.Right == main.Left || list.Top == main.Bottom ||
           list.Bottom == main.Top;
}

}  // namespace sorvel
