#include "ui/main/WindowPlaces.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace sorvel {

namespace {

// Without a known title bar, this much of the top still has to be there to drag.
constexpr int kMinGrip = 16;

int Overlap(const TBounds& a, const TBounds& b)
{
    const int w = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
    const int h = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool Contains(const TBounds& area, const TBounds& r)
{
    return r.Left >= area.Left && r.Top >= area.Top && r.Right() <= area.Right() &&
           r.Bottom() <= area.Bottom();
}

// The work area a window overlaps most, the primary one when it overlaps none.
const TBounds& AreaOf(const TBounds& window, const std::vector<TBounds>& screens,
                      const TBounds& primaryWorkArea)
{
    const TBounds* best = nullptr;
    int bestOverlap = 0;
    for (const auto& s : screens)
        if (const int o = Overlap(s, window); o > bestOverlap) {
            bestOverlap = o;
            best = &s;
        }
    return best ? *best : primaryWorkArea;
}

// The place nearest to window, wholly inside area, beside other (to its left or right, above or
// below it); the window as it is when it does not overlap other or no such place is free.
TBounds BesideOther(const TBounds& window, const TBounds& other, const TBounds& area)
{
    if (Overlap(window, other) == 0) return window;
    const int left =
        std::clamp(window.Left, area.Left, std::max(area.Left, area.Right() - window.Width));
    const int top =
        std::clamp(window.Top, area.Top, std::max(area.Top, area.Bottom() - window.Height));
    const TBounds candidates[] = {
        {other.Left - window.Width, top, window.Width, window.Height},
        {other.Right(), top, window.Width, window.Height},
        {left, other.Top - window.Height, window.Width, window.Height},
        {left, other.Bottom(), window.Width, window.Height},
    };
    TBounds best = window;
    int bestDistance = -1;
    for (const TBounds& c : candidates) {
        if (!Contains(area, c) || Overlap(c, other) > 0) continue;
        const int distance = std::abs(c.Left - window.Left) + std::abs(c.Top - window.Top);
        if (bestDistance < 0 || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

TBounds ListFrame(const TBounds& list, const TFrameMargins& f)
{
    return {list.Left, list.Top, list.Width + f.Left + f.Right, list.Height + f.Top + f.Bottom};
}

TBounds ListOwn(const TBounds& frame, const TFrameMargins& f)
{
    return {frame.Left, frame.Top, frame.Width - f.Left - f.Right, frame.Height - f.Top - f.Bottom};
}

}  // namespace

TWindowPlaces DefaultWindowPlaces(const TBounds& workArea, int mainWidth, int mainHeight,
                                  int listWidth, int listHeight, const TFrameMargins& frame)
{
    const TBounds& a = workArea;
    const int frameW = frame.Left + frame.Right, frameH = frame.Top + frame.Bottom;
    const int minListW = kMinListWidth + frameW;
    int listW = std::max(listWidth, kMinListWidth) + frameW;
    int listH = std::max(listHeight, kMinListHeight) + frameH;
    // The playlist gives up width first, down to its minimum; its height never passes the area.
    listW = std::max(std::min(listW, a.Width - mainWidth), minListW);
    listH = std::min(listH, a.Height);

    TWindowPlaces p;
    const int top = a.Top + std::max(0, (a.Height - std::max(mainHeight, listH)) / 2);
    const int total = mainWidth + listW;
    if (total <= a.Width) {
        const int left = a.Left + (a.Width - total) / 2;
        p.Main = {left, top, mainWidth, mainHeight};
        p.List = ListOwn({left + mainWidth, top, listW, listH}, frame);
    } else {
        // Too narrow for both side by side: each keeps to its own edge, the playlist over the
        // main window's right part.
        p.Main = {a.Left, top, mainWidth, mainHeight};
        p.List = ListOwn({a.Right() - listW, top, listW, listH}, frame);
    }
    return p;
}

TBounds KeepTitleBarOnScreen(const TBounds& window, int titleHeight,
                             const std::vector<TBounds>& screens, const TBounds& primaryWorkArea)
{
    const int grip = std::min(window.Height, std::max(titleHeight, kMinGrip));
    // The title bar's two ends (the close button at one of them) may lie on different screens.
    const TBounds leftEnd{window.Left, window.Top, std::min(window.Width, grip), grip};
    const TBounds rightEnd{window.Right() - leftEnd.Width, window.Top, leftEnd.Width, grip};
    auto onSomeScreen = [&](const TBounds& r) {
        return Contains(primaryWorkArea, r) ||
               std::any_of(screens.begin(), screens.end(),
                           [&](const TBounds& s) { return Contains(s, r); });
    };
    if (onSomeScreen(leftEnd) && onSomeScreen(rightEnd)) return window;
    const TBounds& a = AreaOf(window, screens, primaryWorkArea);
    TBounds moved = window;
    // Right edge first, then left: a window wider than the area keeps its close button on it.
    moved.Left = std::max(std::min(window.Left, a.Right() - window.Width), a.Left);
    if (window.Width > a.Width) moved.Left = a.Right() - window.Width;
    moved.Top = std::max(std::min(window.Top, a.Bottom() - grip), a.Top);
    return moved;
}

TBounds KeepInsideWorkArea(const TBounds& window, const std::vector<TBounds>& screens,
                           const TBounds& primaryWorkArea)
{
    const TBounds& a = AreaOf(window, screens, primaryWorkArea);
    TBounds moved = window;
    // Too wide: the right end, with the close button, stays on; too high: the title bar does.
    moved.Left = window.Width > a.Width ? a.Right() - window.Width
                                        : std::clamp(window.Left, a.Left, a.Right() - window.Width);
    moved.Top = window.Height > a.Height
                    ? a.Top
                    : std::clamp(window.Top, a.Top, a.Bottom() - window.Height);
    return moved;
}

TBounds VideoWindowPlace(int width, int height, const TBounds& main,
                         const std::optional<TBounds>& list, const TBounds& listContent,
                         const std::vector<TBounds>& screens, const TBounds& primaryWorkArea)
{
    const TBounds& a = AreaOf(main, screens, primaryWorkArea);
    const TBounds l = list.value_or(TBounds{});
    // Against each window edge and each work-area edge; a window larger than the area keeps its
    // top-right corner, with the close button, on it.
    const auto inside = [](int at, int size, int from, int extent) {
        return size > extent ? from + extent - size : std::clamp(at, from, from + extent - size);
    };
    const int lefts[] = {main.Left, main.Right(),      main.Left - width, l.Right(), l.Left - width,
                         a.Left,    a.Right() - width, l.Right() - width, l.Left};
    const int tops[] = {main.Bottom(),  main.Top, main.Top - height,  l.Bottom(), l.Top,
                        l.Top - height, a.Top,    a.Bottom() - height};
    struct Cost {
        long covered = 0;  // of the main window and the playlist's controls
        long listCovered = 0;
        long distance = 0;
        bool operator<(const Cost& o) const
        {
            return std::tie(covered, listCovered, distance) <
                   std::tie(o.covered, o.listCovered, o.distance);
        }
    };
    TBounds best;
    Cost bestCost;
    bool found = false;
    for (const int left : lefts)
        for (const int top : tops) {
            const TBounds r{inside(left, width, a.Left, a.Width),
                            inside(top, height, a.Top, a.Height), width, height};
            const long onList = list ? Overlap(r, l) : 0;
            const long onContent = list ? Overlap(r, listContent) : 0;
            const Cost c{Overlap(r, main) + onList - onContent, onList,
                         std::labs(r.Left - main.Left) + std::labs(r.Top - main.Bottom())};
            if (!found || c < bestCost) {
                best = r;
                bestCost = c;
                found = true;
            }
        }
    return best;
}

TWindowPlaces PlaceMainWindows(const TWindowPlaceInput& in)
{
    const TFrameMargins& f = in.Frame;
    const int listW = std::max(in.ListWidth, kMinListWidth);
    const int listH = std::max(in.ListHeight, kMinListHeight);
    // A saved playlist keeps the size the user left it at; the skin's least size is the window's
    // own to keep.
    const bool savedSize = in.ListWidth > 0 && in.ListHeight > 0;
    TWindowPlaces p =
        DefaultWindowPlaces(in.WorkArea, in.MainWidth, in.MainHeight, listW, listH, f);
    // A place on a screen that is gone is no place: the window opens where a first start puts it.
    auto onAScreen = [&](const std::optional<TBounds>& saved, int width, int height) {
        if (!saved) return false;
        const TBounds r{saved->Left, saved->Top, width, height};
        return Overlap(r, in.WorkArea) > 0 ||
               std::any_of(in.Screens.begin(), in.Screens.end(),
                           [&](const TBounds& s) { return Overlap(r, s) > 0; });
    };
    const bool savedMain = onAScreen(in.SavedMain, in.MainWidth, in.MainHeight);
    const int savedW = savedSize ? in.ListWidth : listW, savedH = savedSize ? in.ListHeight : listH;
    const bool savedList =
        onAScreen(in.SavedList, savedW + f.Left + f.Right, savedH + f.Top + f.Bottom);
    if (savedMain) {
        p.Main.Left = in.SavedMain->Left;
        p.Main.Top = in.SavedMain->Top;
    }
    if (savedList) {
        p.List = {in.SavedList->Left, in.SavedList->Top, savedW, savedH};
    } else if (savedMain) {
        // Beside the main window where it was left, as wide as the defaults allow.
        p.List.Left = p.Main.Right();
        p.List.Top = p.Main.Top;
    }
    // Each window wholly on the screen it is on, the playlist no higher than that screen.
    const TBounds mainWanted = p.Main, listWanted = ListFrame(p.List, f);
    p.Main = KeepInsideWorkArea(KeepTitleBarOnScreen(p.Main, f.Top, in.Screens, in.WorkArea),
                                in.Screens, in.WorkArea);
    TBounds list = KeepTitleBarOnScreen(listWanted, f.Top, in.Screens, in.WorkArea);
    list.Height = std::min(list.Height, AreaOf(list, in.Screens, in.WorkArea).Height);
    list = KeepInsideWorkArea(list, in.Screens, in.WorkArea);
    // A window that had to be moved onto its screen goes beside the other rather than over it
    // (both left in the corner of a larger screen); one that could stay where it was stays.
    const auto moved = [](const TBounds& now, const TBounds& wanted) {
        return now.Left != wanted.Left || now.Top != wanted.Top;
    };
    if (moved(list, listWanted))
        list = BesideOther(list, p.Main, AreaOf(list, in.Screens, in.WorkArea));
    else if (moved(p.Main, mainWanted))
        p.Main = BesideOther(p.Main, list, AreaOf(p.Main, in.Screens, in.WorkArea));
    p.List = ListOwn(list, f);
    return p;
}

}  // namespace sorvel
