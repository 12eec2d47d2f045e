// skin.ini read into values, and the geometry derived from them; no display.
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "ui/skin/Skin.h"

namespace sorvel {
namespace {

std::ostream& operator<<(std::ostream& os, const TRect& r)
{
    return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

TEST(StrToRect, ParsesFourFieldsWithBlanksAndGaps)
{
    struct Case {
        const char* text;
        TRect rect;
    };
    const Case cases[] = {
        {"10,20", {10, 20, 0, 0}},  // missing fields are 0
        {"", {0, 0, 0, 0}},
        {"1 , 2 ,3,4,5", {1, 2, 3, 4}},  // blanks trimmed, a fifth
                                         // field ignored
        {"a,2,3,4", {0, 2, 3, 4}},       // a part that is not a number reads as 0
        {"\t5,6,7,8 ", {5, 6, 7, 8}},
        {"-3,-4,10,12", {-3, -4, 10, 12}},
        {"1,2,3", {1, 2, 3, 0}},
        {"1,,3,4", {1, 0, 3, 4}},
        // Numbers at the integer limit are held to what any sum of coordinates can carry.
        {"2147483647,-2147483648,2147483647,5",
         {kSkinCoordLimit, -kSkinCoordLimit, kSkinCoordLimit, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToRect(c.text), c.rect) << "\"" << c.text << "\"";
}

TEST(StrToColor, KeepsLowBitsAndTakesTheLastFieldAsBlue)
{
    struct Case {
        const char* text;
        TColor color;
    };
    const Case cases[] = {
        {"255,0,255", 16711935},
        {"300,0,0", 44},          // each part keeps its low 8 bits
        {"200", 200u * 65536},    // a lone number is the blue part
        {"1,2", 1 + 2u * 65536},  // the second of two numbers is the blue part
        {" 8 , 36 , 107 ", 8 + 36 * 256 + 107u * 65536},
        {"x,1,2", 256 + 2u * 65536},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToColor(c.text), c.color) << "\"" << c.text << "\"";
}

class SkinValuesTest : public ::testing::Test {
protected:
    TSkinValues Read(const std::string& text, const TSkinValues& previous = {})
    {
        test::WriteBytes(dir_.File("skin.ini"), text);
        return ReadSkinValues(IniFile(dir_.File("skin.ini")), previous, {"Hint Sans", 11});
    }
    test::TempDir dir_{test::TempDir::MemoryBacked()};
};

TEST_F(SkinValuesTest, StepNumZeroOrAbsentIsFortyAndStaysWithinOneToHundred)
{
    EXPECT_EQ(Read("[MainForm]\n").SkinStepNum, 40);
    EXPECT_EQ(Read("[MainForm]\nStepNum=0\n").SkinStepNum, 40);
    EXPECT_EQ(Read("[MainForm]\nstepnum=20\n").SkinStepNum, 20);  // keys match in any case
    // A step is 100 div StepNum: above 100 it would be no volume at all, below 1 a division by 0.
    EXPECT_EQ(Read("[MainForm]\nStepNum=500\n").SkinStepNum, 100);
    EXPECT_EQ(Read("[MainForm]\nStepNum=-5\n").SkinStepNum, 1);
}

TEST_F(SkinValuesTest, RectanglesComeFromTheirSections)
{
    const TSkinValues v = Read(
        "[MainForm]\nbPlay=10,20,30,40\nInfoBar=1,2,3,4\nbNum3=100,10,120,30\n"
        "NumLabel1=5,5,9,9\nsClock=50,60,90,70\n"
        "[AddFace]\nbPlay=0,0,20,20\nbPlay_Down=20,0,40,20\nsPause=1,1,5,5\n"
        "bScrollMove=7,7,9,9\nbDel_Down=3,3,4,4\n"
        "[VolumeBar]\nBoundsRect=1,1,50,5\nOrientation=3\n"
        "[PlayListForm]\ntop_right=300,0,320,20\nRect=8,24,300,200\nbDel=1,2,3,4\n");
    EXPECT_EQ(v.MainFormRects[mrPlay], (TRect{10, 20, 30, 40}));
    EXPECT_EQ(v.MainFormRects[mrInfoBar], (TRect{1, 2, 3, 4}));
    EXPECT_EQ(v.MainFormRects[mrPlayOn], (TRect{0, 0, 20, 20}));
    EXPECT_EQ(v.MainFormRects[mrPlayOnDown], (TRect{20, 0, 40, 20}));
    EXPECT_EQ(v.MainFormRects[mrPause2], (TRect{1, 1, 5, 5}));
    EXPECT_EQ(v.MainFormRects[mrVolumeBar], (TRect{1, 1, 50, 5}));
    EXPECT_EQ(v.VolumeBarOrientation, 3);
    EXPECT_EQ(v.PlayListFormRects[prTopRight], (TRect{300, 0, 320, 20}));
    EXPECT_EQ(v.PlayListFormRects[prRect], (TRect{8, 24, 300, 200}));
    EXPECT_EQ(v.PlayListFormRects[prScrollMove], (TRect{7, 7, 9, 9}));
    EXPECT_EQ(v.PlayListButtonFaces[3], (TRect{1, 2, 3, 4}));
    EXPECT_EQ(v.PlayListButtonRects[3], (TRect{1, 2, 3, 4}));
    EXPECT_EQ(v.PlayListButtonDownFaces[3], (TRect{3, 3, 4, 4}));
    // A channel label without its own place sits on its button, inset at the left and top.
    EXPECT_EQ(v.NumLabelRects[0], (TRect{5, 5, 9, 9}));
    EXPECT_EQ(v.NumLabelRects[2], (TRect{101, 11, 120, 30}));
    // Digit read-outs exist only where placed.
    EXPECT_FALSE(v.ElapsedTimeRect.has_value());
    ASSERT_TRUE(v.ClockRect.has_value());
    EXPECT_EQ(*v.ClockRect, (TRect{50, 60, 90, 70}));
}

TEST_F(SkinValuesTest, DefaultsAndWhatAnEarlierSkinLeaves)
{
    TSkinValues previous;
    previous.SkinMoveResizeStyle = 1;
    previous.SkinLockPlayListForm = true;
    const TSkinValues v = Read("[Skin]\nPlayListFormAlign=2\n", previous);
    EXPECT_EQ(v.FaceMainForm, "main.bmp");
    EXPECT_EQ(v.FaceClockNums, "nums_clock.bmp");
    EXPECT_FALSE(v.MainCropRegion);  // no mask colour: a plain rectangle
    EXPECT_FALSE(v.HasColorMaskAdd);
    EXPECT_FALSE(v.PlayListCropRegion);
    EXPECT_EQ(v.PlayListMaskColor, RGBColor(255, 0, 255));
    EXPECT_TRUE(v.PlayListFormCanZoom);
    EXPECT_EQ(v.SkinMoveResizeStyle, 1);
    EXPECT_TRUE(v.SkinLockPlayListForm);
    EXPECT_EQ(v.SkinPlayListFormAlign, 2);
    EXPECT_EQ(v.NameLabel.FontName, "Hint Sans");
    EXPECT_EQ(v.NameLabel.FontSize, 11);
    EXPECT_EQ(v.NameLabel.ScrollDelay, 150);
    EXPECT_EQ(v.NameLabel.ScrollMode, 1);
    EXPECT_EQ(v.NumsFontName, "Hint Sans");
    EXPECT_TRUE(v.NumsFontBold);
    EXPECT_EQ(v.Tree.PlayingItemFontColor, RGBColor(0, 174, 239));

    const TSkinValues w = Read(
        "[Skin]\nColorMask_MainForm=1,2,3\nCropRegionType_MainForm=2\n"
        "NotCropRegion_MainForm=4,4,8,8\nMoveResizeStyle=0\nColorMask_Add=9,9,9\n");
    EXPECT_TRUE(w.MainCropRegion);
    EXPECT_EQ(w.MainMaskColor, RGBColor(1, 2, 3));
    EXPECT_EQ(w.MainCropType, 2);
    EXPECT_EQ(w.MainNotCropRect, (TRect{4, 4, 8, 8}));
    EXPECT_EQ(w.SkinMoveResizeStyle, 0);
    EXPECT_TRUE(w.HasColorMaskAdd);
}

TEST_F(SkinValuesTest, LabelSectionsAndTheListTakingTheTreesLook)
{
    const TSkinValues v = Read(
        "[StateLabel]\nBoundsRect=1,2,3,4\nAlignment=1\nFontName=Mono\nFontSize=7\n"
        "FontColor=255,0,0\nFontBold=2\nElipses=1\nDrawType=7\nScrollMode=9\nAutoScroll=1\n"
        "[SpeedLabel]\nAlignment=2\nFontBold=1\nDrawType=3\nScrollMode=3\n"
        "[Tree]\nFontName=Tree Font\nColor=1,1,1\nSelectedItemBackColor=2,2,2\n"
        "[List]\nColor=3,3,3\n");
    EXPECT_EQ(v.StateLabel.BoundsRect, (TRect{1, 2, 3, 4}));
    EXPECT_EQ(v.StateLabel.Alignment, laCenter);
    EXPECT_EQ(v.StateLabel.FontName, "Mono");
    EXPECT_EQ(v.StateLabel.FontColor, RGBColor(255, 0, 0));
    EXPECT_FALSE(v.StateLabel.FontBold);  // only 1 is bold
    EXPECT_TRUE(v.StateLabel.Ellipses);
    EXPECT_EQ(v.StateLabel.DrawType, 0);    // unknown: none
    EXPECT_EQ(v.StateLabel.ScrollMode, 0);  // unknown: left to right
    EXPECT_EQ(v.StateLabel.AutoScroll, 1);
    EXPECT_EQ(v.SpeedLabel.Alignment, laRight);
    EXPECT_TRUE(v.SpeedLabel.FontBold);
    EXPECT_EQ(v.SpeedLabel.DrawType, 3);
    EXPECT_EQ(v.SpeedLabel.ScrollMode, 3);

    EXPECT_EQ(v.List.FontName, "Tree Font");
    EXPECT_EQ(v.List.Color, RGBColor(3, 3, 3));
    EXPECT_EQ(v.List.SelectedItemBackColor, RGBColor(2, 2, 2));
    EXPECT_EQ(v.List.PlayingItemFontColor, RGBColor(0, 174, 239));
}

TEST(CenterThumb, CentresAcrossTheTrackByOrientation)
{
    const TRect track{100, 50, 200, 54};   // 100 x 4, horizontal
    const TRect vtrack{300, 10, 304, 90};  // 4 x 80, vertical
    const TRect thumb{0, 0, 10, 12};       // 10 x 12
    struct Case {
        int orientation;
        TRect track;
        bool progress;
        TRect want;
    };
    const Case cases[] = {
        {0, track, false, {0, 46, 10, 58}},  // 50 - (12 - 4) / 2
        {1, track, true, {0, 46, 10, 58}},
        {2, vtrack, false, {297, 0, 307, 12}},  // 300 - (10 - 4) / 2
        {3, vtrack, true, {297, 0, 307, 12}},
        {7, vtrack, false, {297, 0, 307, 12}},  // volume and balance: any other is vertical
        {7, vtrack, true, {0, 0, 10, 12}},      // progress: left where it is
        // a thumb thinner than its track: div truncates toward zero
        {0, {0, 10, 50, 25}, false, {0, 11, 10, 23}},  // 10 - (-3 / 2), not 10 + 2
        {2, {10, 0, 23, 50}, false, {11, 0, 21, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CenterThumb(c.orientation, c.track, thumb, c.progress), c.want)
            << "orientation " << c.orientation << " progress " << c.progress;
}

TEST(DockPlayList, DocksBesideTheMainWindowByAlignment)
{
    const TRect main{100, 100, 500, 240};  // 400 x 140
    const TRect list{10, 10, 310, 210};    // 300 x 200
    struct Case {
        int align;
        int minW, minH;
        TRect want;
    };
    const Case cases[] = {
        {1, 300, 100, {-200, 100, 100, 240}},  // left, takes the main height (140 >= 100)
        {2, 300, 100, {500, 100, 800, 240}},   // right
        {2, 300, 200, {500, 100, 800, 300}},   // main lower than the minimum: keeps its height
        {3, 300, 100, {100, -100, 500, 100}},  // above, takes the main width
        {4, 300, 100, {100, 240, 500, 440}},   // below
        {4, 450, 100, {100, 240, 400, 440}},   // main narrower than the minimum: keeps its width
        {0, 300, 100, list},                   // anything else: left where it is
        {5, 300, 100, list},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockPlayList(c.align, main, list, c.minW, c.minH), c.want) << "align " << c.align;
}

TEST(ScrollThumbLeft, CentresOnTheTrackThatMovesWithTheRightEdge)
{
    EXPECT_EQ(ScrollThumbLeft(400, 400, {382, 44, 392, 210}, 10), 382);
    EXPECT_EQ(ScrollThumbLeft(500, 400, {382, 44, 392, 210}, 6), 484);
}

}  // namespace
}  // namespace sorvel
