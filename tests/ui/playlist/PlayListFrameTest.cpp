// The playlist window's frame as geometry and state: pieces and buttons at any size, the scroll
// thumb over a long tree, snapping, sizing and the scroll buttons' repeat; no display.
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "ui/playlist/PlayListFrame.h"

namespace sorvel {

std::ostream& operator<<(std::ostream& os, const TRect& r)
{
    return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

namespace {

TSkinValues ShippedSkin(const char* name)
{
    return ReadSkinValues(IniFile(std::string(SORVEL_SHIPPED_SKINS) + name + "/skin.ini"), {},
                          {"Sans", 9});
}

TEST(PlayListFrame, ButtonsMoveWithTheirFramePiece)
{
    // The default skin's face is 400 x 260; the window is 130 wider and 70 taller.
    const TSkinValues skin = ShippedSkin("default");
    const auto places = PlayListButtonPlaces(skin, 130, 70);
    struct Case {
        int button;
        TRect place;
    };
    const Case cases[] = {
        {0, {10, 304, 34, 326}},    // bAddRadio in bottom_left: down
        {5, {150, 304, 174, 326}},  // bSetChannel, bottom_left too
        {6, {504, 4, 522, 20}},     // the close button in top_right: right
        {7, {508, 26, 526, 42}},    // scroll up in right_top: right
        {8, {508, 282, 526, 298}},  // scroll down in right_bottom: right and down
    };
    for (const auto& c : cases) EXPECT_EQ(places[c.button], c.place) << "button " << c.button;
    // At the face's own size every button is where the face has it.
    EXPECT_EQ(PlayListButtonPlaces(skin, 0, 0), skin.PlayListButtonFaces);
}

TEST(PlayListFrame, ZoomPiecesStretchTilesAndMoveCorners)
{
    const TSkinValues skin = ShippedSkin("default");
    const auto pieces = ZoomFramePieces(skin, 101, 40);
    auto destOf = [&](int index) {
        for (const auto& p : pieces)
            if (p.Source == skin.PlayListFormRects[index]) return p.Dest;
        return TRect{};
    };
    struct Case {
        int piece;
        TRect dest;
    };
    const Case cases[] = {
        {prTopLeft, {0, 0, 24, 24}},
        {prTopLeftTile, {24, 0, 75, 24}},      // up to its right + dx div 2
        {prTopMiddleTitle, {75, 0, 395, 24}},  // moved by dx div 2
        {prTopRightTile, {395, 0, 447, 24}},   // from left + dx div 2 to right + dx
        {prTopRight, {447, 0, 501, 24}},       // moved by dx
        {prBottomMiddleTile, {200, 270, 302, 300}},
        {prBottomRight, {302, 270, 501, 300}},
        {prLeftMiddleTile, {0, 40, 8, 81}},  // down to its bottom + dy
        {prRightMiddleTile, {477, 54, 501, 95}},
        {prRightBottom, {477, 95, 501, 270}},
    };
    for (const auto& c : cases) EXPECT_EQ(destOf(c.piece), c.dest) << "piece " << c.piece;
    // Tiles come first, so the fixed pieces cover what a last copy overreaches.
    EXPECT_TRUE(pieces.front().Tiled);
    EXPECT_FALSE(pieces.back().Tiled);
}

TEST(PlayListFrame, FixedSkinCopiesTheFourBandsAroundThePanel)
{
    TSkinValues skin;
    skin.PlayListFormRects[prRect] = {8, 24, 292, 170};
    const auto pieces = FixedFramePieces(skin, 300, 192);
    ASSERT_EQ(pieces.size(), 4u);
    const TRect bands[] = {
        {0, 0, 300, 24}, {0, 170, 300, 192}, {0, 24, 8, 170}, {292, 24, 300, 170}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pieces[i].Source, bands[i]);
        EXPECT_EQ(pieces[i].Dest, bands[i]);
    }
}

TEST(PlayListFrame, ButtonCommandsByTheSideShownAndTheSelectedNode)
{
    using C = TPlayListCommand;
    const TButtonContext station{true, true, false, false, true};
    const TButtonContext readOnlyStation{true, true, false, true, false};
    const TButtonContext readOnlyRoot{true, false, true, true, false};
    const TButtonContext readOnlyGroup{true, false, false, true, false};
    const TButtonContext userGroup{true, false, false, false, true};
    const TButtonContext list{false, false, false, false, false};
    struct Case {
        int button;
        TButtonContext context;
        C command;
    };
    const Case cases[] = {
        {0, userGroup, C::AddRadio},    {0, readOnlyRoot, C::None},
        {0, list, C::AddFiles},         {1, userGroup, C::AddGroup},
        {1, readOnlyRoot, C::AddGroup},  // a read-only root itself still takes a new group
        {1, readOnlyGroup, C::None},    {1, list, C::AddFolder},
        {2, station, C::ModifyRadio},   {2, readOnlyStation, C::ModifyRadio},
        {2, readOnlyGroup, C::None},    {2, userGroup, C::ModifyGroup},
        {2, list, C::RenameEntry},      {3, userGroup, C::Delete},
        {3, readOnlyGroup, C::None},    {3, list, C::DeleteEntries},
        {4, station, C::Find},          {4, list, C::Find},
        {5, station, C::SetChannel},    {5, list, C::FileInformation},
        {6, station, C::Close},         {6, list, C::Close},
        {7, list, C::StopRepeat},       {8, station, C::StopRepeat},
        {9, station, C::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinButtonCommand(c.button, c.context), c.command) << "button " << c.button;
}

// The scroll repeat's timer, run by hand.
class FakeRepeatTimer final : public IRepeatTimer {
public:
    void Start(int ms) override { Interval = ms; }
    void Stop() override { Interval = 0; }
    int Interval = 0;  // 0: stopped
};

class ButtonRepeat : public testing::Test {
protected:
    ButtonRepeat()
    {
        for (int i = 0; i < kPlayListButtonCount; ++i) places[i] = {i * 20, 0, i * 20 + 18, 18};
        buttons.OnScroll = [this](int lines) { scrolled += lines; };
        buttons.OnRelease = [this](int index) { released.push_back(index); };
        buttons.OnFaceChanged = [this] { ++faces; };
    }
    // Fires the timer when it runs, as a real one would after its interval.
    void Fire()
    {
        if (timer.Interval > 0) buttons.Tick();
    }

    std::array<TRect, kPlayListButtonCount> places{};
    FakeRepeatTimer timer;
    TPlayListButtons buttons{timer};
    int scrolled = 0;
    int faces = 0;
    std::vector<int> released;
};

TEST_F(ButtonRepeat, ScrollDownScrollsAtOnceThenAfterHalfASecondThenEvery50ms)
{
    ASSERT_TRUE(buttons.Press(places, 8 * 20 + 9, 9));
    EXPECT_EQ(buttons.Index(), 8);
    EXPECT_EQ(scrolled, 1);
    EXPECT_EQ(timer.Interval, 500);
    Fire();
    EXPECT_EQ(scrolled, 2);
    EXPECT_EQ(timer.Interval, 50);
    Fire();
    Fire();
    EXPECT_EQ(scrolled, 4);
    EXPECT_EQ(timer.Interval, 50);
    buttons.Release(8 * 20 + 9, 9);
    EXPECT_EQ(timer.Interval, 0);
    Fire();
    EXPECT_EQ(scrolled, 4);
    EXPECT_EQ(released, std::vector<int>{8});
}

TEST_F(ButtonRepeat, LeavingTheButtonStopsAndReleasesItForGood)
{
    buttons.Press(places, 7 * 20 + 9, 9);
    EXPECT_EQ(scrolled, -1);
    const int facesBefore = faces;
    buttons.Move(7 * 20 + 9, 30);  // off the button
    EXPECT_EQ(buttons.Index(), -1);
    EXPECT_EQ(timer.Interval, 0);
    EXPECT_GT(faces, facesBefore);  // the released face is drawn again
    buttons.Move(7 * 20 + 9, 9);    // back over it: not pressed again
    Fire();
    EXPECT_EQ(buttons.Index(), -1);
    EXPECT_EQ(scrolled, -1);
    buttons.Release(7 * 20 + 9, 9);
    EXPECT_TRUE(released.empty());
}

TEST_F(ButtonRepeat, OtherButtonsActOnReleaseOverThemOnly)
{
    buttons.Press(places, 3 * 20 + 5, 5);
    EXPECT_EQ(timer.Interval, 0);  // no repeat
    EXPECT_EQ(scrolled, 0);
    buttons.Release(3 * 20 + 5, 6);
    buttons.Press(places, 2 * 20 + 5, 5);
    buttons.Release(2 * 20 + 5, 40);  // let go elsewhere
    EXPECT_EQ(released, std::vector<int>{3});
    // Edges do not count: a press on a button's border hits nothing.
    EXPECT_FALSE(buttons.Press(places, 4 * 20, 5));
    EXPECT_EQ(buttons.Index(), -1);
}

TEST(ScrollThumb, FollowsTheViewOverTenThousandRows)
{
    // A tree of 10,000 rows with 20 rows to a page: MaxPos 9,981 (the last position with the
    // bottom row in view). Track 44..250 (166 + dy 40), thumb 28 high.
    const int top = 44, length = 206, thumb = 28, rows = 10000, page = 20;
    const int maxPos = (rows - 1) - page + 1;
    struct Case {
        int pos;
        int thumbTop;
    };
    const Case cases[] = {
        {0, 44},      {1, 44},  // 178 / 9981 of a pixel
        {56, 45},               // rounded to the nearest pixel
        {4990, 133},            // the middle
        {9980, 222},            // one short of the end rounds onto the bottom
        {9981, 222},            // the bottom: top + length - thumb
        {12000, 222},           // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollThumbTop(top, length, thumb, maxPos, c.pos), c.thumbTop) << c.pos;
    // Nothing to scroll: the thumb stays at the track's top.
    EXPECT_EQ(ScrollThumbTop(top, length, thumb, 0, 0), top);
    EXPECT_EQ(ScrollThumbTop(top, length, thumb, -5, 3), top);

    // Dragging: every pixel of the thumb's travel scrolls to a position whose report puts the
    // thumb back on that pixel, and the ends scroll to the ends.
    const int max = rows - 1, clientHeight = page * 18, rowHeight = 18;
    EXPECT_EQ(ThumbScrollTarget(top - 5, top, length, thumb, max, clientHeight, rowHeight).Kind,
              TThumbScroll::ToTop);
    EXPECT_EQ(
        ThumbScrollTarget(top + length - thumb, top, length, thumb, max, clientHeight, rowHeight)
            .Kind,
        TThumbScroll::ToBottom);
    for (int y = top + 1; y < top + length - thumb; ++y) {
        const TThumbScroll t =
            ThumbScrollTarget(y, top, length, thumb, max, clientHeight, rowHeight);
        ASSERT_EQ(t.Kind, TThumbScroll::ToPosition) << y;
        EXPECT_NEAR(ScrollThumbTop(top, length, thumb, maxPos, t.Position), y, 1) << y;
    }
    // A view with nothing to scroll does not move.
    EXPECT_EQ(ThumbScrollTarget(100, top, length, thumb, 0, clientHeight, rowHeight),
              TThumbScroll{});
    // A click in the empty track puts the thumb's upper two thirds above the pointer.
    EXPECT_EQ(TrackClickThumbTop(200, 28), 182);
}

TEST(Snap, ToTheMainWindowsEdgesAndEnds)
{
    const TRect main{100, 100, 500, 240};  // 400 x 140
    struct Case {
        TRect moved;
        TRect placed;
        const char* what;
    };
    const Case cases[] = {
        {{108, 245, 508, 505}, {100, 240, 500, 500}, "5 below, 8 right of the left edge"},
        {{90, 250, 490, 510}, {100, 240, 500, 500}, "10 below, 10 left: left edges align"},
        {{300, 238, 700, 498}, {300, 240, 700, 500}, "below, far from both ends: x stays"},
        {{195, 235, 505, 495}, {190, 240, 500, 500}, "right ends align"},
        {{110, -150, 410, 105}, {100, -155, 400, 100}, "above, left edges align"},
        {{509, 110, 809, 370}, {500, 100, 800, 360}, "right of it, tops align"},
        {{491, -10, 791, 230}, {500, 0, 800, 240}, "right of it, bottoms align"},
        {{-199, 300, 111, 560}, {-210, 300, 100, 560}, "left of it, no end near"},
        {{100, 300, 500, 560}, {100, 300, 500, 560}, "far below: stays"},
        {{600, 100, 900, 360}, {600, 100, 900, 360}, "far right: stays"},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapPlayList(main, c.moved), c.placed) << c.what;
}

TEST(Snap, TouchingDecidesWhetherTheMainWindowTravels)
{
    const TRect main{100, 100, 500, 240};
    EXPECT_TRUE(TouchesMainWindow(main, {100, 240, 500, 500}));   // below
    EXPECT_TRUE(TouchesMainWindow(main, {500, 100, 800, 360}));   // right
    EXPECT_TRUE(TouchesMainWindow(main, {-200, 90, 100, 300}));   // left
    EXPECT_TRUE(TouchesMainWindow(main, {100, -160, 500, 100}));  // above
    EXPECT_FALSE(TouchesMainWindow(main, {100, 241, 500, 501}));  // one pixel apart
}

TEST(Sizing, HitTestGripAndLeastSize)
{
    struct Hit {
        int x, y;
        TFrameHit hit;
    };
    const Hit hits[] = {
        {395, 255, TFrameHit::BottomRight}, {3, 250, TFrameHit::BottomLeft},
        {390, 2, TFrameHit::TopRight},      {11, 11, TFrameHit::TopLeft},
        {395, 100, TFrameHit::Right},       {200, 255, TFrameHit::Bottom},
        {200, 3, TFrameHit::Top},           {7, 100, TFrameHit::Left},
        {8, 100, TFrameHit::None},          {200, 100, TFrameHit::None},
    };
    for (const auto& h : hits)
        EXPECT_EQ(FrameHitTest(h.x, h.y, 400, 260), h.hit) << h.x << "," << h.y;

    struct Grip {
        int start, offset, min, size;
    };
    const Grip grips[] = {
        {500, 14, 400, 500},  // under 15 pixels: not yet
        {500, 15, 400, 515},   {500, -40, 400, 460},
        {500, -140, 400, 400},  // never narrower than the skin allows: exactly that
        {500, -14, 400, 500},
    };
    for (const auto& g : grips) EXPECT_EQ(GripSize(g.start, g.offset, g.min), g.size) << g.offset;

    const TRect start{100, 100, 600, 400};
    EXPECT_EQ(HoldMinSize(start, TFrameHit::Left, 200, 0, 400, 260), (TRect{200, 100, 600, 400}));
    EXPECT_EQ(HoldMinSize(start, TFrameHit::BottomRight, -300, -100, 400, 260),
              (TRect{100, 100, 500, 360}));
    EXPECT_EQ(HoldMinSize(start, TFrameHit::TopLeft, -10, -20, 400, 260),
              (TRect{90, 80, 600, 400}));
}

}  // namespace
}  // namespace sorvel
