#include "ui/main/WindowPlaces.h"

#include <algorithm>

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
    const TBounds* best = nullptr;
    int bestOverlap = 0;
    for (const auto& s : screens)
        if (const int o = Overlap(s, window); o > bestOverlap) {
            bestOverlap = o;
            best = &s;
        }
    const TBounds& a = best ? *best : primaryWorkArea;
    TBounds moved = window;
    // Right edge first, then left: a window wider than the area keeps its close button on it.
    moved.Left = std::max(std::min(window.Left, a.Right() - window.Width), a.Left);
    if (window.Width > a.Width) moved.Left = a.Right() - window.Width;
    moved.Top = std::max(std::min(window.Top, a.Bottom() - grip), a.Top);
    return moved;
}

TWindowPlaces PlaceMainWindows(const TWindowPlaceInput& in)
{
    const TFrameMargins& f = in.Frame;
    const int listW = std::max(in.ListWidth, kMinListWidth);
    const int listH = std::max(in.ListHeight, kMinListHeight);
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
    const bool savedList =
        onAScreen(in.SavedList, listW + f.Left + f.Right, listH + f.Top + f.Bottom);
    if (savedMain) {
        p.Main.Left = in.SavedMain->Left;
        p.Main.Top = in.SavedMain->Top;
    }
    if (savedList) {
        p.List = {in.SavedList->Left, in.SavedList->Top, listW, listH};
    } else if (savedMain) {
        // Beside the main window where it was left, as wide as the defaults allow.
        p.List.Left = p.Main.Right();
        p.List.Top = p.Main.Top;
    }
    p.Main = KeepTitleBarOnScreen(p.Main, f.Top, in.Screens, in.WorkArea);
    p.List = ListOwn(KeepTitleBarOnScreen(ListFrame(p.List, f), f.Top, in.Screens, in.WorkArea), f);
    return p;
}

}  // namespace sorvel
