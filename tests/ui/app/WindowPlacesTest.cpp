// Where the main and playlist windows open: the default places on the work areas of common
// screens, for the sizes the main window has (plain in each language, or skinned), and saved
// places that left a title bar or close button off screen.
#include "ui/main/WindowPlaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

using namespace sorvel;

namespace {

bool Inside(const TBounds& area, const TBounds& r)
{
    return r.Left >= area.Left && r.Top >= area.Top && r.Right() <= area.Right() &&
           r.Bottom() <= area.Bottom();
}

TBounds ListFrame(const TBounds& list, const TFrameMargins& f)
{
    return {list.Left, list.Top, list.Width + f.Left + f.Right, list.Height + f.Top + f.Bottom};
}

bool Overlap(const TBounds& a, const TBounds& b)
{
    return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

}  // namespace

TEST(WindowPlaces, DefaultsFitSideBySideTopAlignedOnCommonWorkAreas)
{
    // Work areas of 1366x768, 1600x1000 and 1920x1080 screens, with a panel at the bottom, the
    // top or the left.
    const TBounds areas[] = {{0, 0, 1366, 728},  {0, 0, 1366, 768},   {0, 27, 1600, 973},
                             {0, 0, 1600, 1000}, {64, 0, 1856, 1080}, {0, 0, 1920, 1040}};
    struct Size {
        const char* what;
        int width, height;
    };
    // The plain window in the three languages (measured), and the two shipped skins.
    const Size mains[] = {{"plain", 796, 132},
                          {"plain, wide", 900, 160},
                          {"skin default", 400, 140},
                          {"skin daylight", 300, 192}};
    const TFrameMargins frames[] = {{}, {2, 32, 2, 2}};
    for (const auto& a : areas)
        for (const auto& m : mains)
            for (const auto& f : frames) {
                const TBounds mainOuter{0, 0, m.width + f.Left + f.Right,
                                        m.height + f.Top + f.Bottom};
                const TWindowPlaces p = DefaultWindowPlaces(a, mainOuter.Width, mainOuter.Height,
                                                            m.width + 30, m.height, f);
                const TBounds list = ListFrame(p.List, f);
                SCOPED_TRACE(std::string(m.what) + " on " + std::to_string(a.Width) + "x" +
                             std::to_string(a.Height) + " frame " + std::to_string(f.Top));
                EXPECT_TRUE(Inside(a, p.Main)) << p.Main.Left << "," << p.Main.Top;
                EXPECT_TRUE(Inside(a, list))
                    << list.Left << "," << list.Top << " " << list.Width << "x" << list.Height;
                EXPECT_EQ(p.Main.Top, list.Top) << "top-aligned";
                EXPECT_EQ(list.Left, p.Main.Right()) << "side by side";
                EXPECT_GE(p.List.Width, kMinListWidth);
                EXPECT_EQ(p.Main.Width, mainOuter.Width);
            }
}

TEST(WindowPlaces, DefaultsPrintedForTheCommonScreens)
{
    // The table a reviewer reads: the plain window's sizes in the three languages.
    const TBounds areas[] = {{0, 0, 1366, 768}, {0, 0, 1600, 1000}, {0, 0, 1920, 1040}};
    const struct {
        const char* lang;
        int w, h;
    } mains[] = {{"eng", 796, 132}, {"chs", 760, 136}, {"cht", 760, 136}};
    const TFrameMargins f{2, 32, 2, 2};
    for (const auto& a : areas)
        for (const auto& m : mains) {
            const int mw = m.w + 4, mh = m.h + 34;
            const TWindowPlaces p = DefaultWindowPlaces(a, mw, mh, m.w + 30, m.h, f);
            const TBounds list = ListFrame(p.List, f);
            std::printf(
                "%4dx%-4d %s main %4d,%-4d %4dx%-4d list %4d,%-4d %4dx%-4d right %4d bottom %4d\n",
                a.Width, a.Height, m.lang, p.Main.Left, p.Main.Top, p.Main.Width, p.Main.Height,
                list.Left, list.Top, list.Width, list.Height, list.Right(),
                std::max(list.Bottom(), p.Main.Bottom()));
            EXPECT_TRUE(Inside(a, p.Main) && Inside(a, list));
        }
}

TEST(WindowPlaces, SavedPlacesKeepTitleBarAndCloseButtonOnScreen)
{
    const std::vector<TBounds> screens{{0, 0, 1366, 728}, {1366, 0, 1280, 1024}};
    const TBounds primary = screens[0];
    constexpr int kTitle = 30;
    struct Case {
        const char* what;
        TBounds window, expected;
    };
    const Case cases[] = {
        {"inside", {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"on the second screen", {1500, 600, 400, 300}, {1500, 600, 400, 300}},
        {"bottom hanging off is fine", {100, 600, 400, 300}, {100, 600, 400, 300}},
        {"left part off", {-109, 100, 800, 160}, {0, 100, 800, 160}},
        {"title bar across both screens", {1200, 100, 400, 300}, {1200, 100, 400, 300}},
        {"close button off the right", {2400, 100, 400, 300}, {2646 - 400, 100, 400, 300}},
        {"title bar above the top", {100, -20, 400, 300}, {100, 0, 400, 300}},
        {"only the title bar's lower half in view", {100, 710, 400, 300}, {100, 698, 400, 300}},
        {"off every screen", {5000, 3000, 400, 300}, {1366 - 400, 728 - kTitle, 400, 300}},
        {"wider than the screen keeps its close button",
         {-50, 50, 1400, 300},
         {1366 - 1400, 50, 1400, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepTitleBarOnScreen(c.window, kTitle, screens, primary), c.expected) << c.what;
}

TEST(WindowPlaces, SavedAndMissingPlacesTogether)
{
    TWindowPlaceInput in;
    in.WorkArea = {0, 0, 1366, 728};
    in.Screens = {in.WorkArea};
    in.MainWidth = 796;
    in.MainHeight = 166;
    in.ListWidth = 826;
    in.ListHeight = 132;
    in.Frame = {2, 32, 2, 2};

    // First start: both defaults, inside.
    TWindowPlaces p = PlaceMainWindows(in);
    EXPECT_GE(p.Main.Left, 0);
    EXPECT_LE(p.List.Left + p.List.Width + 4, 1366);
    EXPECT_EQ(p.List.Height, kMinListHeight) << "a tree of the main window's height shows nothing";

    // Saved where an earlier start put them: the main window at x=-109, the playlist past both
    // edges.
    in.SavedMain = TBounds{-109, 281, 0, 0};
    in.SavedList = TBounds{683, 281, 826, 420};
    p = PlaceMainWindows(in);
    EXPECT_EQ(p.Main.Left, 0);
    EXPECT_EQ(p.List.Left + p.List.Width + 4, 1366) << "the close button back on";
    EXPECT_FALSE(Overlap(ListFrame(p.List, in.Frame), p.Main)) << "moved, but not over the main";

    // Both saved on a screen that is gone: where a first start puts them.
    in.SavedMain = TBounds{3000, 100, 0, 0};
    in.SavedList = TBounds{3800, 100, 826, 420};
    const TWindowPlaces first = DefaultWindowPlaces(in.WorkArea, in.MainWidth, in.MainHeight,
                                                    in.ListWidth, kMinListHeight, in.Frame);
    p = PlaceMainWindows(in);
    EXPECT_EQ(p.Main, first.Main);
    EXPECT_EQ(p.List, first.List);

    // Only the main window was saved: the playlist goes beside it, then on screen.
    in.SavedList.reset();
    in.SavedMain = TBounds{100, 50, 0, 0};
    p = PlaceMainWindows(in);
    EXPECT_EQ(p.Main.Left, 100);
    EXPECT_EQ(p.List.Top, 50 + 166) << "moved back on screen: below the main window, not over it";
    EXPECT_LE(p.List.Left + p.List.Width + 4, 1366);
    // The saved size comes back as it was, below the first start's least height; a saved place
    // whose bottom hangs below the work area (768 less a 40-pixel panel) is moved up into it.
    in.SavedMain = TBounds{0, 300, 0, 0};
    in.SavedList = TBounds{796, 300, 260, 192};
    in.ListWidth = 260;
    in.ListHeight = 192;
    p = PlaceMainWindows(in);
    EXPECT_EQ(p.List, (TBounds{796, 300, 260, 192}));
    in.SavedList = TBounds{796, 600, 260, 192};
    p = PlaceMainWindows(in);
    EXPECT_EQ(p.List.Top + p.List.Height + 34, 728) << "its frame's bottom on the work area's";
    in.ListHeight = 900;
    p = PlaceMainWindows(in);
    EXPECT_EQ(p.List.Top, 0);
    EXPECT_EQ(p.List.Height + 34, 728) << "no higher than the work area";
}

// A window that has to be moved back onto the screen goes beside the other where it would land on
// it: next to it where there is room, as near to its place as can be; where there is none, or
// nothing had to move, the windows stay as they are.
TEST(WindowPlaces, AWindowMovedOnScreenGoesBesideTheOther)
{
    struct Case {
        const char* what;
        TBounds area;
        TBounds savedMain, savedList;  // the list's own size in its Width and Height
        TFrameMargins frame;
        TBounds main, list;  // the list's frame
    };
    const TBounds small{0, 0, 1024, 568}, wide{0, 0, 1366, 728};
    const Case cases[] = {
        {"skinned, both saved in the corner of a larger screen",
         small,
         {900, 500, 0, 0},
         {950, 450, 400, 534},
         {},
         {624, 428, 400, 140},
         {224, 34, 400, 534}},
        {"framed list past the right edge: left of the main window",
         wide,
         {800, 300, 0, 0},
         {1000, 320, 396, 380},
         {2, 32, 2, 2},
         {800, 300, 400, 140},
         {400, 314, 400, 414}},
        {"the main window moved onto the list: above it",
         wide,
         {1300, 700, 0, 0},
         {900, 300, 396, 394},
         {2, 32, 2, 2},
         {966, 160, 400, 140},
         {900, 300, 400, 428}},
        {"left over each other by the user: kept",
         wide,
         {100, 100, 0, 0},
         {150, 120, 396, 394},
         {2, 32, 2, 2},
         {100, 100, 400, 140},
         {150, 120, 400, 428}},
        {"no room beside it: on screen over it",
         {0, 0, 800, 560},
         {700, 500, 0, 0},
         {760, 300, 500, 500},
         {},
         {400, 420, 400, 140},
         {300, 60, 500, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWindowPlaceInput in;
        in.WorkArea = c.area;
        in.Screens = {c.area};
        in.MainWidth = 400;
        in.MainHeight = 140;
        in.ListWidth = c.savedList.Width;
        in.ListHeight = c.savedList.Height;
        in.Frame = c.frame;
        in.SavedMain = c.savedMain;
        in.SavedList = c.savedList;
        const TWindowPlaces p = PlaceMainWindows(in);
        EXPECT_EQ(p.Main, c.main);
        EXPECT_EQ(ListFrame(p.List, c.frame), c.list);
        EXPECT_TRUE(Inside(c.area, p.Main) && Inside(c.area, ListFrame(p.List, c.frame)));
    }
}

TEST(WindowPlaces, TheVideoWindowOpensClearOfTheMainWindowsInsideTheWorkArea)
{
    // The skinned playlist: a title bar of 23 pixels with the close button, 6-pixel sides and its
    // buttons along the bottom 30 pixels around the tree.
    const auto content = [](const TBounds& l) {
        return TBounds{l.Left + 6, l.Top + 23, l.Width - 12, l.Height - 53};
    };
    struct Case {
        const char* what;
        TBounds area, main;
        std::optional<TBounds> list;
        int width, height;
        TBounds place;
    };
    const Case cases[] = {
        {"the default places on a 1366x768 screen: below the main window",
         {0, 0, 1366, 768},
         {266, 157, 400, 140},
         TBounds{666, 157, 430, 420},
         287,
         261,
         {266, 297, 287, 261}},
        {"a small screen with a panel",
         {0, 0, 1024, 568},
         {97, 74, 400, 140},
         TBounds{497, 74, 430, 420},
         287,
         261,
         {97, 214, 287, 261}},
        {"both windows in the bottom-right corner: above the main window",
         {0, 0, 1366, 728},
         {536, 588, 400, 140},
         TBounds{936, 308, 430, 420},
         320,
         264,
         {536, 324, 320, 264}},
        {"the playlist hidden, the main window in the corner",
         {0, 0, 1366, 728},
         {966, 588, 400, 140},
         std::nullopt,
         320,
         264,
         {966, 324, 320, 264}},
        {"a large picture, the windows on a second screen: below, clear of the playlist",
         {1366, 0, 1920, 1040},
         {2000, 100, 400, 140},
         TBounds{2400, 100, 430, 420},
         640,
         504,
         {1760, 240, 640, 504}},
    };
    const TBounds primary{0, 0, 1366, 728};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TBounds listContent = c.list ? content(*c.list) : TBounds{};
        const TBounds p = VideoWindowPlace(c.width, c.height, c.main, c.list, listContent,
                                           {primary, c.area}, primary);
        EXPECT_EQ(p, c.place) << p.Left << "," << p.Top;
        EXPECT_TRUE(Inside(c.area, p));
        EXPECT_FALSE(Overlap(p, c.main));
        EXPECT_FALSE(c.list && Overlap(p, *c.list));
    }

    // A picture too large for any place clear of both: it may cover some of the tree, but never
    // the playlist's title bar with its close button, and stays inside the work area.
    const TBounds area{0, 0, 1366, 768}, main{266, 157, 400, 140}, list{666, 157, 430, 420};
    const TBounds p = VideoWindowPlace(640, 480, main, list, content(list), {area}, area);
    EXPECT_TRUE(Inside(area, p)) << p.Left << "," << p.Top;
    EXPECT_FALSE(Overlap(p, {list.Left, list.Top, list.Width, 23})) << p.Left << "," << p.Top;
}
