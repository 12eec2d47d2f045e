// Loading skin folders: faces, icons, regions and fall-backs, over copies of the shipped skins;
// the shipped skins drawn with their controls into PNG files beside the test (for a look).
#include <gtest/gtest.h>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/skin/SkinLoader.h"

namespace sorvel {
namespace {

namespace fs = std::filesystem;

// Every load below passes this same hint, so states loaded from different folders differ only by
// what those folders hold.
const THintFont kHint{"DejaVu Sans", 9};

// A window-sized face: white, with mask-coloured (magenta) pixels at the given points.
QImage FaceWithMaskPixels(QSize size, std::initializer_list<QPoint> points)
{
    // RGB32 stores no transparency, so the magenta of a mask pixel is read back exactly as it was
    // set.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (const QPoint& p : points) img.setPixel(p, qRgb(255, 0, 255));
    return img;
}

TEST(RegionFromBitmap, CutsMaskPixelsOnlyInTheAreaOfTheCropType)
{
    // The last column and row of a 40 by 30 face are 39 and 29, so these are its four outermost
    // pixels.
    const QPoint corners[] = {{0, 0}, {39, 0}, {0, 29}, {39, 29}};
    // The probes are chosen against inner (10, 10, 30, 20): (5, 5) is left of and above it, (20,
    // 2) is above it but between its left and right edges, and (20, 15) is inside it.
    const QPoint inCornerBlock{5, 5}, inEdgeStrip{20, 2}, inMiddle{20, 15};
    const QImage face = FaceWithMaskPixels(
        {40, 30},
        {corners[0], corners[1], corners[2], corners[3], inCornerBlock, inEdgeStrip, inMiddle});
    const TRect inner{10, 10, 30, 20};
    const TColor magenta = RGBColor(255, 0, 255);
    // Each flag says whether its probe is missing from the region, which is why the checks below
    // negate contains().
    struct Case {
        int type;
        TRect r;
        bool cornersCut, blockCut, stripCut, middleCut;
    };
    const Case cases[] = {
        {0, inner, true, true, true, true},         // the whole window
        {1, inner, true, true, true, false},        // everything outside r
        {2, inner, true, true, false, false},       // the corner blocks only
        {1, {0, 0, 0, 0}, true, true, true, true},  // no rectangle: a full scan
        {5, inner, false, false, false, false},     // unknown type: a full rectangle
    };
    for (const auto& c : cases) {
        const QRegion region = RegionFromBitmap(face, {40, 30}, magenta, c.type, c.r);
        for (const QPoint& p : corners) EXPECT_EQ(!region.contains(p), c.cornersCut) << c.type;
        EXPECT_EQ(!region.contains(inCornerBlock), c.blockCut) << c.type;
        EXPECT_EQ(!region.contains(inEdgeStrip), c.stripCut) << c.type;
        EXPECT_EQ(!region.contains(inMiddle), c.middleCut) << c.type;
        // (1, 1) lies in a corner block, which types 0, 1 and 2 all scan. It stays because its
        // colour differs from the mask, so being scanned alone removes nothing.
        EXPECT_TRUE(region.contains(QPoint(1, 1))) << c.type;  // white stays
    }
    // A colour found nowhere keeps the full rectangle; pixels beyond the face never match.
    EXPECT_EQ(RegionFromBitmap(face, {40, 30}, RGBColor(1, 2, 3), 0, {}), QRegion(0, 0, 40, 30));
    // The window is 10 pixels larger than the face each way. (45, 35) has no face pixel under it
    // and stays, while the magenta at (0, 0) is still cut.
    const QRegion larger = RegionFromBitmap(face, {50, 40}, magenta, 0, {});
    EXPECT_TRUE(larger.contains(QPoint(45, 35)));
    EXPECT_FALSE(larger.contains(QPoint(0, 0)));
    EXPECT_TRUE(RegionFromBitmap(face, {0, 0}, magenta, 0, {}).isEmpty());
}

TEST(PlayListFormRegion, KeepsTheGrownMiddleOfAWiderWindowSolid)
{
    TSkinState s;
    s.bmpSkinPlayList = FaceWithMaskPixels({40, 30}, {});
    s.PlayListCropRegion = false;
    // The second mask pixel tells the two rectangles apart: x = 120 is right of the face's own
    // edge at 30 but left of the grown edge at 130.
    const QImage canvas = FaceWithMaskPixels({140, 30}, {{0, 0}, {120, 15}});
    // Without cropping the result is no region at all, not a full rectangle, so a caller has to
    // test for a value before using it.
    EXPECT_FALSE(PlayListFormRegion(s, canvas, {140, 30}).has_value());

    s.PlayListCropRegion = true;
    s.PlayListMaskColor = RGBColor(255, 0, 255);
    s.PlayListCropType = 1;
    s.PlayListNotCropRect = {10, 10, 30, 20};  // grows to (10, 10, 130, 20) at 100 px wider
    const auto region = PlayListFormRegion(s, canvas, {140, 30});
    ASSERT_TRUE(region.has_value());
    EXPECT_FALSE(region->contains(QPoint(0, 0)));
    // The face is 40 wide and the window 140, so the right edge moves from 30 to 130 and (120, 15)
    // is left unscanned. With the edge still at 30 this pixel would be cut.
    EXPECT_TRUE(region->contains(QPoint(120, 15)));

    s.PlayListNotCropRect = {};  // all zero: the whole window is scanned
    EXPECT_FALSE(PlayListFormRegion(s, canvas, {140, 30})->contains(QPoint(120, 15)));
}

// The target width is a lower bound, not a clip. Whoever tiles an area must paint whatever lies to
// the right of it afterwards, as DrawPlayListAt does with the title piece.
TEST(TileDraw, RepeatsThePieceAndLetsTheLastReachPast)
{
    QImage source(20, 10, QImage::Format_RGB32);
    source.fill(Qt::red);
    QImage dest(40, 10, QImage::Format_RGB32);
    dest.fill(Qt::white);
    {
        // The inner block destroys the painter before the pixels of dest are read, so the drawing
        // is finished by then.
        QPainter p(&dest);
        TileDraw(p, {0, 0, 25, 10}, source, {0, 0, 10, 10});  // three copies: 0, 10, 20
    }
    EXPECT_EQ(dest.pixelColor(29, 5), QColor(Qt::red));  // the third reaches 5 px past
    EXPECT_EQ(dest.pixelColor(30, 5), QColor(Qt::white));

    dest.fill(Qt::white);
    {
        QPainter p(&dest);
        // The piece runs from x = 5 to x = 5 and is 0 wide. Stepping by that width would never
        // reach the right edge, so the empty piece needs its own way out.
        TileDraw(p, {0, 0, 25, 10}, source, {5, 0, 5, 10});  // an empty piece draws nothing
    }
    EXPECT_EQ(dest.pixelColor(0, 5), QColor(Qt::white));
}

// A program folder with copies of the shipped skins.
class SkinFolderTest : public ::testing::Test {
protected:
    // Tests delete and rewrite skin files, so they work on a copy. Pointing the program folder at
    // the copy makes name lookups and the fall-back to the default skin use it too.
    void SetUp() override
    {
        fs::copy(SORVEL_SHIPPED_SKINS, dir_.File("Skins"), fs::copy_options::recursive);
        SetAppPathForTesting(dir_.Path());
    }
    // The path ends in a slash because file names are appended to it directly and because
    // LoadSkin's Folder is compared with it. Nothing checks that the folder exists, so it also
    // serves for skins meant to be missing.
    std::string Skin(const std::string& name) const { return dir_.File("Skins/" + name + "/"); }
    // A copy of the default skin under another name, to be changed by the test.
    std::string Variant(const std::string& name)
    {
        // This copies the default skin as it is at the moment of the call, so earlier changes to
        // it are carried along. A name can be used once per test, since copying onto existing
        // files throws.
        fs::copy(Skin("default"), Skin(name), fs::copy_options::recursive);
        return Skin(name);
    }
    void SetKey(const std::string& skin, const std::string& section, const std::string& key,
                const std::string& value)
    {
        IniFile(skin + "skin.ini").WriteString(section, key, value);
    }

    // The test framework builds a new fixture for each test, so every test starts with its own
    // folder and sees no edits of another.
    test::TempDir dir_{test::TempDir::MemoryBacked()};
};

TEST_F(SkinFolderTest, ShippedSkinsLoadWithShapedWindowsAndAllTheirPieces)
{
    for (const char* name : {"default", "daylight"}) {
        TSkinState s;
        ASSERT_TRUE(LoadSkin(Skin(name), s, kHint)) << name;
        EXPECT_EQ(s.Folder, Skin(name));
        const QSize size = s.bmpSkinMain.size();
        EXPECT_FALSE(s.MainRegion.contains(QPoint(0, 0))) << name;  // round corners
        EXPECT_TRUE(s.MainRegion.contains(QPoint(size.width() / 2, size.height() / 2))) << name;
        // The corner pixel is cut, yet the bounding rectangle is still the whole face. So the
        // shape only trims inside the edges and takes away no complete outer row or column.
        EXPECT_EQ(s.MainRegion.boundingRect(), QRect(QPoint(0, 0), size)) << name;
        EXPECT_EQ(s.TreeIcons.size(), 12u) << name;  // the ten named, then 10.ico and 11.ico
        EXPECT_EQ(s.TreeIcons[0].size(), QSize(16, 16)) << name;
        EXPECT_EQ(s.TrayIcons.size(), 8u) << name;
        // A strip holds 12 cells of equal width, and the read-out leaves pixels beyond the twelfth
        // in no cell. A shipped strip should have no such remainder.
        EXPECT_EQ(s.NumsStrip.width() % 12, 0) << name;
        EXPECT_FALSE(s.ClockNumsStrip.isNull()) << name;
        // A skin without main_down.bmp gets the main face in its place, so a difference here
        // proves that the skin's own pressed face was read.
        EXPECT_NE(s.bmpSkinMainDown, s.bmpSkinMain) << name;
        EXPECT_TRUE(s.ElapsedTimeRect && s.ClockRect) << name;
        EXPECT_FALSE(s.MainFormRects[mrPlay].IsEmpty()) << name;
        EXPECT_FALSE(s.MainFormRects[mrPlayOn].IsEmpty()) << name;
        EXPECT_FALSE(s.PlayListFormRects[prScrollMove].IsEmpty()) << name;
        // DrawPlayListAt spreads its pieces by the width beyond the play-list face. A narrower
        // window would make that distance negative.
        EXPECT_GE(s.SkinFormMinWidth, s.bmpSkinPlayList.width()) << name;
        // Pieces of add.bmp lose their transparent colour: the face shows between them.
        const QImage& thumb = AddPiece(s, s.MainFormRects[mrProgressMove]);
        EXPECT_EQ(qAlpha(thumb.pixel(0, 0)), 0) << name;
        EXPECT_EQ(qAlpha(thumb.pixel(thumb.width() / 2, thumb.height() / 2)), 255) << name;
    }
}

TEST_F(SkinFolderTest, ABrokenSkinFailsWithoutChangingTheLoadedOne)
{
    TSkinState s;
    ASSERT_TRUE(LoadSkin(Skin("default"), s, kHint));
    // A full copy taken before the first failing load is the reference for all of them. The loop
    // keeps using the same s, so a change left by one broken skin would also show up in the later
    // rounds.
    const TSkinState before = s;

    std::vector<std::string> broken;
    broken.push_back(Skin("missing"));
    broken.push_back(Variant("noini"));
    fs::remove(Skin("noini") + "skin.ini");
    broken.push_back(Variant("nomain"));
    fs::remove(Skin("nomain") + "main.bmp");
    broken.push_back(Variant("damaged"));
    // The file is present but cannot be decoded, which is a different case from the missing
    // main.bmp above.
    test::WriteBytes(Skin("damaged") + "playlist.bmp", "BM this is no bitmap");
    broken.push_back(Variant("outside"));  // a button beyond the face's right edge
    SetKey(Skin("outside"), "MainForm", "bPlay", "390,100,420,130");
    broken.push_back(Variant("outsideadd"));  // a thumb beyond add.bmp
    SetKey(Skin("outsideadd"), "AddFace", "bVolumeMove", "0,0,5000,10");
    broken.push_back(Variant("escape"));  // face names are kept inside the skin folder
    // daylight/main.bmp exists and is a good picture, so this load can fail only because the name
    // leads out of the skin's folder, not because nothing was found.
    SetKey(Skin("escape"), "Skin", "Face_MainForm", "../daylight/main.bmp");

    for (const auto& folder : broken) {
        EXPECT_FALSE(LoadSkin(folder, s, kHint)) << folder;
        // Most variants share the default skin's main face, so a half-finished load would show
        // first in Folder. In "outside" the rectangle of bPlay differs as well, which the
        // comparison of MainFormRects would catch.
        EXPECT_EQ(s.Folder, before.Folder) << folder;
        EXPECT_EQ(s.bmpSkinMain, before.bmpSkinMain) << folder;
        EXPECT_EQ(s.MainFormRects, before.MainFormRects) << folder;
    }
}

TEST_F(SkinFolderTest, OptionalFacesFallBackOrKeepTheEarlierSkins)
{
    const std::string plain = Variant("plain");
    for (const char* f : {"main_down.bmp", "add.bmp", "nums.bmp", "nums_clock.bmp"})
        fs::remove(plain + f);
    // Removing the mask colour leaves nothing to cut by, so the window region checked below has to
    // be the plain rectangle of the face.
    IniFile(plain + "skin.ini").DeleteKey("Skin", "ColorMask_MainForm");

    TSkinState s;
    ASSERT_TRUE(LoadSkin(Skin("default"), s, kHint));
    // Both pictures are kept aside before the second load writes into the same state. Comparing s
    // with itself afterwards would prove nothing.
    const QImage add = s.bmpSkinAdd, nums = s.NumsStrip;
    ASSERT_TRUE(LoadSkin(plain, s, kHint));
    EXPECT_EQ(s.bmpSkinMainDown, s.bmpSkinMain);  // pressed buttons look like released ones
    EXPECT_EQ(s.bmpSkinAdd, add);
    EXPECT_EQ(s.NumsStrip, nums);
    EXPECT_EQ(s.MainRegion, QRegion(QRect(QPoint(0, 0), s.bmpSkinMain.size())));

    // From a fresh start there is no add face to keep, and the skin's add pieces then lie
    // outside any picture.
    TSkinState fresh;
    // The same folder loaded a moment ago over the default skin. Whether it loads therefore
    // depends on the state passed in, which had an add face to lend there and has none here.
    EXPECT_FALSE(LoadSkin(plain, fresh, kHint));
}

TEST_F(SkinFolderTest, StateIconsAreReplacedAndTreeIconsFallBackInOrder)
{
    TSkinState s;
    ASSERT_TRUE(LoadSkin(Skin("default"), s, kHint));
    ASSERT_TRUE(LoadSkin(Skin("daylight"), s, kHint));
    EXPECT_EQ(s.TrayIcons.size(), 8u);  // not 16: the tray shows only this skin's states

    // A skin without pick.ico takes the default skin's.
    const std::string nopick = Variant("nopick");
    fs::remove(nopick + "pick.ico");
    fs::copy_file(Skin("daylight") + "radio.ico", nopick + "radio.ico",
                  fs::copy_options::overwrite_existing);
    TSkinState t;
    ASSERT_TRUE(LoadSkin(Skin("daylight"), t, kHint));
    // Index 2 is the place of pick.ico. Loading daylight first gives the state an older icon
    // there, so the test can tell the default skin's file from the icon left by the previous skin.
    const QImage daylightPick = t.TreeIcons[2];
    ASSERT_TRUE(LoadSkin(nopick, t, kHint));
    TSkinState d;
    ASSERT_TRUE(LoadSkin(Skin("default"), d, kHint));
    EXPECT_EQ(t.TreeIcons[2], d.TreeIcons[2]);
    EXPECT_NE(t.TreeIcons[2], daylightPick);

    // Found neither there nor in the default skin: the icon the previous skin had there.
    fs::remove(Skin("default") + "pick.ico");
    // With pick.ico gone from both folders only the previous state can supply it. The full search
    // order is the skin, then the default skin, then whatever was loaded before.
    TSkinState u;
    ASSERT_TRUE(LoadSkin(Skin("daylight"), u, kHint));
    ASSERT_TRUE(LoadSkin(nopick, u, kHint));
    EXPECT_EQ(u.TreeIcons[2], daylightPick);
    EXPECT_EQ(u.TreeIcons.size(), 12u);
    // ... and with no previous skin, the icons after it move up one place.
    TSkinState v;
    ASSERT_TRUE(LoadSkin(nopick, v, kHint));
    // Twelve icons less the missing one make 11, and what was at index 3 is now at index 2. Code
    // that addresses tree icons by a fixed index depends on the earlier ones being found.
    ASSERT_EQ(v.TreeIcons.size(), 11u);
    EXPECT_EQ(v.TreeIcons[2], d.TreeIcons[3]);

    // Numbered icons are read while they are found, the skin's own before the default skin's.
    fs::remove(nopick + "11.ico");
    fs::copy_file(Skin("daylight") + "tv.ico", nopick + "10.ico",
                  fs::copy_options::overwrite_existing);
    // The default skin ends at 11.ico, so 12.ico is found nowhere and the reading stops there.
    // 13.ico is never reached, although it lies in the skin's own folder.
    fs::copy_file(Skin("daylight") + "tv.ico", nopick + "13.ico");
    TSkinState w;
    ASSERT_TRUE(LoadSkin(nopick, w, kHint));
    // Nine named icons fill places 0 to 8, since pick.ico is still missing. The skin's 10.ico then
    // takes place 9 and the default skin's 11.ico place 10, which makes 11.
    ASSERT_EQ(w.TreeIcons.size(), 11u);
    TSkinState day;
    ASSERT_TRUE(LoadSkin(Skin("daylight"), day, kHint));
    EXPECT_EQ(w.TreeIcons[9], day.TreeIcons[4]) << "its own 10.ico, daylight's tv.ico";
    EXPECT_EQ(w.TreeIcons[10], d.TreeIcons[11]) << "the default skin's 11.ico";
}

TEST_F(SkinFolderTest, NamesResolveCaseInsensitivelyWithTheDefaultBehind)
{
    TSkinState s;
    // The returned name keeps the spelling that was asked for, while Folder has the spelling on
    // disk. The two should not be compared with each other directly.
    EXPECT_EQ(LoadSkinByName("DayLight", s, kHint), "DayLight");
    EXPECT_EQ(fs::path(s.Folder).parent_path().filename(), "daylight");
    EXPECT_EQ(LoadSkinByName("nothing here", s, kHint), "Default");
    EXPECT_EQ(s.Folder, Skin("default"));
    // Joined to the Skins folder, this path would lead to a real skin. Getting the default shows
    // that the name itself is refused, not that the folder was not found.
    EXPECT_EQ(LoadSkinByName("../Skins/daylight", s, kHint), "Default");  // never outside Skins/
    EXPECT_EQ(ListSkins(), (std::vector<std::string>{"daylight", "default"}));

    // A folder named "Default" is the default skin too.
    fs::rename(Skin("default"), Skin("Default"));
    TSkinState t;
    EXPECT_EQ(LoadSkinByName("gone", t, kHint), "Default");
    EXPECT_EQ(t.Folder, Skin("Default"));
}

TEST_F(SkinFolderTest, WithoutAnySkinTheCompiledInCopyKeepsTheWindowsVisible)
{
    // This removes the default skin together with the others, so neither the requested name nor
    // the usual fall-back can be found on disk.
    fs::remove_all(dir_.File("Skins"));
    TSkinState s;
    EXPECT_EQ(LoadSkinByName("Default", s, kHint), "Default");
    ASSERT_TRUE(s.ExtractedFolder);
    EXPECT_FALSE(s.bmpSkinMain.isNull());
    EXPECT_FALSE(s.MainRegion.isEmpty());
    EXPECT_EQ(s.TrayIcons.size(), 8u);
}

TEST(LoadLabelSkin, AppliesTheSectionThroughTheLabelsWriters)
{
    QImage face(200, 100, QImage::Format_RGB32);
    face.fill(Qt::darkGray);
    TLabelSkin skin;
    // The right and bottom edges are not part of the rectangle: 110 - 10 gives a width of 100 and
    // 38 - 20 a height of 18, as the geometry below expects.
    skin.BoundsRect = {10, 20, 110, 38};
    skin.Alignment = laRight;
    skin.FontName = "DejaVu Sans";
    skin.FontSize = 12;
    skin.FontColor = RGBColor(255, 0, 0);
    skin.FontBold = true;
    skin.DrawType = 2;
    skin.ScrollDelay = 150;
    skin.ScrollStep = 3;
    // 1000 / 150 * 3 = 20. The label works the distance out when the repeat delay is set and not
    // again later, so setting it before delay or step would use the label's earlier values.
    skin.ScrollRepeatDelay = 1000;  // after delay and step: 20 pixels
    skin.ScrollMode = 2;

    struct Case {
        int autoScroll;
        bool scrollAuto, scroll;
    };
    // AutoScroll has three settings: 0 leaves scrolling off, 1 lets the label decide by itself,
    // and 2 scrolls at once. With 1, Scroll() is still false here because that decision is made
    // while painting and nothing is painted.
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        TScrollLabel label;
        skin.AutoScroll = c.autoScroll;
        LoadLabelSkin(label, skin, &face);
        EXPECT_EQ(label.ScrollAuto(), c.scrollAuto) << c.autoScroll;
        EXPECT_EQ(label.Scroll(), c.scroll) << c.autoScroll;
        EXPECT_EQ(label.geometry(), QRect(10, 20, 100, 18));
        EXPECT_EQ(label.BackRect(), QRect(10, 20, 100, 18));
        // The label keeps the address of the face, not a copy. The picture must therefore outlive
        // the label, and here it is declared outside the loop.
        EXPECT_EQ(label.BackBmp(), &face);
        EXPECT_EQ(label.Alignment(), Qt::AlignRight);
        EXPECT_EQ(label.font().pointSize(), 12);
        EXPECT_TRUE(label.font().bold());
        EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(label.DrawType(), dtRaised);
        EXPECT_EQ(label.ScrollMode(), smTopToBottom);
        EXPECT_EQ(label.RepeatDistance(), 20);
        EXPECT_FALSE(label.ShowAccelChar());  // station names show "&" as it stands
    }
}

TEST(LoadDigitsSkin, ShowsTheReadOutOnlyWhereTheSkinPlacesIt)
{
    QImage face(200, 100, QImage::Format_RGB32);
    face.fill(Qt::darkGray);
    QImage strip(120, 16, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QWidget window;
    // The panel is a child of a window that is also on the stack. Declared second, it is destroyed
    // first and leaves its parent. In the other order the window would delete an object it does
    // not own.
    TDigitsPanel panel(&window);
    LoadDigitsSkin(panel, TRect{20, 30, 100, 46}, strip, &face);
    // The window is never shown, so isVisible() would be false in either case. isHidden() reports
    // the panel's own setting.
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.geometry(), QRect(20, 30, 80, 16));
    EXPECT_EQ(panel.CellWidth(), 10);
    EXPECT_EQ(panel.BackBitmap(), &face);
    LoadDigitsSkin(panel, std::nullopt, QImage(), &face);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.CellWidth(), 10);  // a skin without a strip keeps the one it had
}

// Anti-aliased drawing may differ by a level between processors (the raster engine picks its
// vector code at run time), so regenerated pictures are compared as pictures: the same size and
// format, the mask colour (or, in icons, full transparency) exactly where the shipped picture has
// it, since window regions are cut from it, and every other channel within one level.
struct PictureDiff {
    std::string fault;  // empty when the pictures agree
    int largest = 0;    // the largest difference of one channel outside the mask
};

PictureDiff ComparePictures(const QImage& made, const QImage& shipped,
                            const std::vector<QRgb>& masks)
{
    // Formats are compared before the conversion to ARGB32, which would hide a difference between
    // them. Equal sizes also let one pair of loop bounds serve both pictures.
    if (made.size() != shipped.size() || made.format() != shipped.format())
        return {"size or format differs", 0};
    const QImage a = made.convertToFormat(QImage::Format_ARGB32);
    const QImage b = shipped.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = shipped.hasAlphaChannel();
    // The shipped picture decides the rule for both. If it has an alpha channel, only full
    // transparency counts as cut and the mask colours are ignored. Otherwise a pixel is cut when
    // its opaque colour is in the list.
    auto cut = [&](QRgb p) {
        return alpha ? qAlpha(p) == 0
                     : std::find(masks.begin(), masks.end(), p | 0xff000000) != masks.end();
    };
    PictureDiff diff;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A mask change is a fault however small it is: (254, 0, 255) is one level from
            // magenta but would no longer be cut from the window. The result reports 0 as largest,
            // even if earlier pixels differed.
            if (cut(p) != cut(q))
                return {"mask differs at " + std::to_string(x) + "," + std::to_string(y), 0};
            // Pixels cut in both pictures are skipped, so the colour stored under a fully
            // transparent icon pixel does not matter.
            if (cut(q)) continue;
            // The shifts pick blue, green, red and alpha in turn. Each is turned into an int
            // before subtracting, because the difference of two unsigned values would wrap instead
            // of going below zero.
            for (int shift : {0, 8, 16, 24})
                diff.largest =
                    std::max(diff.largest, std::abs(int(p >> shift & 255) - int(q >> shift & 255)));
        }
    }
    if (diff.largest > 1) diff.fault = "a channel differs by " + std::to_string(diff.largest);
    return diff;
}

// Every picture a file holds (an icon holds several sizes).
std::vector<QImage> ReadPictures(const fs::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    std::vector<QImage> pictures;
    // Qt gives a count of 0 when a format cannot tell how many pictures it holds, so at least one
    // read is tried.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        QImage img;
        // The first picture is read without a jump, since formats for single pictures may not
        // support one. A failed read ends the list, so an unreadable file gives an empty result
        // that the caller has to check.
        if ((i > 0 && !reader.jumpToImage(i)) || !reader.read(&img)) break;
        pictures.push_back(img);
    }
    return pictures;
}

TEST(ComparePictures, ToleratesOneLevelButNoMaskChange)
{
    const QRgb magenta = qRgb(255, 0, 255);
    QImage shipped(8, 4, QImage::Format_RGB32);
    shipped.fill(qRgb(100, 120, 140));
    shipped.setPixel(0, 0, magenta);
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(qRgba(10, 20, 30, 255));
    icon.setPixel(0, 0, qRgba(0, 0, 0, 0));

    struct Case {
        const char* what;
        QImage shipped;
        std::function<void(QImage&)> plant;
        bool agrees;
        int largest;
    };
    const Case cases[] = {
        {"unchanged", shipped, [](QImage&) {}, true, 0},
        {"one level", shipped, [](QImage& i) { i.setPixel(3, 2, qRgb(101, 119, 140)); }, true, 1},
        {"three levels", shipped, [](QImage& i) { i.setPixel(3, 2, qRgb(103, 120, 140)); }, false,
         3},
        {"mask pixel changed", shipped, [](QImage& i) { i.setPixel(0, 0, qRgb(254, 0, 255)); },
         false, 0},
        {"mask colour planted", shipped, [&](QImage& i) { i.setPixel(5, 1, magenta); }, false, 0},
        {"other size", shipped, [](QImage& i) { i = i.copy(0, 0, 8, 3); }, false, 0},
        {"icon alpha one level", icon, [](QImage& i) { i.setPixel(2, 2, qRgba(10, 20, 30, 254)); },
         true, 1},
        {"icon hole filled", icon, [](QImage& i) { i.setPixel(0, 0, qRgba(0, 0, 0, 1)); }, false,
         0},
    };
    // Each case alters a copy of its shipped picture and compares the two. In "one level", red
    // goes from 100 to 101 and green from 120 to 119. Channels are judged separately, so the
    // largest difference is 1, not 2.
    for (const Case& c : cases) {
        QImage made = c.shipped.copy();
        c.plant(made);
        const PictureDiff d = ComparePictures(made, c.shipped, {magenta});
        EXPECT_EQ(d.fault.empty(), c.agrees) << c.what << ": " << d.fault;
        EXPECT_EQ(d.largest, c.largest) << c.what;
    }
}

TEST(ShippedSkins, RegenerateAsShipped)
{
    test::TempDir out;
    QProcess make;
    make.start(SORVEL_MAKE_SKINS, {QString::fromStdString(out.Path())});
    // This is also false when the generator cannot be started or runs longer than a minute, so the
    // exit code is only read after a run that ended.
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    int largest = 0;
    std::string where = "nowhere";
    for (const char* skin : {"default", "daylight"}) {
        const fs::path shipped = fs::path(SORVEL_SHIPPED_SKINS) / skin;
        const IniFile ini((shipped / "skin.ini").string());
        // The colours come from the shipped skin.ini, and an absent key adds none. All masks of a
        // skin are used for all its pictures, whichever window each one belongs to.
        std::vector<QRgb> masks;
        for (const char* key : {"ColorMask_MainForm", "ColorMask_PlayListForm", "ColorMask_Add"}) {
            const std::string value = ini.ReadString("Skin", key, "");
            if (!value.empty()) masks.push_back(ToQColor(StrToColor(value)).rgb());
        }
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(out.Path()) / skin)) {
            ++files;
            const std::string name = entry.path().filename().string();
            const std::string label = std::string(skin) + "/" + name;
            if (entry.path().extension() == ".ini") {
                // Settings files must match byte for byte, as the one-level tolerance applies to
                // drawn pictures only. Comparing inside EXPECT_TRUE keeps a failure from printing
                // both files in full.
                EXPECT_TRUE(test::ReadBytes(entry.path().string()) ==
                            test::ReadBytes((shipped / name).string()))
                    << label << " differs from the generator's output";
                continue;
            }
            const auto made = ReadPictures(entry.path()), kept = ReadPictures(shipped / name);
            ASSERT_FALSE(kept.empty()) << label << " is not a picture";
            // The loop below uses one index for both lists, so unequal counts have to stop the
            // test here.
            ASSERT_EQ(made.size(), kept.size()) << label;
            for (size_t i = 0; i < kept.size(); ++i) {
                const PictureDiff d = ComparePictures(made[i], kept[i], masks);
                EXPECT_TRUE(d.fault.empty()) << label << " #" << i << ": " << d.fault;
                if (d.largest > largest) largest = d.largest, where = label;
            }
        }
        // The loop has looked up each generated file in the shipped folder. Equal counts then rule
        // out the reverse, a shipped file that the generator no longer makes.
        EXPECT_EQ(files, static_cast<size_t>(std::distance(fs::directory_iterator(shipped),
                                                           fs::directory_iterator())))
            << skin;
    }
    std::cout << "largest difference from the shipped pictures: " << largest << " level(s), in "
              << where << "\n";
    RecordProperty("LargestDifference", largest);
}

// The main window as a skin dresses it: the face, the labels and read-outs, a thumb and the
// playing state; the play-list window drawn from its pieces at a larger size.
class FaceWidget : public QWidget {
public:
    // The window takes exactly the size of the face, so rectangles measured on the face can be
    // used as window coordinates without conversion.
    explicit FaceWidget(const QImage& face) : face_(face) { resize(face.size()); }
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, face_); }
    QImage face_;
};

QImage DrawPlayListAt(TSkinState& s, QSize size)
{
    const QImage& f = s.bmpSkinPlayList;
    // The growth beyond the face is all that moves the pieces. At the face's own size both values
    // are 0 and each piece lands where it was cut from.
    const int dx = size.width() - f.width(), dy = size.height() - f.height();
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // Draws piece i once at its place on the face, moved by the given distance. Pieces on the
    // right move by dx, those at the bottom by dy, and the title by half of dx.
    auto at = [&](int i, int mx, int my) {
        const TRect r = s.PlayListFormRects[i];
        p.drawImage(QPoint(r.Left + mx, r.Top + my), f, ToQRect(r));
    };
    auto tile = [&](int i, TRect dest) { TileDraw(p, dest, f, s.PlayListFormRects[i]); };
    const auto& R = s.PlayListFormRects;
    at(prTopLeft, 0, 0);
    at(prLeftTop, 0, 0);
    // The title stays in the middle because each side takes half of the growth. With dx = 101 the
    // left tiles gain 50 and the right ones the other 51, so no gap is left. The title is drawn
    // next and covers what the last tile reaches past its area.
    tile(prTopLeftTile, {R[1].Left, R[1].Top, R[1].Right + dx / 2, R[1].Bottom});
    at(prTopMiddleTitle, dx / 2, 0);
    tile(prTopRightTile, {R[3].Left + dx / 2, R[3].Top, R[3].Right + dx, R[3].Bottom});
    at(prTopRight, dx, 0);
    at(prRightTop, dx, 0);
    at(prBottomLeft, 0, dy);
    at(prLeftBottom, 0, dy);
    tile(prBottomMiddleTile, {R[6].Left, R[6].Top + dy, R[6].Right + dx, R[6].Bottom + dy});
    at(prBottomRight, dx, dy);
    at(prRightBottom, dx, dy);
    tile(prLeftMiddleTile, {R[9].Left, R[9].Top, R[9].Right, R[9].Bottom + dy});
    tile(prRightMiddleTile, {R[15].Left + dx, R[15].Top, R[15].Right + dx, R[15].Bottom + dy});
    const TRect list = R[prRect];
    p.fillRect(QRect(list.Left, list.Top, list.Width() + dx, list.Height() + dy),
               ToQColor(s.Tree.Color));
    const TRect thumb = s.PlayListFormRects[prScrollMove];
    // The thumb's horizontal place is worked out for the new width. The 20 pixels from the top of
    // its track merely put it somewhere visible in the picture.
    const int left = ScrollThumbLeft(size.width(), f.width(), R[prScrollBarOrbit], thumb.Width());
    p.drawImage(QPoint(left, R[prScrollBarOrbit].Top + 20), AddPiece(s, thumb));
    return img;
}

TEST_F(SkinFolderTest, ShippedSkinsDressTheWindowsReadably)
{
    for (const char* name : {"default", "daylight"}) {
        TSkinState s;
        ASSERT_TRUE(LoadSkin(Skin(name), s, kHint));
        // The playing state is painted into a copy. The face in s has to stay unchanged, because
        // the labels use it as their background and the caption check compares against it.
        QImage face = s.bmpSkinMain;
        {
            // Playing: the pressed face's state picture and the play button's "on" face.
            QPainter p(&face);
            // The pressed face has the same layout as the main face, so one rectangle serves as
            // both source and target. The play button's "on" picture instead has its own rectangle
            // in the add face.
            p.drawImage(ToQRect(s.MainFormRects[mrPlayState]).topLeft(), s.bmpSkinMainDown,
                        ToQRect(s.MainFormRects[mrPlayState]));
            p.drawImage(ToQRect(s.MainFormRects[mrPlay]).topLeft(),
                        AddPiece(s, s.MainFormRects[mrPlayOn]));
            // The progress bar filled to 40 %, its thumb there.
            const TRect bar = s.MainFormRects[mrProgressBar];
            // Whole-number arithmetic rounds down: a bar 203 pixels wide is filled to 81.
            const int filled = bar.Width() * 2 / 5;
            p.drawImage(QPoint(bar.Left, bar.Top), s.bmpSkinMainDown,
                        QRect(bar.Left, bar.Top, filled, bar.Height()));
            const TRect thumb = s.MainFormRects[mrProgressMove];
            TRect place = CenterThumb(s.ProgressBarOrientation, bar,
                                      {0, 0, thumb.Width(), thumb.Height()}, true);
            // Only the vertical place is taken from CenterThumb. Horizontally the middle of the
            // thumb is set on the end of the filled part.
            p.drawImage(QPoint(bar.Left + filled - thumb.Width() / 2, place.Top),
                        AddPiece(s, thumb));
            const TRect vbar = s.MainFormRects[mrVolumeBar];
            const TRect vthumb = s.MainFormRects[mrVolumeMove];
            if (!vbar.IsEmpty()) {
                const TRect vplace = CenterThumb(
                    s.VolumeBarOrientation, vbar,
                    {vbar.Left, vbar.Top, vbar.Left + vthumb.Width(), vbar.Top + vthumb.Height()},
                    false);
                p.drawImage(QPoint(vplace.Left, vplace.Top), AddPiece(s, vthumb));
            }
            // Channel numbers as the window draws them on its buttons.
            QFont f(QString::fromStdString(s.NumsFontName), s.NumsFontSize);
            f.setBold(s.NumsFontBold);
            p.setFont(f);
            p.setPen(ToQColor(s.NumsFontColor));
            for (int i = 0; i < 10; ++i)
                p.drawText(ToQRect(s.NumLabelRects[i]), Qt::AlignCenter, QString::number(i + 1));
        }
        FaceWidget window(face);
        // As children of the window, the labels are declared after it so that they are destroyed
        // before it.
        TScrollLabel nameLabel(&window), stateLabel(&window), speedLabel(&window);
        for (TScrollLabel* l : {&nameLabel, &stateLabel, &speedLabel}) {
            l->SetTransparent(true);
            l->SetLayout(tlCenter);
        }
        LoadLabelSkin(nameLabel, s.NameLabel, &s.bmpSkinMain);
        LoadLabelSkin(stateLabel, s.StateLabel, &s.bmpSkinMain);
        LoadLabelSkin(speedLabel, s.SpeedLabel, &s.bmpSkinMain);
        nameLabel.SetCaption("Jazz & Blues Lounge");
        stateLabel.SetCaption("Playing");
        speedLabel.SetCaption("128 kbps");
        TDigitsPanel elapsed(&window), clock(&window);
        for (TDigitsPanel* d : {&elapsed, &clock}) {
            // Without bevel and margin the first digit starts exactly at the panel's corner. The
            // comparison with cell 0 of the strip further down relies on that.
            d->SetBevelWidth(0);
            d->SetMargin(0);
            d->SetTransparent(true);
        }
        LoadDigitsSkin(elapsed, s.ElapsedTimeRect, s.NumsStrip, &s.bmpSkinMain);
        LoadDigitsSkin(clock, s.ClockRect, s.ClockNumsStrip, &s.bmpSkinMain);
        elapsed.SetValue("01:02:35");
        clock.SetValue("21:07");
        window.setMask(s.MainRegion);
        // Pictures of different formats do not compare as equal in Qt, so the shot is brought to
        // RGB32 before parts of it are compared with the face and the strip.
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The caption is drawn over the face, and the digits show "0" at the first cell.
        const QRect nameRect = ToQRect(s.NameLabel.BoundsRect);
        EXPECT_TRUE(shot.copy(nameRect) != s.bmpSkinMain.copy(nameRect)) << name;
        const QRect firstCell = ToQRect(*s.ElapsedTimeRect);
        EXPECT_TRUE(shot.copy(firstCell.left(), firstCell.top(), elapsed.CellWidth(),
                              elapsed.CellHeight()) ==
                    s.NumsStrip.copy(0, 0, elapsed.CellWidth(), elapsed.CellHeight()))
            << name;

        // Beside the test: the main window over a desktop-like backdrop, the play-list window
        // docked as the skin asks, both cut to their regions.
        // The play-list window docked as the skin asks, 40 pixels longer than its face.
        const TRect mainRect{0, 0, shot.width(), shot.height()};
        const TRect dock =
            DockPlayList(s.SkinPlayListFormAlign, mainRect,
                         {0, 0, s.bmpSkinPlayList.width(), s.bmpSkinPlayList.height() + 40},
                         s.SkinFormMinWidth, s.SkinFormMinHeight);
        const QImage list = DrawPlayListAt(s, {dock.Width(), dock.Height()});
        // The result is used without a test for a value, so both shipped skins must have
        // PlayListCropRegion set.
        const QRegion listRegion = *PlayListFormRegion(s, list, list.size());
        EXPECT_FALSE(listRegion.contains(QPoint(0, 0))) << name;
        EXPECT_TRUE(listRegion.contains(QPoint(dock.Width() / 2, dock.Height() / 2))) << name;

        // Beside the test, for a look: both windows cut to their regions over a backdrop.
        const QRect all = QRect(0, 0, shot.width(), shot.height()).united(ToQRect(dock));
        QImage sheet(all.size() + QSize(40, 40), QImage::Format_RGB32);
        sheet.fill(QColor(0x6B, 0x7A, 0x8F));
        QPainter p(&sheet);
        // The docked window may lie left of or above the main one and have negative coordinates.
        // Subtracting the top left of both together moves everything onto the sheet: with
        // dock.Left at -300 the origin's x is 320 and the play-list starts at 20.
        const QPoint origin = QPoint(20, 20) - all.topLeft();
        // A clip region is given in sheet coordinates, so it has to move by the same distance as
        // the picture it cuts.
        p.setClipRegion(s.MainRegion.translated(origin));
        p.drawImage(origin, shot);
        p.setClipRegion(listRegion.translated(origin + QPoint(dock.Left, dock.Top)));
        p.drawImage(origin + QPoint(dock.Left, dock.Top), list);
        // The painter is ended before the sheet is scaled and saved, since an image should not be
        // read while it is still being painted on.
        p.end();
        // The doubled picture goes into the current working directory, one file per skin, and a
        // failed write fails the test.
        EXPECT_TRUE(sheet.scaled(sheet.size() * 2).save(QString("skin-%1.png").arg(name)));
    }
}

}  // namespace
}  // namespace sorvel
