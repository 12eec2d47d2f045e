// The tray icon's clicks and animation, offscreen (no tray: it never counts as shown).
#include "ui/main/TrayIcon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QSystemTrayIcon>

#include <string>
#include <vector>

#include "support/qt/QtWait.h"

using namespace sorvel;

namespace {

// The callbacks capture the rig and read frames and stations when they run, so a test changes
// these after the tray is built. The tray is declared last: it is built after the members its
// callbacks use and destroyed before them.
struct TrayRig {
    std::vector<std::string> calls;
    std::vector<QImage> frames;
    bool stations = false;
    TTrayIcon tray{Parts(), nullptr};

    TTrayIcon::TParts Parts()
    {
        TTrayIcon::TParts p;
        p.frames = [this]() -> const std::vector<QImage>& { return frames; };
        p.clickShowsStations = [this] { return stations; };
        p.toggleWindows = [this] { calls.push_back("toggle"); };
        p.showWindows = [this] { calls.push_back("show"); };
        p.popupStations = [this] { calls.push_back("stations"); };
        return p;
    }
};

}  // namespace

TEST(TrayIcon, ClicksToggleOrWaitForTheStationMenu)
{
    TrayRig r;
    r.tray.Clicked();
    EXPECT_EQ(r.calls, std::vector<std::string>{"toggle"});

    // With the station menu on, a quick second click makes it a double click: only Show.
    r.stations = true;
    r.calls.clear();
    r.tray.Clicked();
    r.tray.DoubleClicked();
    // 200 ms beyond the double click interval, a first click still waiting for its second would
    // have called popupStations. The condition that stays false turns WaitFor into a plain wait
    // with the event loop running.
    const int wait = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200;
    test::WaitFor([] { return false; }, wait);
    EXPECT_EQ(r.calls, std::vector<std::string>{"show"});

    r.calls.clear();
    r.tray.Clicked();
    EXPECT_TRUE(test::WaitFor([&] { return !r.calls.empty(); }, wait + 2000));
    EXPECT_EQ(r.calls, std::vector<std::string>{"stations"});

    r.tray.Shutdown();
    r.calls.clear();
    r.tray.Clicked();
    r.tray.DoubleClicked();
    EXPECT_TRUE(r.calls.empty()) << "after the close the icon does nothing";
}

TEST(TrayIcon, AnimatesOnlyWhenWantedEnabledAndTheSkinHasPictures)
{
    TrayRig r;
    struct Case {
        bool frames, enabled, wanted, animates;
    };
    // The first row has the three conditions met; the others take one away in turn. One tray
    // serves the rows, so a row must also stop what the row before started.
    const Case cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {true, true, false, false},
        {false, true, true, false},
    };
    for (const auto& c : cases) {
        r.frames.clear();
        if (c.frames)
            for (int i = 0; i < 8; ++i) {
                QImage frame(16, 16, QImage::Format_ARGB32);
                // Red runs from 0 to 7 * 30 = 210, so the eight frames differ and stay within a
                // colour's range.
                frame.fill(QColor(i * 30, 100, 100));
                r.frames.push_back(frame);
            }
        r.tray.SetAnimateEnabled(c.enabled);
        r.tray.SetTrayAnimation(c.wanted, 40);
        EXPECT_EQ(r.tray.Animating(), c.animates) << c.frames << c.enabled << c.wanted;
        // Pictures that are enabled but not wanted, as in the third row, must still leave the tray
        // with an icon.
        EXPECT_FALSE(r.tray.Icon()->icon().isNull() && c.frames && c.enabled);
    }
    EXPECT_FALSE(r.tray.IsShown()) << "no tray on this desktop";
}
