// How engine states show: the state table, the display over fake read-outs, and the main window
// showing a station's title with the number of the address that plays.
#include "ui/video/StateDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controller/ControllerFakes.h"
#include "engines/PlayerU.h"
#include "foundation/Funs.h"
#include "foundation/LanguageU.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/main/PlayerDisplay.h"
#include "ui/main/frmMainU.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

constexpr auto Keep = TTrayAnimation::Keep, On = TTrayAnimation::On, Off = TTrayAnimation::Off;

// Checks the table alone, without a display. The state number is streamed into each expectation,
// so a failure names its row.
TEST(StateDisplay, EachStateShowsItsTextPictureTrayAndSound)
{
    struct Case {
        int state;
        int text, picture, trayInterval;
        TTrayAnimation tray;
        bool stopped, waitingSound;
    };
    // The three ways of ending without playback (stopped, error, no address in the template)
    // expect identical rows. Buffering is the one state here that asks for the waiting sound. Rows
    // with -1 expect no text or picture number.
    const Case cases[] = {
        {psWaiting, 29, -1, 0, Keep, false, false},
        {psOpening, 32, 0, 0, Keep, false, false},
        {psConnecting, 31, 0, 700, On, false, false},
        {psBuffering, 41, 0, 300, On, false, true},
        {psStopped, 34, 3, 0, Off, true, false},
        {psError, 34, 3, 0, Off, true, false},
        {psNoUrlInTemplate, 34, 3, 0, Off, true, false},
        {psPaused, 35, 2, 0, Off, false, false},
        {psPlaying, 33, 1, 100, On, false, false},
        {psMediaOpen, -1, -1, 0, Keep, false, false},
        {psVideoSize, -1, -1, 0, Keep, false, false},
        {psMediaEnded, -1, -1, 0, Keep, false, false},
    };
    for (const auto& c : cases) {
        const TStateDisplay d = StateDisplayFor(c.state);
        EXPECT_EQ(d.Text, c.text) << c.state;
        EXPECT_EQ(d.Picture, c.picture) << c.state;
        EXPECT_EQ(d.TrayInterval, c.trayInterval) << c.state;
        EXPECT_EQ(d.Tray, c.tray) << c.state;
        EXPECT_EQ(d.Stopped, c.stopped) << c.state;
        EXPECT_EQ(d.WaitingSound, c.waitingSound) << c.state;
    }
    EXPECT_TRUE(StateDisplayFor(psPlaying).TrimWorkingSet);
    EXPECT_TRUE(StateDisplayFor(psMediaOpen).MediaTitle);
}

// The result depends on the state and the seconds left, so several start values are tried per
// state.
TEST(StateDisplay, NoticeCountdownWaitsForTheConnection)
{
    struct Case {
        int state, before, after;
    };
    // Zero stays zero, so no countdown is started. Connecting sets a running one to 30, whether 5
    // or 90 were left. Buffering turns 1 and 59 into 2 but leaves 60 alone. Playing shortens 30 to
    // 2, yet does not lengthen 1, and also leaves 60. Paused changes nothing.
    const Case cases[] = {
        {psConnecting, 0, 0}, {psConnecting, 5, 30}, {psConnecting, 90, 30}, {psBuffering, 0, 0},
        {psBuffering, 1, 2},  {psBuffering, 59, 2},  {psBuffering, 60, 60},  {psPlaying, 2, 2},
        {psPlaying, 1, 1},    {psPlaying, 30, 2},    {psPlaying, 60, 60},    {psPaused, 30, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticeCountdownAfter(c.state, c.before), c.after)
            << c.state << " from " << c.before;
}

// ---- the display over fakes ----

struct FakeReadouts : IMainReadouts {
    // The number indexes UIStr directly, so the -1 of a state without text must not arrive here.
    void ShowState(int text, const std::string& suffix) override { state = UIStr[text] + suffix; }
    void DrawStateIcon(int i) override { picture = i; }
    void ShowStationTitle(const std::string& t, const std::string& h) override
    {
        title = t;
        hint = h;
    }
    void ShowElapsed(const std::string& t) override { elapsed = t; }
    void ShowSpeed(const std::string& t) override { speed = t; }
    void SetProgressPosition(double f) override { position = f; }
    void ShowPlayerVolume(int, bool) override {}
    bool IsMainShown() const override { return shown; }
    std::string state, title, hint, elapsed, speed;
    int picture = -1;
    // Starts at -1, outside the fractions a display sets in these tests, so an expected 0 shows
    // that the position was really written.
    double position = -1;
    bool shown = true;
};

// Keeps the last hint and animation settings so that a test can read them back.
struct FakeTray : NullTrayService {
    void SetHint(const std::string& h) override { hint = h; }
    void SetTrayAnimation(bool on, int interval) override
    {
        animating = on;
        // An interval of 0 is not stored, so after the animation stops the field still holds the
        // last positive interval. The parameter hides the field, hence this->.
        if (interval > 0) this->interval = interval;
    }
    std::string hint;
    bool animating = false;
    int interval = 0;
};

// Logs each request, with " loop" added for a repeating one. A request does not set playing; the
// test sets that by hand to imitate a sound in progress.
struct CountingSounds : NullVideoSounds {
    void PlaySoundFile(const std::string& name, bool loop) override
    {
        played.push_back(name + (loop ? " loop" : ""));
    }
    bool Playing() const override { return playing; }
    std::vector<std::string> played;
    bool playing = false;
};

// Plain storage for the two countdowns: nothing counts down by itself, so a test sees exactly the
// value the display set last.
struct Countdowns : IDisplayCountdowns {
    int NoticeCountdown() const override { return notice; }
    void SetNoticeCountdown(int s) override { notice = s; }
    void SetWorkingSetCountdown(int s) override { workingSet = s; }
    int notice = 0, workingSet = 0;
};

// Members are built in declaration order, so the read-outs, tray and sounds must stay above the
// display that takes them, and the dispatcher above the engine factory.
struct DisplayRig {
    DisplayRig()
    {
        LoadLanguageStrings();
        display.SetCountdowns(&countdowns);
    }
    FakeReadouts main;
    std::unique_ptr<ITrayService> trayOwner = std::make_unique<FakeTray>();
    // The cast holds because trayOwner was just made as a FakeTray. The reference is good only
    // while trayOwner keeps that first object.
    FakeTray& tray = static_cast<FakeTray&>(*trayOwner);
    CountingSounds sounds;
    Countdowns countdowns;
    TPlayerDisplay display{main, trayOwner, sounds};
    ManualDispatcher dispatcher;
    FakeEngineFactory engines{dispatcher};
};

// One rig goes through the states in turn, so each step starts from what the previous one left
// behind.
TEST(PlayerDisplay, StatesReachTheReadoutsTrayAndCountdowns)
{
    DisplayRig rig;
    // The countdown runs 45, then 30 at connecting, then 2 at buffering: each step begins with the
    // former result.
    rig.countdowns.notice = 45;
    rig.display.ShowEngineState(psConnecting, nullptr, false);
    EXPECT_EQ(rig.main.state, UIStr[31]);
    EXPECT_EQ(rig.main.picture, 0);
    EXPECT_TRUE(rig.tray.animating);
    EXPECT_EQ(rig.tray.interval, 700);
    EXPECT_EQ(rig.countdowns.notice, 30);

    rig.display.ShowEngineState(psBuffering, nullptr, false);
    EXPECT_EQ(rig.sounds.played, std::vector<std::string>{"waiting.wav loop"});
    EXPECT_EQ(rig.countdowns.notice, 2);
    // Neither of the next two buffering calls may add to the log: the first finds a sound playing,
    // the second is for a local file. The count therefore stays at 1.
    rig.sounds.playing = true;  // a sound that plays is left alone
    rig.display.ShowEngineState(psBuffering, nullptr, false);
    rig.sounds.playing = false;
    rig.display.ShowEngineState(psBuffering, nullptr, true);  // a local file never waits aloud
    EXPECT_EQ(rig.sounds.played.size(), 1u);

    rig.display.ShowEngineState(psPlaying, nullptr, false);
    EXPECT_EQ(rig.main.state, UIStr[33]);
    EXPECT_EQ(rig.main.picture, 1);
    EXPECT_EQ(rig.tray.interval, 100);
    EXPECT_EQ(rig.countdowns.workingSet, 1);

    // A non-zero time is planted first, so that the reset to zero can be told from a field nobody
    // touched.
    rig.main.elapsed = "00:01:02";
    rig.display.ShowEngineState(psError, nullptr, false);
    EXPECT_EQ(rig.main.state, UIStr[34]);
    EXPECT_EQ(rig.main.picture, 3);
    EXPECT_FALSE(rig.tray.animating);
    EXPECT_EQ(rig.main.elapsed, "00:00:00");
    EXPECT_EQ(rig.main.position, 0);

    // The same planted speed serves both calls: false must leave it, true must empty it.
    rig.main.speed = "128 Kbps";
    rig.display.ShowStopped(false);
    EXPECT_EQ(rig.main.speed, "128 Kbps") << "only a stop by the user empties the bit rate";
    rig.display.ShowStopped(true);
    EXPECT_EQ(rig.main.speed, "");
}

// Position and duration are in milliseconds: 83500 is 83.5 s and shows as 00:01:23, the fraction
// dropped. 83500 of 167000 gives position 0.5, and 128000 bits per second give "128 Kbps".
TEST(PlayerDisplay, EverySecondShowsPositionBufferingAndBitRate)
{
    DisplayRig rig;
    auto engine = rig.engines.CreateEngine('0');
    auto& e = static_cast<FakeEngine&>(*engine);
    e.State = psPlaying;
    e.Position = 83500;
    e.Duration = 167000;
    e.BitRate = 128000;
    rig.display.ShowProgress(e, false);
    EXPECT_EQ(rig.main.elapsed, "00:01:23");
    EXPECT_DOUBLE_EQ(rig.main.position, 0.5);
    EXPECT_EQ(rig.main.speed, "128 Kbps");

    // Cleared so that any write of the time during seeking would show.
    rig.main.elapsed.clear();
    rig.display.ShowProgress(e, true);
    EXPECT_EQ(rig.main.elapsed, "") << "the seeking slider shows its own time";
    // An unknown bit rate of 0 must empty the text rather than show "0 Kbps" or keep the old
    // value.
    e.BitRate = 0;
    rig.display.ShowProgress(e, false);
    EXPECT_EQ(rig.main.speed, "");

    e.State = psBuffering;
    // At both ends the percentage is left out. The plain text is put back before each pass, so one
    // pass cannot hide a suffix added by the other.
    for (const int percent : {0, 100}) {
        e.BufferingProgress = percent;
        rig.main.state = UIStr[41];
        rig.display.ShowProgress(e, false);
        EXPECT_EQ(rig.main.state, UIStr[41]) << percent << "% keeps the plain text";
    }
    e.BufferingProgress = 42;
    rig.display.ShowProgress(e, false);
    EXPECT_EQ(rig.main.state, UIStr[41] + "(42%)");
    // Back to the plain text with progress still at 42: a write while hidden would bring "(42%)"
    // back.
    rig.main.state = UIStr[41];
    rig.main.shown = false;
    rig.display.ShowProgress(e, false);
    EXPECT_EQ(rig.main.state, UIStr[41]) << "nothing while the main window is hidden";
}

// The engine's 185000 ms become 185 s. Expected lengths go through SecondsToShortTimeStr, so the
// test does not fix the time format itself. The tray hint is only searched for the bracketed
// title, leaving the text around it open.
TEST(PlayerDisplay, LocalFileShowsItsTitleLengthAndFiveLineHint)
{
    DisplayRig rig;
    auto engine = rig.engines.CreateEngine('0');
    engine->Title = "Song";
    engine->Author = "Band";
    engine->Copyright = "2026";
    engine->Duration = 185000;
    engine->URL = "/music/song.mp3";
    rig.display.ShowEngineState(psMediaOpen, engine.get(), true);
    EXPECT_EQ(rig.main.title, "Song(" + SecondsToShortTimeStr(185) + ")");
    EXPECT_EQ(rig.main.hint, UIStr[36] + "Song\r\n" + UIStr[37] + "Band\r\n" + UIStr[38] +
                                 "2026\r\n" + UIStr[39] + SecondsToShortTimeStr(185) + "\r\n" +
                                 UIStr[40] + "/music/song.mp3");
    EXPECT_EQ(rig.main.position, 0);
    EXPECT_NE(rig.tray.hint.find("[ Song(" + SecondsToShortTimeStr(185) + ") ]"),
              std::string::npos);
}

// The real main window (offscreen) over the controller: failover moves to the second of three
// addresses, which plays, and the station's name shows with "(2)". A system station, whose
// stored order the play does not change.
TEST(PlayerDisplayWindow, SecondOfThreeAddressesShowsItsNumber)
{
    // The window is declared before the rig and the display because the display refers to it;
    // locals are destroyed in reverse, so the window goes last.
    TfrmMain main([] { return TMainPartners{}; });
    ControllerRig rig;
    TPlayerDisplay display(main, main.Logic().Services().Tray, rig.sounds);
    // Connected before the controller is made and the station played, so that the failure of the
    // first address already goes through the real window.
    rig.display = &display;
    rig.Make();
    rig.store.Add(42, "0", "http://h/a.mp3||http://h/b.mp3||http://h/c.mp3");
    rig.engines.Script("http://h/a.mp3", {Outcome::Fail});
    rig.engines.Script("http://h/b.mp3", {Outcome::Play});
    rig.ctrl->PlayStation(42);
    rig.Run();
    // The index counts from 0 and the caption from 1: index 1 shows as "(2)". The assertion ends
    // the test here if failover did not happen, as the checks below would then mean nothing.
    ASSERT_EQ(rig.ctrl->UrlIndex(), 1);
    auto* name = main.findChild<TScrollLabel*>("slblRadioName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Caption(), "Station 42(2)");
    // 1 is the playing picture in the state table above.
    EXPECT_EQ(main.RememberedStateIcon(), 1);
}

}  // namespace
