// The skinned main window's geometry as tables: thumbs placed and read per orientation, a bar
// click, the balance's middle, button faces by state, hints, and docking.
#include "ui/main/MainSkinLogic.h"

#include <gtest/gtest.h>

#include "foundation/LanguageU.h"

using namespace sorvel;

namespace {

const TRect kHBar{10, 20, 110, 24};  // 100 long; thumbs 10 wide leave 90 of room
// Only the coordinate along the bar is moved when a thumb is placed. The other one, here Top 16,
// is expected back unchanged although the bar's Top is 20.
const TRect kHThumb{0, 16, 10, 28};
// The vertical pair mirrors the horizontal one: 100 tall with a thumb 10 tall, again 90 of room.
const TRect kVBar{50, 0, 54, 100};
const TRect kVThumb{46, 0, 58, 10};

TEST(MainSkinLogic, ThumbPlacesAndFractionsPerOrientation)
{
    struct Case {
        int orientation;
        double f;
        int left, top;
    };
    // Orientation 0 grows to the right, 1 to the left, 2 downwards and 3 upwards. At 0.5 the thumb
    // moves 45 of the 90, so its left is 10 + 45 = 55; in orientation 1 it is measured back from
    // 100, so 0.25 gives 100 - 22 = 78.
    const Case cases[] = {
        {0, 0.0, 10, 16},  {0, 0.5, 55, 16},  {0, 1.0, 100, 16},
        {1, 0.0, 100, 16}, {1, 0.25, 78, 16},  // 22.5 rounds to the even 22
        {2, 0.5, 46, 45},  {3, 0.0, 46, 90},  {3, 1.0, 46, 0},
    };
    for (const auto& c : cases) {
        const bool h = c.orientation < 2;
        const TRect placed =
            PlaceThumb(c.orientation, h ? kHBar : kVBar, h ? kHThumb : kVThumb, c.f);
        EXPECT_EQ(placed.Left, c.left) << c.orientation << " " << c.f;
        EXPECT_EQ(placed.Top, c.top) << c.orientation << " " << c.f;
        // Reading back cannot be exact, because the place was rounded to a whole pixel. Half a
        // pixel in 90 is about 0.0056, which the tolerance of 0.01 covers.
        const auto back = ThumbFraction(c.orientation, h ? kHBar : kVBar, placed);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, c.f, 0.01);
    }
    // Ties go to the even neighbour, so 2.5 goes down while 3.5 goes up.
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
}

TEST(MainSkinLogic, NoRoomKeepsTheThumbAtTheStartAndDividesByNothing)
{
    // The bar is 8 long and the thumb 10, so the room is -2.
    const TRect shortBar{10, 20, 18, 24};
    EXPECT_EQ(PlaceThumb(0, shortBar, kHThumb, 0.7).Left, 10);
    EXPECT_FALSE(ThumbFraction(0, shortBar, kHThumb).has_value());
    // With no fraction to work from, volume and position fall back to opposite ends: silence for
    // the volume, the end for a seek.
    EXPECT_EQ(VolumeForThumb(0, shortBar, kHThumb), 0);
    EXPECT_DOUBLE_EQ(PositionForThumb(0, shortBar, kHThumb), 1.0) << "a seek that cannot be "
                                                                     "computed goes to the end";
    EXPECT_EQ(VolumeForThumb(7, kHBar, kHThumb), 100) << "an unknown orientation is full volume";
}

TEST(MainSkinLogic, BarClickPutsTheThumbTwoThirdsBeforeThePoint)
{
    // A thumb 12 wide: its left edge 8 pixels left of the click, kept within the bar.
    const TRect thumb{0, 16, 12, 28};
    EXPECT_EQ(ClickThumb(0, kHBar, thumb, 60, 22).Left, 52);
    EXPECT_EQ(ClickThumb(0, kHBar, thumb, 12, 22).Left, 10);
    // 109 - 8 would be 101, but the right edge must stay within 110, so the left stops at 110 - 12
    // = 98. At the other end 12 - 8 = 4 is raised to the bar's start, 10.
    EXPECT_EQ(ClickThumb(0, kHBar, thumb, 109, 22).Left, 98);
    // The thumb at 52 is 42 into a room of 88, which is 47.7 percent and rounds to 48.
    EXPECT_EQ(VolumeForThumb(0, kHBar, ClickThumb(0, kHBar, thumb, 60, 22)), 48);
    // 9 high, so two thirds are 6 and a click at 40 puts the top at 34.
    const TRect vthumb{46, 0, 58, 9};
    EXPECT_EQ(ClickThumb(2, kVBar, vthumb, 52, 40).Top, 34);
}

TEST(MainSkinLogic, BalanceReadsLeftCentreAndRight)
{
    LoadLanguageStrings();
    const TRect bar{10, 20, 120, 24};  // 100 of room for the 10-wide thumb
    const TRect middle = PlaceThumb(0, bar, kHThumb, 0.5);
    const TBalanceReading centre = BalanceForThumb(0, bar, middle);
    EXPECT_EQ(centre.Balance, 0);
    EXPECT_EQ(centre.Text, UIStr[25]);
    // A quarter of the way is 25 of 100 pixels, and the scale runs from -100 to 100, so this reads
    // -50. The text takes the amount without its sign, as the wording already names the side.
    const TBalanceReading left = BalanceForThumb(0, bar, PlaceThumb(0, bar, kHThumb, 0.25));
    EXPECT_EQ(left.Balance, -50);
    EXPECT_EQ(left.Text, UIFormat(23, {int64_t(50)}));
    EXPECT_EQ(BalanceForThumb(0, bar, PlaceThumb(0, bar, kHThumb, 1)).Balance, 100);
    // 200 steps of balance share 100 pixels, so only even values land on a whole pixel. The values
    // here are even and survive the round trip exactly; an odd one would not.
    for (const int b : {-100, -40, 0, 60, 100})
        EXPECT_EQ(BalanceForThumb(0, bar, PlaceThumb(0, bar, kHThumb, BalanceFraction(b))).Balance,
                  b);
}

TEST(MainSkinLogic, FilledPartRunsFromTheBarsStart)
{
    const TRect thumb = PlaceThumb(0, kHBar, kHThumb, 0.5);  // left 55
    // The last argument chooses where the filling ends: false stops at the thumb's near edge, 55,
    // and true at its middle, 60. In orientation 1 the bar starts at the right, so the part runs
    // from the thumb's right edge, 65, to 110.
    EXPECT_EQ(FilledPart(0, kHBar, thumb, false), (TRect{10, 20, 55, 24}));
    EXPECT_EQ(FilledPart(0, kHBar, thumb, true), (TRect{10, 20, 60, 24}));
    EXPECT_EQ(FilledPart(1, kHBar, thumb, false), (TRect{65, 20, 110, 24}));
    // At fraction 0 the thumb's left edge is the bar's start, which leaves a part of no width.
    EXPECT_TRUE(FilledPart(0, kHBar, PlaceThumb(0, kHBar, kHThumb, 0), false).IsEmpty());
}

TEST(MainSkinLogic, ButtonFacesFollowTheirState)
{
    struct Case {
        int button;
        bool pressed;
        TButtonLook look;
        int face;
    };
    // Each look differs from the default in one member, so a changed face can be traced to it. The
    // playlist counts as visible by default, which is why its case sets false.
    TButtonLook muted, playing, hiddenList, local, recording;
    muted.Muted = true;
    playing.Playing = true;
    hiddenList.PlayListVisible = false;
    local.LocalListShown = true;
    recording.Recording = true;
    // Being pressed changes the index only together with an "on" or "hide" state; an ordinary
    // pressed button keeps its own index. A state also leaves unrelated buttons alone, as with
    // Stop while playing.
    const Case cases[] = {
        {mrPlay, false, {}, mrPlay},
        {mrPlay, true, {}, mrPlay},
        {mrPlay, false, playing, mrPlayOn},
        {mrPlay, true, playing, mrPlayOnDown},
        {mrMute, false, muted, mrMuteOn},
        {mrMute, true, muted, mrMuteOnDown},
        {mrRecord, true, recording, mrRecordOnDown},
        {mrMP3, false, local, mrMP3On},
        {mrPlayListFormShow, false, {}, mrPlayListFormShow},
        {mrPlayListFormShow, false, hiddenList, mrPlayListFormHide},
        {mrPlayListFormShow, true, hiddenList, mrPlayListFormHideDown},
        {mrStop, true, playing, mrStop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonFace(c.button, c.pressed, c.look), c.face) << c.button << c.pressed;
}

TEST(MainSkinLogic, HintsByPlaceAndState)
{
    LoadLanguageStrings();
    TSkinValues skin;
    // The third channel button has index 2 from mrNum1, which pairs it with ChannelHints[2].
    skin.MainFormRects[mrNum1 + 2] = {0, 0, 20, 20};
    skin.MainFormRects[mrMute] = {30, 0, 50, 20};
    skin.MainFormRects[mrClose] = {60, 0, 80, 20};
    skin.MainFormRects[mrVolumeBar] = {0, 30, 100, 34};
    THintContext context;
    context.AppTitle = "Sorvel";
    context.ChannelHints[2] = "Jazz FM";
    EXPECT_EQ(MainHintAt(skin, 5, 5, context), "Jazz FM");
    EXPECT_EQ(MainHintAt(skin, 40, 5, context), UIStr[13]);
    EXPECT_EQ(MainHintAt(skin, 70, 5, context), UIFormat(6, {std::string("Sorvel")}));
    // This is the bar's bottom right corner. Buttons do not take their edges, so the two kinds of
    // place need different tests.
    EXPECT_EQ(MainHintAt(skin, 100, 34, context), UIStr[42]) << "bars take their edges";
    EXPECT_EQ(MainHintAt(skin, 150, 80, context), "");
    context.Look.Muted = true;
    EXPECT_EQ(MainHintAt(skin, 40, 5, context), UIStr[12]);
    // The same point that gave the channel hint above now gives none.
    context.TreeShown = false;
    EXPECT_EQ(MainHintAt(skin, 5, 5, context), "") << "no channel hints over the local list";
}

TEST(MainSkinLogic, ButtonsAreHitStrictlyInside)
{
    TSkinValues skin;
    // Both edges are left out: x = 10 and x = 30 miss, while 29 still hits.
    skin.MainFormRects[mrPlay] = {10, 10, 30, 30};
    EXPECT_EQ(MainButtonAt(skin, 20, 20), mrPlay);
    EXPECT_EQ(MainButtonAt(skin, 10, 20), -1);
    EXPECT_EQ(MainButtonAt(skin, 29, 29), mrPlay);
    EXPECT_EQ(MainButtonAt(skin, 30, 20), -1);
}

TEST(MainSkinLogic, DockedAtAnyOfTheFourEdges)
{
    const TRect main{100, 100, 500, 240};
    struct Case {
        TRect list;
        bool docked;
    };
    // Docked means that the edges meet exactly. The window's right edge is 500, so a list starting
    // at 500 is docked and one starting at 501 is not.
    const Case cases[] = {
        {{500, 100, 900, 400}, true},  {{-300, 100, 100, 400}, true}, {{100, 240, 500, 600}, true},
        {{100, -200, 500, 100}, true}, {{501, 100, 900, 400}, false}, {{600, 600, 900, 900}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayListDocked(main, c.list), c.docked) << c.list.Left << "," << c.list.Top;
}

}  // namespace
