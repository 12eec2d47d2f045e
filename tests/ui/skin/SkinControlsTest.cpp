// The digit read-out and the scrolling label, offscreen.
#include <gtest/gtest.h>
#include <QImage>

#include "support/qt/QtWait.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"

namespace sorvel {
namespace {

TEST(TDigitsPanel, MapsCharactersToStripCells)
{
    struct Case {
        const char* value;
        int length;
        std::vector<int> cells;
    };
    const Case cases[] = {
        {"12:34", 8, {1, 2, 10, 3, 4, 11, 11, 11}},
        {"1.5", 3, {1, 10, 5}},
        {"-a9", 3, {11, 11, 9}},                     // anything else is the blank
        {"123456789", 8, {1, 2, 3, 4, 5, 6, 7, 8}},  // only the first Length characters
        {"7", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDigitsPanel::DigitCells(c.value, c.length), c.cells) << c.value;
}

// A strip of 12 cells, each filled with its own colour, its bottom-left pixel the background.
QImage Strip(int cellWidth, int height, int extra = 0)
{
    QImage strip(cellWidth * 12 + extra, height, QImage::Format_RGB32);
    for (int k = 0; k < 12; ++k)
        for (int x = 0; x < cellWidth; ++x)
            for (int y = 0; y < height; ++y)
                strip.setPixel(k * cellWidth + x, y, qRgb(10 * k, 100, 200));
    strip.setPixel(0, height - 1, qRgb(1, 2, 3));
    return strip;
}

TEST(TDigitsPanel, SizesItselfFromTheStripLengthMarginAndBevels)
{
    TDigitsPanel panel;
    EXPECT_EQ(panel.size(), QSize(100, 20));
    EXPECT_EQ(panel.Color(), QColor(Qt::black));
    panel.SetDigits(Strip(10, 16, 5));  // 125 wide: cells of 10, the last 5 pixels in none
    EXPECT_EQ(panel.CellWidth(), 10);
    EXPECT_EQ(panel.CellHeight(), 16);
    EXPECT_EQ(panel.Color(), QColor(1, 2, 3));  // the strip's bottom-left pixel

    panel.SetBevelOuter(bvNone);
    panel.SetBevelInner(bvNone);
    panel.SetAutoSize(true);
    EXPECT_EQ(panel.size(), QSize(2 + 8 * 12, 20));
    panel.SetBevelOuter(bvRaised);
    panel.SetBevelInner(bvLowered);  // b = 2 * 2
    EXPECT_EQ(panel.size(), QSize(8 + 2 + 8 * 12, 8 + 4 + 16));
    panel.SetLength(5);
    EXPECT_EQ(panel.Length(), 5);
    EXPECT_EQ(panel.width(), 8 + 2 + 5 * 12);
    panel.SetAutoSize(false);
    panel.SetBounds(0, 0, 40, 10);
    EXPECT_EQ(panel.size(), QSize(40, 10));
}

TEST(TDigitsPanel, DrawsTheCellsOfItsValue)
{
    TDigitsPanel panel;
    panel.SetBevelOuter(bvNone);
    panel.SetBevelInner(bvNone);
    panel.SetMargin(0);
    panel.SetDigits(Strip(4, 6));
    panel.SetLength(3);
    panel.SetAutoSize(true);
    panel.SetValue("1.5");
    const QImage shot = panel.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(12, 6));
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(10, 100, 200));   // "1"
    EXPECT_EQ(shot.pixelColor(5, 1), QColor(100, 100, 200));  // the separator
    EXPECT_EQ(shot.pixelColor(9, 1), QColor(50, 100, 200));   // "5"

    // Positions past the stored text show the blank cell once Length grows.
    panel.SetValue("12");
    panel.SetLength(4);
    const QImage longer = panel.grab().toImage();
    ASSERT_EQ(longer.width(), 16);
    EXPECT_EQ(longer.pixelColor(5, 1), QColor(20, 100, 200));
    EXPECT_EQ(longer.pixelColor(9, 1), QColor(110, 100, 200));
    EXPECT_EQ(longer.pixelColor(13, 1), QColor(110, 100, 200));
}

TEST(TScrollLabel, OffsetsWrapByMode)
{
    const QSize label(100, 20), text(60, 15);
    struct Case {
        TScrollMode mode;
        int offset;
        int repeat;
        int want;
    };
    const Case cases[] = {
        {smRightToLeft, 156, 0, 159},
        {smRightToLeft, 157, 0, 160},  // not above width + text
                                       // width yet
        {smRightToLeft, 158, 0, 0},    // 161: starts over at the right edge
        {smRightToLeft, 178, 20, 0},
        {smRightToLeft, 177, 20, 180},
        {smLeftToRight, 97, 0, 100},
        {smLeftToRight, 98, 0, -60},  // comes in again from beyond the left edge
        {smLeftToRight, 118, 20, -60},
        {smTopToBottom, 17, 0, 20},
        {smTopToBottom, 18, 0, -15},
        {smBottomToTop, 32, 0, 35},
        {smBottomToTop, 33, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TScrollLabel::NextOffset(c.mode, c.offset, 3, label, text, c.repeat), c.want)
            << "mode " << c.mode << " from " << c.offset;
}

TEST(TScrollLabel, RepeatDistanceUsesTheDelayAndStepSetBeforeIt)
{
    TScrollLabel label;
    label.SetScrollDelay(150);
    label.SetRepeatDelay(1000);
    EXPECT_EQ(label.RepeatDistance(), 20);  // Trunc(1000 / 150 * 3)
    label.SetScrollStep(6);
    EXPECT_EQ(label.RepeatDistance(), 20);  // recomputed only when the delay is set
    label.SetRepeatDelay(500);
    EXPECT_EQ(label.RepeatDistance(), 20);
    EXPECT_EQ(TScrollLabel::RepeatDistanceFor(1000, 0, 3), 0);  // no division by zero
}

TEST(TScrollLabel, TimerRunsWhileActiveAndScrollingWithAPositiveDelay)
{
    TScrollLabel label;
    EXPECT_FALSE(label.TimerRunning());
    label.SetScroll(true);  // switches the label active with it
    EXPECT_TRUE(label.Active());
    EXPECT_TRUE(label.TimerRunning());
    label.SetScrollDelay(0);
    EXPECT_FALSE(label.TimerRunning());
    label.SetScrollDelay(20);
    EXPECT_TRUE(label.TimerRunning());
    label.SetActive(false);
    EXPECT_FALSE(label.TimerRunning());
    label.SetActive(true);
    label.SetScroll(false);
    EXPECT_FALSE(label.Active());
    EXPECT_FALSE(label.TimerRunning());
}

TEST(TScrollLabel, ScrollsOnItsOwnExactlyWhileTheCaptionDoesNotFit)
{
    TScrollLabel label;
    label.resize(60, 18);
    label.SetScrollDelay(10);
    label.SetScrollAuto(true);
    label.SetCaption("A caption far wider than sixty pixels");
    label.grab();  // a paint decides
    EXPECT_TRUE(label.Scroll());
    EXPECT_TRUE(label.TimerRunning());
    label.show();
    EXPECT_TRUE(test::WaitFor([&] { return label.Offset() > 6; }, 5000));

    // The same caption again changes nothing, a new one starts over.
    const int offset = label.Offset();
    label.SetScrollDelay(100000);
    label.SetCaption("A caption far wider than sixty pixels");
    EXPECT_EQ(label.Offset(), offset);
    label.SetCaption("Fits");
    EXPECT_EQ(label.Offset(), 0);
    label.grab();
    EXPECT_FALSE(label.Scroll());
    EXPECT_FALSE(label.TimerRunning());

    label.SetScroll(true);
    label.TimerTick();
    EXPECT_GT(label.Offset(), 0);
    label.SetScrollMode(smTopToBottom);
    EXPECT_EQ(label.Offset(), 0);
}

TEST(TScrollLabel, ACentredLabelScrollsFromTheLeftAndIsCentredAgainWhenItStops)
{
    TScrollLabel label;
    label.resize(200, 20);
    label.SetScrollDelay(100000);  // no tick of its own
    label.SetScrollMode(smLeftToRight);
    label.SetAlignment(Qt::AlignHCenter);
    label.SetCaption("Hi");
    const QImage centred = label.grab().toImage();
    label.SetScroll(true);
    label.grab();  // the alignment changes from the next paint on
    const QImage scrolling = label.grab().toImage();
    EXPECT_NE(scrolling, centred);
    label.SetScroll(false);
    label.grab();
    EXPECT_EQ(label.grab().toImage(), centred);
}

TEST(TScrollLabel, CutsAWideCaptionWithAnEllipsisOnlyWhenAsked)
{
    auto render = [](bool ellipses) {
        TScrollLabel label;
        label.resize(50, 20);
        label.SetEllipses(ellipses);
        label.SetCaption("Deutschlandfunk Kultur");
        return label.grab().toImage();
    };
    EXPECT_NE(render(true), render(false));
}

QImage Render(const std::string& caption, bool accel)
{
    TScrollLabel label;
    label.resize(120, 20);
    label.SetDrawType(dtNone);
    label.SetShowAccelChar(accel);
    label.SetCaption(caption);
    return label.grab().toImage();
}

TEST(TScrollLabel, ShowsAmpersandsAsTheyStandWithoutAccelerators)
{
    // A station name such as "R&B" reads "R&B", not "RB" with an underlined B.
    EXPECT_EQ(Render("R&B", false), Render("R&&B", true));
    EXPECT_NE(Render("R&B", false), Render("RB", false));
}

TEST(TScrollLabel, DrawsTheEffectCopyOnlyWhereTheTypeAsks)
{
    // Shadow and lowered are the same look; raised differs; none has no copy.
    auto render = [](TDrawType type) {
        TScrollLabel label;
        label.resize(80, 20);
        label.SetShadowColor(Qt::red);
        label.SetDrawType(type);
        label.SetCaption("Jazz");
        return label.grab().toImage();
    };
    EXPECT_EQ(render(dtShadow), render(dtLowered));
    EXPECT_NE(render(dtRaised), render(dtLowered));
    EXPECT_NE(render(dtNone), render(dtLowered));
}

}  // namespace
}  // namespace sorvel
