// The skinned main window offscreen, over the shipped skins and the playback controller on fake
// engines: its faces, a button pressed and released elsewhere, the volume bar, the shape after a
// skin change, and dragging the window with a docked playlist window.
#include "ui/main/frmMainU.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "controller/ControllerFakes.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/PascalStr.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"
#include "ui/controls/MyScrollLabel.h"

using namespace sorvel;
using namespace sorvel::test;
namespace fs = std::filesystem;

namespace {

// Builds a program folder in a temporary directory and a real window over it, with the controller
// coming from the rig. The helpers send mouse events in the window's own coordinates, the same
// ones the skin's rectangles use.
class SkinnedMainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The path and the files below have to be in place before FormCreate, so that the window
        // finds its skins, language and settings in the temporary folder.
        SetAppPathForTesting(dir.Path());
        fs::copy(SORVEL_SHIPPED_DATA "Skins", dir.File("Skins"), fs::copy_options::recursive);
        dir.Write("Language/eng.ini", "[Info]\nLanguage=English\n");
        dir.Write("User.ini", "[Language]\nCurLng=eng\n");
        dir.Write("Data/eng/treesys.dat", "1/-1/-99/Favorites=fav.dat\r\n");
        // The window asks for its partners through this function. It receives the playlist window
        // to own, but only a plain pointer to the controller, which stays with the rig.
        main = std::make_unique<TfrmMain>([this] {
            TMainPartners p;
            p.PlayList = std::make_unique<TfrmPlayList>();
            p.Video = rig.ctrl.get();
            return p;
        });
        main->FormCreate();
        // Gives Play something to open: the current station is 42 and its address is scripted in
        // the fake engines. Tests can then tell from the opened addresses whether Play ran.
        rig.store.Add(42, "0", "http://h/a.mp3");
        rig.engines.Script("http://h/a.mp3", {Outcome::Silent});
        rig.ctrl->CurrentStation = 42;
    }
    // Destroys the window while the controller it points to and the folder still exist.
    void TearDown() override { main.reset(); }

    QPoint Centre(int rect) const { return ToQRect(main->Skin().MainFormRects[rect]).center(); }
    // Sends the event directly, so the window has handled it when this returns and a check can
    // follow at once. As in Qt's own events, a move names no button of its own and carries the
    // pressed one in held, and a release no longer counts its button as held.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, main->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &e);
    }
    void Press(QPoint at) { Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void MoveTo(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void Release(QPoint at) { Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // Paints the window into an image, which works without showing it, and reads one pixel.
    QRgb Shown(QPoint at) { return main->grab().toImage().pixel(at); }

    TempDir dir;
    ControllerRig rig;  // before the window, which borrows its controller
    std::unique_ptr<TfrmMain> main;
};

TEST_F(SkinnedMainWindowTest, ButtonPlacesShowTheSkinsFaces)
{
    const TSkinState& skin = main->Skin();
    ASSERT_EQ(main->size(), skin.bmpSkinMain.size());
    const QImage shot = main->grab().toImage();
    // The screenshot and the skin's picture may differ in their alpha. Converting this one, and
    // rebuilding the other's pixels with qRgb below, leaves only the colours to compare.
    const QImage face = skin.bmpSkinMain.convertToFormat(QImage::Format_RGB32);
    for (int b = 0; b < kMainButtonCount; ++b) {
        const QRect place = ToQRect(skin.MainFormRects[b]);
        // Wrong pixels are counted so that a bad button gives one failure and not one for each
        // pixel.
        int wrong = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                wrong += qRgb(qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)),
                              qBlue(shot.pixel(x, y))) != face.pixel(x, y);
        EXPECT_EQ(wrong, 0) << "button " << b;
    }
}

TEST_F(SkinnedMainWindowTest, StatePicturesShowTheirFaces)
{
    const TSkinState& skin = main->Skin();
    const QRect place = ToQRect(skin.MainFormRects[mrPlayState]);
    // A point of the picture that is not see-through, where it shows on the window.
    struct Sample {
        QPoint at;
        QRgb colour;
    };
    // Looks through the face's rectangle for the first pixel that is not the see-through magenta,
    // and moves it to the window. If the face starts at (200, 50), the place at (10, 20) and the
    // pixel is at (203, 51), the sample is at (13, 21).
    const auto fromAdd = [&](int face) {
        const QRect r = ToQRect(skin.MainFormRects[face]);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if ((skin.bmpSkinAdd.pixel(x, y) & 0xffffff) != 0xff00ff)
                    return Sample{place.topLeft() + QPoint(x, y) - r.topLeft(),
                                  skin.bmpSkinAdd.pixel(x, y)};
        return Sample{};
    };
    struct Case {
        int index;
        Sample sample;
    };
    // Pictures 0 and 2 come from the additional bitmap, while 1 and 3 are the same place in the
    // pressed and the normal face, so those can be sampled at the centre.
    const Case cases[] = {
        {0, fromAdd(mrReady)},
        {1, {place.center(), skin.bmpSkinMainDown.pixel(place.center())}},
        {2, fromAdd(mrPause2)},
        {3, {place.center(), skin.bmpSkinMain.pixel(place.center())}},
    };
    for (const auto& c : cases) {
        main->DrawStateIcon(c.index);
        // The alpha is set to full on both sides, so only the colours count.
        EXPECT_EQ(Shown(c.sample.at) | 0xff000000, c.sample.colour | 0xff000000) << c.index;
        EXPECT_EQ(main->RememberedStateIcon(), c.index);
    }
    // Index 5 draws at the sound place, not the play place. The loop ended with 3, so 3 must still
    // be the remembered one.
    main->DrawStateIcon(5);
    const QPoint sound = Centre(mrSoundState);
    EXPECT_EQ(Shown(sound) | 0xff000000, skin.bmpSkinMainDown.pixel(sound) | 0xff000000);
    EXPECT_EQ(main->RememberedStateIcon(), 3) << "only 0..3 are remembered";
}

TEST_F(SkinnedMainWindowTest, PlayPressedAndReleasedElsewhereDoesNothing)
{
    const TSkinState& skin = main->Skin();
    const QPoint play = Centre(mrPlay);
    const QRgb released = skin.bmpSkinMain.pixel(play), pressed = skin.bmpSkinMainDown.pixel(play);
    // If both faces had the same colour at this point, the checks below would pass without showing
    // anything.
    ASSERT_NE(released, pressed) << "the skin's Play button looks the same pressed";

    Press(play);
    EXPECT_EQ(Shown(play), pressed);
    MoveTo(Centre(mrStop) + QPoint(0, 40));  // off the button, below the window
    EXPECT_EQ(Shown(play), released) << "left behind, the button shows released";
    Release(Centre(mrStop) + QPoint(0, 40));
    // The rig runs before the list is read, just as in the second half, where the same call is
    // followed by an opened address. Checked any earlier, an empty list would prove little.
    rig.Run();
    EXPECT_TRUE(rig.engines.opened.empty()) << "released elsewhere, Play ran";

    Press(play);
    Release(play);
    rig.Run();
    EXPECT_EQ(rig.engines.opened, std::vector<std::string>{"http://h/a.mp3"});
}

TEST_F(SkinnedMainWindowTest, VolumeBarClickSetsTheVolumeAtOnce)
{
    const TRect bar = main->Skin().MainFormRects[mrVolumeBar];
    const int thumbWidth = main->VolumeThumb().Width();
    // The middle of the bar is far enough from both ends that the thumb is not held back by them,
    // so the two thirds rule can be checked as it is.
    const QPoint at(bar.Left + bar.Width() / 2, bar.Top + 1);
    Press(at);
    Release(at);
    EXPECT_EQ(main->VolumeThumb().Left, at.x() - thumbWidth * 2 / 3);
    const int room = bar.Width() - thumbWidth;
    // Works the volume out again from where the thumb ended: the part of the room to its left, in
    // percent, with the same rounding the window's logic uses.
    EXPECT_EQ(rig.ctrl->Volume(), Nearest(100.0 * (main->VolumeThumb().Left - bar.Left) / room));
    // The volume starts at 100, so this rules out a click that moved the thumb but left the volume
    // alone.
    EXPECT_LT(rig.ctrl->Volume(), 100);
}

TEST_F(SkinnedMainWindowTest, VolumeThumbDragShowsTheVolumeWhileItLasts)
{
    auto* name = main->findChild<TScrollLabel*>("slblRadioName");
    auto* volume = main->findChild<TScrollLabel*>("slblVolume");
    ASSERT_TRUE(name && volume);
    // A child widget counts as visible only while its window is shown, so the visibility checks
    // below depend on this.
    main->show();
    const TRect thumb = main->VolumeThumb();
    // The thumb is gripped at its centre. A drag has to move it by the mouse's distance; treating
    // the press as a bar click would make it jump by two thirds of its width.
    const QPoint grip(thumb.Left + thumb.Width() / 2, thumb.Top + thumb.Height() / 2);
    Press(grip);
    EXPECT_TRUE(volume->isVisible());
    EXPECT_FALSE(name->isVisible());
    MoveTo(grip - QPoint(30, 0));
    EXPECT_EQ(main->VolumeThumb().Left, thumb.Left - 30);
    EXPECT_LT(rig.ctrl->Volume(), 100);
    // The caption is compared with the controller's volume, which shows that the text and the
    // volume moved together.
    EXPECT_EQ(volume->Caption(), UIFormat(26, {int64_t(rig.ctrl->Volume())}));
    Release(grip - QPoint(30, 0));
    EXPECT_FALSE(volume->isVisible());
    EXPECT_TRUE(name->isVisible());
}

TEST_F(SkinnedMainWindowTest, VolumeButtonsMoveTheSkinsStepOnAClickAndRepeatWhileHeld)
{
    // Whole number division, so a skin with 20 steps moves 5 at a time. A step of 0 would make the
    // remainder further down divide by zero, which the assertion prevents.
    const int step = 100 / main->Skin().SkinStepNum;
    ASSERT_GT(step, 0);
    const QPoint down = Centre(mrDecVolume);
    Press(down);
    Release(down);
    EXPECT_EQ(rig.ctrl->Volume(), 100 - step) << "a short click";
    Press(down);
    // The short click already took one step, so holding has to add at least three, more than a
    // single press gives. The comparison is "at most" because the volume may have moved on by the
    // time it is looked at.
    EXPECT_TRUE(test::WaitFor([&] { return rig.ctrl->Volume() <= 100 - 4 * step; }, 5000))
        << "holding the button repeats the step";
    EXPECT_EQ((100 - rig.ctrl->Volume()) % step, 0) << "whole steps of the skin";
    Release(down);
    // A timer still running after the release would go on lowering the volume with no button held.
    EXPECT_FALSE(main->findChild<QTimer*>("tmrDelay")->isActive())
        << "the repeat ends with the release";
}

TEST_F(SkinnedMainWindowTest, SkinChangeReshapesTheWindow)
{
    // The size and shape before the change are kept, to show that the other skin differs and that
    // coming back restores both.
    const QSize size = main->size();
    const QRegion region = main->mask();
    ASSERT_FALSE(region.isEmpty());
    EXPECT_NE(region, QRegion(main->rect())) << "the default skin cuts its corners";

    EXPECT_EQ(main->ApplySkin("daylight"), "daylight");
    EXPECT_EQ(main->size(), main->Skin().bmpSkinMain.size());
    EXPECT_NE(main->size(), size);
    EXPECT_EQ(main->mask(), main->Skin().MainRegion);
    EXPECT_NE(main->mask(), region);

    EXPECT_EQ(main->ApplySkin("default"), "default");
    EXPECT_EQ(main->size(), size);
    EXPECT_EQ(main->mask(), region);

    // A skin without its face falls back to the default one; the window keeps a face.
    dir.Write("Skins/broken/skin.ini", "[Skin]\n");
    // The fallback answers "Default", while asking for "default" above returned the name as it was
    // given. A caller can therefore see from the result which skin was really applied.
    EXPECT_EQ(main->ApplySkin("broken"), "Default");
    EXPECT_EQ(main->size(), size);
}

TEST_F(SkinnedMainWindowTest, DraggingTheFaceTakesADockedPlayListAlong)
{
    TfrmPlayList& list = *main->PlayList();
    main->move(100, 100);
    list.show();
    const QPoint face(200, 8);  // the top strip of the face: no button, no read-out
    // If the skin had a button here, the press would go to it and no drag would start.
    ASSERT_EQ(MainButtonAt(main->Skin(), face.x(), face.y()), -1);

    struct Case {
        const char* name;
        QPoint listAt;
        bool follows;
    };
    // Docked means touching: a list placed at the window's x plus its width starts exactly where
    // the window ends.
    const Case cases[] = {
        {"docked right", QPoint(100 + main->width(), 100), true},
        {"docked below", QPoint(100, 100 + main->height()), true},
        {"elsewhere", QPoint(900, 600), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from the same place, because the drag of the one before moved the
        // window.
        main->move(100, 100);
        list.move(c.listAt);
        Press(face);
        // One move makes the whole drag. Mouse turns the point into a screen position from where
        // the window is at that moment, so a second move to the same point would count from the
        // window's new place.
        MoveTo(face + QPoint(15, 7));
        Release(face);
        EXPECT_EQ(main->pos(), QPoint(115, 107));
        EXPECT_EQ(list.pos(), c.follows ? c.listAt + QPoint(15, 7) : c.listAt);
    }
}

// The channel buttons go to the channel service; the labels over them show the service's page.
TEST_F(SkinnedMainWindowTest, ChannelButtonsReachTheChannelService)
{
    // The page commands are logged as negative numbers so that they cannot be mistaken for labels,
    // which start at 0.
    struct Channels : NullChannelService {
        void SelectChannel(int label) override { calls.push_back(label); }
        void PreviousChannelPage() override { calls.push_back(-1); }
        void NextChannelPage() override { calls.push_back(-2); }
        std::vector<int> calls;
    };
    auto owned = std::make_unique<Channels>();
    // The reference is taken before the ownership moves to the window's services. The object
    // itself stays where it is, so the reference remains good until the service is replaced or the
    // window goes.
    Channels& channels = *owned;
    main->Logic().Services().Channels = std::move(owned);
    // The casts give the list's elements one type, which the loop needs: mrNum1 + 9 is already an
    // int, the bare names are not.
    for (const int b : {int(mrNum1), mrNum1 + 9, int(mrPageUp), int(mrPageDown)}) {
        Press(Centre(b));
        Release(Centre(b));
    }
    EXPECT_EQ(channels.calls, (std::vector<int>{0, 9, -1, -2}));

    IChannelView& view = main->ChannelView();
    view.SetChannelCaption(3, "14");
    view.SetChannelTag(3, 501);
    EXPECT_EQ(view.ChannelCaption(3), "14");
    EXPECT_EQ(view.ChannelTag(3), 501);
    // The view counts from 0 and the label names from 1, so channel 3 is shown by lblNum4.
    auto* label = main->findChild<QLabel*>("lblNum4");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "14");
    EXPECT_EQ(label->geometry(), ToQRect(main->Skin().NumLabelRects[3]));
}

// The main menu in its order, its ticks and enabled items by the player's state, the skin menu,
// and commands that arrive after the window began to close.
TEST_F(SkinnedMainWindowTest, MainMenuFollowsThePlayersState)
{
    // Pretends that a data update is running, which has to disable that one menu item and leave
    // the program update available.
    struct Jobs : NullUpdateResultsService {
        bool DataJobRunning() const override { return true; }
    };
    main->Logic().Services().UpdateResults = std::make_unique<Jobs>();
    QMenu* menu = main->MainMenu();
    // Items are sorted into two lists by visibility, each in menu order, so an item that moves,
    // appears or disappears changes one of them.
    std::vector<std::string> shown, hidden;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            (a->isVisible() ? shown : hidden).push_back(a->objectName().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "nSwitchMode", "nShowTree", "nRecorder", "nTask", "nPlay1Item",
                         "nPlayControlItem", "nAlwaysOnTop", "nOptions", "nTools1Item", "nSkinItem",
                         "nLanguageItem", "nAbout", "nHide", "nExit"}));
    // Web Radio opens the maker's site, which this build does not name.
    EXPECT_EQ(hidden, (std::vector<std::string>{"nQarn", "nShow", "nProxy", "nHelp", "nSponsorUs",
                                                "nHideAll"}));

    // findChild also searches the submenus, so items such as nMute are found although they are not
    // in the top level.
    const auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
    main->PlayList()->hide();
    rig.ctrl->SetMute(true);
    // The menu brings its ticks and enabled items up to date on this signal. Sending it by hand
    // does so without opening the menu, and it must be sent again after each change of state.
    emit menu->aboutToShow();
    EXPECT_FALSE(item("nShowTree")->isChecked());
    EXPECT_TRUE(item("nMute")->isChecked());
    EXPECT_FALSE(item("nUpdateData")->isEnabled()) << "its job still runs";
    EXPECT_TRUE(item("nUpdateBin")->isEnabled());
    main->PlayList()->show();
    rig.ctrl->SetMute(false);
    emit menu->aboutToShow();
    EXPECT_TRUE(item("nShowTree")->isChecked());
    EXPECT_FALSE(item("nMute")->isChecked());

    // The skin menu: the Skins sub-folders by their display names without regard to case, one
    // choice of several with the current one ticked.
    QMenu* skins = menu->findChild<QMenu*>("nSkin");
    std::vector<std::string> names;
    std::string ticked;
    for (QAction* a : skins->actions()) {
        // These two kinds of entry sit in the same menu but are not skins.
        if (a->isSeparator() || a->objectName() == "nMoreSkins") continue;
        names.push_back(a->text().toStdString());
        if (a->isChecked()) ticked = names.back();
        // An exclusive group is what unticks the old skin when another one is ticked.
        EXPECT_TRUE(a->actionGroup() && a->actionGroup()->isExclusive()) << names.back();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Daylight", "Default"}));
    // The menu shows a display name while CurrentSkin may hold the folder's name, and the two can
    // differ in case, as "Default" and "default" do.
    EXPECT_EQ(LowerCase(ticked), LowerCase(CurrentSkin));
    EXPECT_NE(skins->actions().back()->objectName(), "nMoreSkins") << "no site to get them from";
    EXPECT_FALSE(item("nSubmitRadio")->isVisible());
    // A site named later (by the update manifest) brings the site commands back.
    WebSiteUrl = WebSite2Url = "http://127.0.0.1:9/";
    emit menu->aboutToShow();
    EXPECT_EQ(skins->actions().back()->objectName(), "nMoreSkins");
    EXPECT_TRUE(item("nSubmitRadio")->isVisible());
    EXPECT_TRUE(item("nQarn")->isVisible());
    WebSiteUrl = WebSite2Url = "";
    // The shipped skins by their names in the language shown.
    const std::pair<const char*, std::vector<std::string>> translated[] = {
        {"chs", {"\u65E5\u5149", "\u9ED8\u8BA4"}},   // 日光, 默认
        {"cht", {"\u65E5\u5149", "\u9810\u8A2D"}}};  // 日光, 預設
    for (const auto& [language, expected] : translated) {
        // SetUp wrote only an English language file, so the shipped one has to be copied before
        // the menu is refreshed in that language.
        fs::copy_file(SORVEL_SHIPPED_DATA "Language/" + std::string(language) + ".ini",
                      dir.File("Language/" + std::string(language) + ".ini"));
        CurrentLanguage = language;
        emit menu->aboutToShow();
        names.clear();
        // Here nothing is skipped, so the exact comparison also shows that the menu holds no entry
        // besides the two skins.
        for (QAction* a : skins->actions()) names.push_back(a->text().toStdString());
        EXPECT_EQ(names, expected) << language;
    }
    // The current language is a global that outlives this window, so it is put back before going
    // on.
    CurrentLanguage = "eng";
    emit menu->aboutToShow();
    // The first entry is Daylight, as the order of the names above showed. Triggering the action
    // takes the same path as a click on it.
    skins->actions().front()->trigger();
    EXPECT_EQ(CurrentSkin, "daylight");
    EXPECT_EQ(main->size(), main->Skin().bmpSkinMain.size());

    // Hidden items still run when their keys trigger them.
    item("nHideAll")->trigger();
    // The command is a switch: the first trigger hides and the second brings back.
    EXPECT_TRUE(main->Logic().HiddenAll());
    item("nHideAll")->trigger();
    EXPECT_FALSE(main->Logic().HiddenAll());

    main->nHideClick();
    // Show and Hide take turns: once the window is hidden, Show is offered in place of Hide.
    EXPECT_TRUE(item("nShow")->isVisible());
    EXPECT_FALSE(item("nHide")->isVisible());

    // Closing: a command still on its way plays nothing.
    main->close();
    // Play would have a station to open, number 42 from SetUp, so an empty list means that the
    // closed window refused the command.
    item("nPlay")->trigger();
    rig.Run();
    EXPECT_TRUE(rig.engines.opened.empty());
}

// A click on the station name turns its scrolling on or off; one on the clock speaks the time.
TEST_F(SkinnedMainWindowTest, NameAndClockTakeTheirClicks)
{
    // Counts the calls, so that a click which speaks twice is noticed as well as one that does
    // nothing.
    struct Clock : NullTalkingClock {
        void TalkingClockCommand() override { ++spoken; }
        int spoken = 0;
    };
    auto owned = std::make_unique<Clock>();
    Clock& clock = *owned;
    main->Logic().Services().TalkingClock = std::move(owned);
    main->show();
    auto* name = main->findChild<TScrollLabel*>("slblRadioName");
    // The starting value is read and not assumed, so the test holds whichever way the label
    // starts.
    const bool scrolled = name->ScrollAuto();
    const QPoint onName = name->geometry().center();
    Press(onName);
    Release(onName);
    EXPECT_NE(name->ScrollAuto(), scrolled);
    // A name is either scrolled or cut short with dots, so the two settings must be opposite after
    // the click.
    EXPECT_EQ(name->Ellipses(), !name->ScrollAuto());

    const QPoint onClock = main->findChild<QWidget*>("dpClock")->geometry().center();
    Press(onClock);
    Release(onClock + QPoint(0, 60));  // released elsewhere: nothing
    Press(onClock);
    Release(onClock);
    // Two presses but one count: only the pair released on the clock spoke.
    EXPECT_EQ(clock.spoken, 1);
}

}  // namespace
