/*
 * Drives TVideoController through ControllerRig and checks what it opens, writes and shows. A
 * typical test adds stations, scripts an outcome for each address, starts playback, runs the
 * queue, and compares the opened addresses with the expected order. Reports take effect only in
 * Run, so anything done between a call and Run happens while they are still pending; several tests
 * are built on that gap. One test works with the real station tables on disk instead of the store
 * in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "ControllerFakes.h"
#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"
#include "stationdb/StationStore.h"
#include "support/TempDir.h"
#include "support/stationdb/StationTableBuilder.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

// One above the last system id, 100000, and so an id whose statistics may be written.
constexpr int kUser = 100001;

}  // namespace

// Failover over a station's addresses until one plays, and what is written back.
TEST(VideoControllerFailover, ThirdAddressPlaysAndIsStoredFirst)
{
    // Ids on both sides of the limit for writing, and for the user station two connect times,
    // which lead to different validity marks.
    struct Case {
        int id;
        int connectSeconds;
        bool written;
        const char* validity;  // after the play, when written
    };
    const Case cases[] = {
        {kUser, 0, true, "4"},
        {kUser, 12, true, "3"},  // connect time counts from the opening of the playing address
        {100000, 0, false, ""},  // the last system id: never written
        {42, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ControllerRig rig;
        rig.store.Add(c.id, "0", "http://h/a.mp3||http://h/b.mp3||http://h/c.mp3");
        rig.engines.Script("http://h/a.mp3", {Outcome::Fail});
        rig.engines.Script("http://h/b.mp3", {Outcome::Fail});
        // Silent, so the third address stays open without an answer and the clock can be moved
        // before it plays.
        rig.engines.Script("http://h/c.mp3", {Outcome::Silent});
        rig.ctrl->PlayStation(c.id);
        rig.Run();
        // The clock moves between the opening and the first play: 0 seconds give the mark 4 and 12
        // seconds the mark 3.
        rig.clock.Advance(std::chrono::seconds(c.connectSeconds));
        rig.Engine()->ChangeState(psPlaying);
        rig.Run();

        EXPECT_EQ(rig.engines.opened,
                  (std::vector<std::string>{"http://h/a.mp3", "http://h/b.mp3", "http://h/c.mp3"}));
        EXPECT_EQ(rig.sounds.Count("error.wav"), 2);
        // For a station that is written, the playing address has moved to the front, so its index
        // is 0; otherwise it stays third, at index 2.
        EXPECT_TRUE(rig.ctrl->HasPlayed());
        // A system station keeps its order; the title counts the address in use.
        EXPECT_EQ(rig.ctrl->UrlIndex(), c.written ? 0 : 2);
        EXPECT_EQ(rig.ctrl->Urls()[rig.ctrl->UrlIndex()], "http://h/c.mp3");
        if (c.written) {
            // Exactly one write: the two addresses that failed on the way must not cause writes of
            // their own.
            ASSERT_EQ(rig.store.writes, std::vector<int>{c.id});
            const auto& rec = rig.store.stations[c.id];
            // Only the playing address moves; the two before it keep their order behind it.
            EXPECT_EQ(rec.VStreamURL, "http://h/c.mp3||http://h/a.mp3||http://h/b.mp3");
            EXPECT_EQ(rec.VValidity, c.validity);
            EXPECT_EQ(rec.VSpeed, "128K");
        } else {
            EXPECT_TRUE(rig.store.writes.empty());
        }
    }
}

// The user renames and edits a station while it plays: the statistics written afterwards carry
// the edit, and touch only the address order and the validity and speed marks.
TEST(VideoControllerFailover, StatisticsKeepEditsMadeWhilePlaying)
{
    ControllerRig rig;
    rig.store.Add(kUser, "0", "http://h/a.mp3||http://h/b.mp3");
    rig.engines.Script("http://h/a.mp3", {Outcome::Fail});
    // The address stays silent so that the edit below falls between the controller's reading of
    // the station and its first play.
    rig.engines.Script("http://h/b.mp3", {Outcome::Silent});
    rig.ctrl->PlayStation(kUser);
    rig.Run();
    // A reference into the store, so the edits go past the controller, as a change made in another
    // window would.
    auto& stored = rig.store.stations[kUser];
    stored.VRadioName = "Renamed";
    stored.VGenre = "Jazz";
    stored.VHomepage = "http://edited/";
    rig.Engine()->ChangeState(psPlaying);
    rig.Run();

    ASSERT_EQ(rig.store.writes, std::vector<int>{kUser});
    const auto& rec = rig.store.stations[kUser];
    EXPECT_EQ(rec.VRadioName, "Renamed");
    EXPECT_EQ(rec.VGenre, "Jazz");
    EXPECT_EQ(rec.VHomepage, "http://edited/");
    // The new order is merged into the edited record: b, which plays, comes first, while name,
    // genre and homepage are the edited ones.
    EXPECT_EQ(rec.VStreamURL, "http://h/b.mp3||http://h/a.mp3");
    EXPECT_EQ(rec.VValidity, "4");
    EXPECT_EQ(rec.VSpeed, "128K");

    // Deleted while playing: nothing brings it back.
    rig.store.stations.erase(kUser);
    rig.store.writes.clear();
    // The failures that follow would normally leave a mark on the station, but its record is gone
    // and must not be created again.
    rig.Engine()->ChangeState(psError);
    rig.Run();
    EXPECT_TRUE(rig.store.writes.empty());
}

// A station whose addresses all fail: the failure mark, then reconnects by the settings.
TEST(VideoControllerFailover, ReconnectsByTheSettings)
{
    // One combination of settings and history. RetryNum 0 means no limit, so the loop of 12 rounds
    // ends that row; RetryDelay 0 means no reconnect at all, even with 99 retries allowed.
    struct Case {
        const char* name;
        bool playedFirst;
        bool reconnect;
        int retryCount;
        int retryDelay;
        int expectedReconnects;  // within 12 rounds
    };
    const Case cases[] = {
        {"limited", true, true, 2, 3, 2},        {"no limit", true, true, 0, 1, 12},
        {"delay 0", true, true, 99, 0, 0},       {"reconnect off", true, false, 99, 3, 0},
        {"never played", false, true, 99, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row, as the count of attempts and the used-up scripts would
        // otherwise carry over.
        ControllerRig rig;
        rig.ctrl->Options.Reconnect = c.reconnect;
        rig.ctrl->Options.RetryNum = c.retryCount;
        rig.ctrl->Options.RetryDelay = c.retryDelay;
        // The second address needs an engine that cannot be made: its failure comes through
        // the queue, with the timer stopped by the opening.
        rig.store.Add(kUser, "0", "http://h/a.mp3||rtsp://h/b");
        // Where the station is to have played, the first opening plays and the later ones fail; in
        // the last row the address fails from the start, and so the station never counts as
        // played.
        rig.engines.Script("http://h/a.mp3",
                           {c.playedFirst ? Outcome::Play : Outcome::Fail, Outcome::Fail});
        rig.ctrl->PlayStation(kUser);
        rig.Run();
        if (c.playedFirst) {
            ASSERT_TRUE(rig.ctrl->HasPlayed());
            rig.Engine()->ChangeState(psError);  // the stream drops
            rig.Run();
        }
        EXPECT_EQ(rig.store.stations[kUser].VValidity, "1");
        // The countdown starts at the delay as soon as the last address has failed; 0 means that
        // no reconnect is planned.
        EXPECT_EQ(rig.ctrl->ReconnectCountdown(), c.expectedReconnects ? c.retryDelay : 0);

        int reconnects = 0;
        for (int round = 0; round < 12; ++round) {
            const size_t before = rig.engines.opened.size();
            // Five ticks more than needed, so a reopening that comes late shows up as a wrong tick
            // count and not as a missing reconnect.
            const int ticks = rig.Tick(c.retryDelay + 5);
            // A round in which nothing opens means the controller has given up, or never meant to
            // reconnect.
            if (rig.engines.opened.size() == before) break;
            EXPECT_EQ(ticks, c.retryDelay) << "reopened after RetryDelay ticks";
            // Each reconnect begins again at the first address of the station.
            EXPECT_EQ(rig.engines.opened[before], "http://h/a.mp3");
            ++reconnects;
        }
        EXPECT_EQ(reconnects, c.expectedReconnects);
        // The controller's own count must agree with the reopenings seen from outside.
        EXPECT_EQ(rig.ctrl->ReconnectAttempts(), c.expectedReconnects);
    }
}

TEST(VideoControllerFailover, ReconnectThatPlaysStartsAFreshCount)
{
    ControllerRig rig;
    // With a single retry allowed, the second outage can only be retried if the success in between
    // has reset the count.
    rig.ctrl->Options.RetryNum = 1;
    rig.ctrl->Options.RetryDelay = 1;
    rig.store.Add(kUser, "2", "http://h/a");
    // The outcomes belong to the first play, the reconnect that works and the reconnect that
    // fails.
    rig.engines.Script("http://h/a", {Outcome::Play, Outcome::Play, Outcome::Fail});
    rig.ctrl->PlayStation(kUser);
    rig.Run();
    rig.Engine()->ChangeState(psError);  // the stream drops
    rig.Run();
    ASSERT_EQ(rig.ctrl->ReconnectCountdown(), 1);
    rig.Tick(1);  // the reconnect plays
    EXPECT_EQ(rig.engines.opened.size(), 2u);
    // Back to 0 once the reconnect plays, although one attempt had been made.
    EXPECT_EQ(rig.ctrl->ReconnectAttempts(), 0);
    rig.Engine()->ChangeState(psError);  // a later outage gets its own retry
    rig.Run();
    EXPECT_EQ(rig.ctrl->ReconnectCountdown(), 1);
    rig.Tick(1);  // fails: the one retry is spent
    EXPECT_EQ(rig.engines.opened.size(), 3u);
    // No further countdown: the retry of the second outage was the only one and has failed.
    EXPECT_EQ(rig.ctrl->ReconnectCountdown(), 0);
}

// Reports of an earlier opening arrive after the user acted; none may start a failover.
TEST(VideoControllerFailover, ReportsOfEarlierOpeningsAreDropped)
{
    // What happens before the queue runs: the user stops or not, the old stream still reports
    // something or not, and another station is started or not.
    struct Case {
        const char* name;
        bool stopFirst;
        int lateReport;  // queued by the old stream before the user acts; 0 none
        bool playAnother;
    };
    const Case cases[] = {
        {"stop, then the old stream's stop", true, 0, false},
        {"stop, then another station before the stop arrives", true, 0, true},
        {"a late error, then another station", false, psError, true},
        {"a late stop, then another station", false, psStopped, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.store.Add(kUser, "2", "http://h/a1||http://h/a2");
        rig.store.Add(kUser + 1, "2", "http://h/b1||http://h/b2");
        rig.engines.Script("http://h/a1", {Outcome::Play});
        rig.engines.Script("http://h/b1", {Outcome::Play});
        rig.ctrl->PlayStation(kUser);
        rig.Run();
        rig.store.writes.clear();
        // From here to Run nothing is delivered, so the old stream's report is still waiting when
        // the user's next action changes what is played.
        if (c.stopFirst) rig.ctrl->StopPlay();  // the engine queues psStopped
        if (c.lateReport) rig.Engine()->ChangeState(c.lateReport);
        if (c.playAnother) rig.ctrl->PlayStation(kUser + 1);
        rig.Run();

        // The second addresses must not appear: opening a2 or b2 would mean that an old report had
        // been taken for a failure of the current opening.
        const std::vector<std::string> expected =
            c.playAnother ? std::vector<std::string>{"http://h/a1", "http://h/b1"}
                          : std::vector<std::string>{"http://h/a1"};
        EXPECT_EQ(rig.engines.opened, expected);
        EXPECT_EQ(rig.sounds.Count("error.wav"), 0);
        EXPECT_EQ(rig.ctrl->UrlIndex(), 0);
        EXPECT_EQ(rig.ctrl->ReconnectCountdown(), 0);
        EXPECT_EQ(rig.ctrl->CurrentStation, c.playAnother ? kUser + 1 : kUser);
        // A failed address is never stored first, nor the station marked bad.
        EXPECT_EQ(rig.store.stations[kUser].VStreamURL, "http://h/a1||http://h/a2");
        // The mark 1 is given to a station whose addresses have all failed, which did not happen
        // here.
        EXPECT_NE(rig.store.stations[kUser].VValidity, "1");
    }
}

TEST(VideoControllerFailover, KindIsDerivedForEveryAddress)
{
    ControllerRig rig;
    // Real and web-page engines cannot be made here: those addresses fail through the queue.
    rig.store.Add(kUser, "0", "rtsp://h/a||pnm://h/a||http://h/b.mp3||http://h/page");
    rig.engines.Script("http://h/b.mp3", {Outcome::Fail});
    rig.ctrl->PlayStation(kUser);
    // Without the wait, PlayStation would run through the addresses inside the call and more than
    // one engine would exist by now.
    EXPECT_EQ(rig.engines.created.size(), 1u) << "the failure of an engine that is not ready "
                                                 "waits for the queue";
    rig.Run();
    // An engine that was not ready is not kept: the next address of its kind tries a new one.
    EXPECT_EQ(rig.engines.created, (std::vector<char>{'1', '1', '2', '6'}));
    // Four engines were made but one address was opened: an engine that is not ready is never
    // asked to open anything.
    EXPECT_EQ(rig.engines.opened, std::vector<std::string>{"http://h/b.mp3"});
    // Each of the four addresses counts as a failure, whether its engine was not ready or its
    // stream failed.
    EXPECT_EQ(rig.sounds.Count("error.wav"), 4);
    EXPECT_EQ(rig.store.stations[kUser].VValidity, "1");
    EXPECT_FALSE(rig.timer.Enabled()) << "a station that never played is not reconnected";

    // A stored kind is used as it stands.
    rig.store.Add(kUser + 1, "2", "http://h/page");
    rig.engines.Script("http://h/page", {Outcome::Play});
    rig.ctrl->PlayStation(kUser + 1);
    rig.Run();
    // The same kind of address led to engine 6 above, where the stored kind was 0; with 2 stored,
    // nothing is derived from the address.
    EXPECT_EQ(rig.engines.created.back(), '2');
    EXPECT_EQ(rig.ctrl->CurrentKind(), '2');
    EXPECT_TRUE(rig.ctrl->IsPlaying());
}

TEST(VideoControllerFailover, EmptyAddressFailsOver)
{
    ControllerRig rig;
    // The text begins with the separator, so the first of its two addresses is empty.
    rig.store.Add(kUser, "2", "||http://h/a");
    rig.engines.Script("http://h/a", {Outcome::Play});
    rig.ctrl->PlayStation(kUser);
    rig.Run();
    EXPECT_EQ(rig.engines.opened, std::vector<std::string>{"http://h/a"});
    // The empty address is handled like one that failed, sound included, but no engine is asked to
    // open it.
    EXPECT_EQ(rig.sounds.Count("error.wav"), 1);
    EXPECT_TRUE(rig.ctrl->IsPlaying());
}

TEST(VideoControllerFailover, AdHocAddressIsNotRetried)
{
    ControllerRig rig;
    // The address has no script and so fails. It belongs to no station, so there is no next
    // address, no error sound and no countdown.
    rig.ctrl->PlayUrl("http://h/x.mp3", "X", '0');
    rig.Run();
    EXPECT_EQ(rig.engines.opened, std::vector<std::string>{"http://h/x.mp3"});
    EXPECT_EQ(rig.sounds.Count("error.wav"), 0);
    EXPECT_EQ(rig.ctrl->ReconnectCountdown(), 0);
    // The saved text carries kind 2, derived from the address, and not the 0 that was passed in.
    EXPECT_EQ(rig.ctrl->GetUserUrl(), "2,http://h/x.mp3");
}

TEST(VideoControllerFailover, CfPageComesThroughTheGivenFetcher)
{
    ControllerRig rig;
    rig.ctrl->PlayUrl("http://h.example/p.htm&cf=live.asx", "Page", '0');
    rig.Run();
    EXPECT_EQ(rig.pagesFetched, std::vector<std::string>{"http://h.example/p.htm"});
    EXPECT_EQ(rig.engines.opened, std::vector<std::string>{"mms://m.example/live.asx"});
}

TEST(VideoControllerStation, StationThatCannotStartChangesNothing)
{
    ControllerRig rig;
    rig.store.Add(kUser, "2", "http://h/a1||http://h/a2");
    rig.store.Add(kUser + 1, "2", "");  // no addresses
    rig.engines.Script("http://h/a1", {Outcome::Play});
    rig.ctrl->PlayStation(kUser);
    rig.Run();
    // A copy, so it still shows the state before the attempts when the record is compared below.
    const TStationRecord before = rig.ctrl->Record();
    // Neither id gives an address to play: one station has none and the other does not exist, for
    // which the store returns a blank record.
    for (int id : {kUser + 1, 555 /* absent */}) {
        rig.ctrl->PlayStation(id);
        rig.Run();
        EXPECT_EQ(rig.ctrl->CurrentStation, kUser);
        EXPECT_EQ(rig.ctrl->Record(), before);
        EXPECT_EQ(rig.ctrl->Urls().size(), 2u);
        EXPECT_TRUE(rig.ctrl->HasPlayed());
        EXPECT_TRUE(rig.ctrl->IsPlaying());
    }
    // One opening in the whole test: the first stream was neither replaced nor opened again by the
    // two attempts.
    EXPECT_EQ(rig.engines.opened.size(), 1u);
}

// A stream that plays again after a pause or a stall has not connected anew: its speed mark
// stays as its connection made it.
TEST(VideoControllerStation, PlayingAgainKeepsTheConnectMark)
{
    // The two ways back to playing differ: a pause comes from the user through the controller,
    // buffering from the engine alone.
    for (const bool viaPause : {true, false}) {
        SCOPED_TRACE(viaPause ? "pause and resume" : "buffering");
        ControllerRig rig;
        rig.store.Add(kUser, "2", "http://h/a");
        rig.engines.Script("http://h/a", {Outcome::Play});
        rig.ctrl->PlayStation(kUser);
        rig.Run();
        ASSERT_EQ(rig.store.stations[kUser].VValidity, "4");
        // Two minutes is far beyond the 12 seconds that cost a mark in the failover test, so
        // measuring from the old opening again would show up in the validity.
        rig.clock.Advance(std::chrono::minutes(2));
        if (viaPause) {
            rig.ctrl->PlayPause();
            rig.Run();
            ASSERT_EQ(rig.Engine()->State, psPaused);
            rig.ctrl->PlayPause();
        } else {
            rig.Engine()->ChangeState(psBuffering);
            rig.Engine()->ChangeState(psPlaying);
        }
        rig.Run();
        EXPECT_TRUE(rig.ctrl->IsPlaying());
        EXPECT_EQ(rig.store.stations[kUser].VValidity, "4");
        // The single write is that of the first play; playing again adds none.
        EXPECT_EQ(rig.store.writes.size(), 1u);
    }
}

// The display may re-enter the controller (the window shows itself, a report's display starts
// another station); the report being handled then no longer describes what plays: no statistics
// are written for it and no failover moves the new station past its first address.
TEST(VideoControllerStation, ReenteredReportActsOnlyForTheCurrentOpening)
{
    // Starts another station from inside a display call, at the moment chosen by `onState`, while
    // the controller is still handling the report that led to the call.
    struct ReenteringDisplay final : NullVideoDisplay {
        int onState = 0;  // the report whose display re-enters; 0: the playing window's display
        std::function<void()> reenter;
        void ShowEngineState(int state, TPlayer*, bool) override
        {
            if (state == onState) Fire();
        }
        void UpdateVideoVisibility(TPlayer*, bool) override
        {
            if (onState == 0) Fire();
        }
        void Fire()
        {
            // The callback is taken out before it runs. Starting the other station updates the
            // display again, and without this the callback would start it over and over.
            if (auto f = std::exchange(reenter, nullptr)) f();
        }
    };
    struct Case {
        const char* name;
        int onState;
        std::vector<std::string> opened;
    };
    // In the first row a1 fails, a2 plays and its display starts b1. In the second the display of
    // a1's error starts b1, so a2 is never opened.
    const Case cases[] = {
        {"while playing", 0, {"http://h/a1", "http://h/a2", "http://h/b1"}},
        {"while failing", psError, {"http://h/a1", "http://h/b1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        ReenteringDisplay display;
        display.onState = c.onState;
        rig.display = &display;
        // The rig built its controller with the null display, so it has to be built again to use
        // this one.
        rig.Make();
        rig.store.Add(kUser, "2", "http://h/a1||http://h/a2");
        rig.store.Add(kUser + 1, "2", "http://h/b1||http://h/b2");
        rig.engines.Script("http://h/a1", {Outcome::Fail});
        rig.engines.Script("http://h/a2", {Outcome::Play});
        // Silent, so the new station gives no reason to write; a write found below could only come
        // from the station that was left.
        rig.engines.Script("http://h/b1", {Outcome::Silent});
        display.reenter = [&] { rig.ctrl->PlayStation(kUser + 1); };
        rig.ctrl->PlayStation(kUser);
        rig.Run();
        EXPECT_EQ(rig.engines.opened, c.opened);
        EXPECT_EQ(rig.ctrl->CurrentStation, kUser + 1);
        // If the rest of the old report were still acted on, the failover would move the new
        // station on to b2.
        EXPECT_EQ(rig.ctrl->UrlIndex(), 0);
        EXPECT_TRUE(rig.store.writes.empty());
    }
}

TEST(VideoControllerStation, SystemStationsAreNeverWritten)
{
    for (const int id : {42, 100000}) {
        SCOPED_TRACE(id);
        ControllerRig rig;
        rig.store.Add(id, "2", "http://h/a||http://h/b");
        rig.engines.Script("http://h/a", {Outcome::Fail});
        // The address plays in the first round and fails in the second, after the stream has
        // dropped.
        rig.engines.Script("http://h/b", {Outcome::Play, Outcome::Fail});
        rig.ctrl->PlayStation(id);
        rig.Run();
        ASSERT_TRUE(rig.ctrl->HasPlayed());
        rig.Engine()->ChangeState(psError);  // the stream drops and every address fails
        rig.Run();
        EXPECT_TRUE(rig.store.writes.empty());
        // The options are left as they are, so the 3 is the controller's default delay.
        EXPECT_EQ(rig.ctrl->ReconnectCountdown(), 3) << "a system station reconnects all the same";
    }
}

// Each language has its own user table, and the same user id names a different station in each.
// A station read before a language switch never writes its statistics into the new language's
// table; without a switch they reach the table it came from.
TEST(VideoControllerStation, StatisticsGoOnlyIntoTheTableTheStationCameFrom)
{
    // Both rows do the same, apart from the language switch in the middle, so the second row
    // proves that the statistics would have been written without it.
    for (const bool switched : {true, false}) {
        SCOPED_TRACE(switched);
        test::TempDir dir;
        SetAppPathForTesting(dir.Path());
        std::map<std::string, std::string> tables;  // language -> its user table
        for (const char* lang : {"eng", "deu"}) {
            // The data folder and the name of the user table both follow this global, so it is set
            // before either is asked for.
            CurrentLanguage = lang;
            std::filesystem::create_directories(GetDataPath());
            // The id is the same in both tables while name and first address differ, so a write
            // into the wrong table would show.
            ASSERT_TRUE(AppendTestStation(kUser, std::string("Station ") + lang,
                                          std::string("http://") + lang + "/a||http://h/b"));
            tables[lang] = GetUserDataFileName();
        }
        // Reads the three files that make up a table, so a change in any one of them is noticed,
        // not only one in the visible fields.
        const auto filesOf = [](const std::string& table) {
            std::vector<std::string> bytes;
            for (const char* ext : {".dat", ".idp", ".idi"})
                bytes.push_back(test::ReadBytes(ChangeFileExt(table, ext)));
            return bytes;
        };
        const auto before = filesOf(tables["deu"]);

        // The loop above ended with deu, so the language is set back before the station is read.
        CurrentLanguage = "eng";
        TRadioTableStationStore store;
        ControllerRig rig;
        // The real store on disk takes the place of the one in memory, because the choice of table
        // is what is tested.
        rig.stations = &store;
        rig.Make();
        rig.engines.Script("http://eng/a", {Outcome::Fail});
        rig.engines.Script("http://h/b", {Outcome::Play, Outcome::Fail});
        rig.ctrl->PlayStation(kUser);
        // PlayStation has read the station from the eng table by now, but the reports that lead to
        // statistics are still in the queue.
        if (switched) CurrentLanguage = "deu";
        rig.Run();
        ASSERT_TRUE(rig.ctrl->HasPlayed());
        rig.Engine()->ChangeState(psError);  // the stream drops and every address fails
        rig.Run();

        // True in both rows: the deu table must stay the same byte for byte, with or without the
        // switch.
        EXPECT_EQ(filesOf(tables["deu"]), before);
        // Opened by its path and not through the language, which is still deu in the first row.
        TRadioTable eng;
        eng.SetTableName(tables["eng"]);
        eng.Open();
        eng.ReadStationByID(kUser);
        EXPECT_EQ(eng.VRadioName, "Station eng");
        // After the switch the station is as it was created. Without it, b has moved to the front
        // because it played, and the mark 1 records that later every address failed.
        EXPECT_EQ(eng.VStreamURL,
                  switched ? "http://eng/a||http://h/b" : "http://h/b||http://eng/a");
        EXPECT_EQ(eng.VValidity, switched ? "" : "1");
    }
    CurrentLanguage = "eng";
}

// The play button, next and previous open what was chosen last, or step on from it.
TEST(VideoControllerStation, PlayAndStepsOpenWhatWasChosen)
{
    TempDir dir;
    // A real file, because a play list entry that is no file is not played.
    const std::string file = dir.Write("a.mp3", "x");
    // A row is a sequence of user actions and the addresses that must have been opened by its end.
    struct Case {
        const char* name;
        std::function<void(ControllerRig&)> act;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"play after a stop opens the station again",
         [](ControllerRig& r) {
             r.ctrl->PlayStation(42);
             r.Run();
             r.ctrl->StopPlay();
             r.Run();
             r.ctrl->PlayPause();
         },
         {"http://h/s", "http://h/s"}},
        {"play at start opens the address kept from the last run",
         [](ControllerRig& r) {
             r.ctrl->SetUserUrl("2,http://h/k");
             r.ctrl->PlayPause();
         },
         {"http://h/k"}},
        {"play of the play list",
         [&file](ControllerRig& r) {
             r.playList.items = {file};
             // -1 stands for the play list where a station id would otherwise be.
             r.ctrl->CurrentStation = -1;
             r.ctrl->StartPlay();
         },
         {file}},
        {"next station of the tree",
         [](ControllerRig& r) {
             // With a tree station set, the fake list returns its id and the controller opens that
             // station instead of a list entry.
             r.playList.treeStation = 42;
             r.ctrl->PlayNext(0);
         },
         {"http://h/s"}},
        {"no previous station", [](ControllerRig& r) { r.ctrl->PlayPrevious(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.store.Add(42, "2", "http://h/s");
        // Each address plays whenever it is opened, so playing at the end depends only on whether
        // anything was opened.
        for (const std::string& url : {std::string("http://h/s"), std::string("http://h/k"), file})
            rig.engines.Script(url, {Outcome::Play});
        c.act(rig);
        rig.Run();
        EXPECT_EQ(rig.engines.opened, c.opened);
        // The row without a previous station opens nothing, and so nothing may be playing after
        // it.
        EXPECT_EQ(rig.ctrl->IsPlaying(), !c.opened.empty());
        EXPECT_FALSE(rig.ctrl->StoppedByUser());
    }
}

// An address that plays describes itself; its title names what the recorder writes.
TEST(VideoControllerStation, AddressTakesTheStreamsOwnDescription)
{
    struct Case {
        const char* title;
        const char* streamTitle;
        int bitRate;
        const char* playingName;
        const char* speed;
    };
    // The stream's own title wins, then the title that was given, then the file name. The speed is
    // cut off, not rounded: 64999 gives 64K.
    const Case cases[] = {
        {"Dropped", "Song FM", 128000, "Song FM", "128K"},
        {"Dropped", "", 0, "Dropped", "0K"},
        {"", "", 64999, "live.mp3", "64K"},  // no title at all: the address's file name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playingName);
        ControllerRig rig;
        EXPECT_EQ(rig.ctrl->GetPlayingName(), "");
        // Silent, so title, author and bit rate can be set on the engine before it reports that it
        // plays.
        rig.engines.Script("http://h/x/live.mp3", {Outcome::Silent});
        rig.ctrl->PlayUrl("http://h/x/live.mp3", c.title, '0');
        rig.Run();
        rig.Engine()->Title = c.streamTitle;
        rig.Engine()->Author = "Author";
        rig.Engine()->BitRate = c.bitRate;
        rig.Engine()->ChangeState(psPlaying);
        rig.Run();
        EXPECT_EQ(rig.ctrl->GetPlayingName(), c.playingName);
        EXPECT_EQ(rig.ctrl->Record().VSpeed, c.speed);
        EXPECT_EQ(rig.ctrl->Record().VHomepage, "Author");
        EXPECT_EQ(rig.ctrl->Record().VSchedule, "");
        // An address played directly is described in the controller's record only and never
        // reaches the station store.
        EXPECT_TRUE(rig.store.writes.empty());
    }
}

TEST(VideoControllerPlayList, EveryEntryFailingStopsAfterOnePass)
{
    TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) files.push_back(dir.Write(name, "x"));
    struct Case {
        const char* name;
        size_t entries;
        Outcome first;
        size_t expectedOpens;
    };
    // The first entry opened again fails after it had played, and otherwise stays silent: a list
    // that goes round once too often opens one entry more.
    const Case cases[] = {
        {"all fail: one pass", 3, Outcome::Fail, 3},
        {"the first plays and ends: the list goes on", 3, Outcome::Play, 4},
        {"playing for an instant, then an error, is a failure", 3, Outcome::PlayThenFail, 3},
        {"a list of one such entry: one open", 1, Outcome::PlayThenFail, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        // The other two entries have no script and fail. If the first one plays, the order is a,
        // b, c, a: four openings, as b, c and the second a make up the full pass of failures that
        // ends it.
        rig.engines.Script(files[0],
                           {c.first, c.first == Outcome::Play ? Outcome::Fail : Outcome::Silent});
        const std::vector<std::string> list(files.begin(), files.begin() + c.entries);
        // The three parts are the address, the title and the files; with the first two empty, the
        // files become the play list.
        rig.ctrl->dropUrlFilesDrop({"", "", list});
        rig.Run();
        if (c.first == Outcome::Play) {
            // What an engine reports at the natural end of a file. It must lead to the next entry
            // and not be taken for a stop by the user.
            rig.Engine()->ChangeState(psMediaEnded);
            rig.Engine()->ChangeState(psStopped);
            rig.Run();
        }
        EXPECT_EQ(rig.engines.opened.size(), c.expectedOpens);
        EXPECT_EQ(rig.ctrl->CurrentStation, -1);
        // The list keeps its entries even when none of them could be played.
        EXPECT_EQ(rig.playList.items, list);
    }
}

TEST(VideoControllerPlayList, EntryThatIsNoFileIsNotPlayed)
{
    struct TitleDisplay final : NullVideoDisplay {
        std::string title, hint;
        void SetTitle(const std::string& t, const std::string& h) override
        {
            title = t;
            hint = h;
        }
    };
    ControllerRig rig;
    TitleDisplay display;
    rig.display = &display;
    rig.Make();
    // An address in the play list, where entries have to be files that exist.
    rig.playList.items = {"http://h/x/Some.Show.mp3"};
    rig.ctrl->PlayPlayListItem();
    rig.Run();
    EXPECT_TRUE(rig.engines.opened.empty());
    // The controller ends up as if stopped and does not step on to another entry.
    EXPECT_TRUE(rig.ctrl->StoppedByUser());
    // Only the last extension is removed, so the dot inside the name stays; the hint shows the
    // entry in full.
    EXPECT_EQ(display.title, "Some.Show");
    EXPECT_EQ(display.hint, "http://h/x/Some.Show.mp3");
}

TEST(VideoControllerDrop, AddressesPlayOrAskFirst)
{
    // Answers with what the row prescribes and records each question; an empty answer means that
    // the user cancelled.
    struct AnsweringDialog final : IOpenUrlDialog {
        std::vector<std::string> asked;
        std::optional<Choice> answer;
        std::optional<Choice> Ask(const std::string& address) override
        {
            asked.push_back(address);
            return answer;
        }
    };
    struct Case {
        const char* url;
        std::optional<IOpenUrlDialog::Choice> answer;
        bool asked;
        const char* opened;  // "" none
    };
    // The mms address is opened without a question. The web page is asked about first, and then
    // the address from the answer is opened, not the one that was dropped.
    const Case cases[] = {
        {"mms://h/live", std::nullopt, false, "mms://h/live"},
        {"http://h/page", std::nullopt, true, ""},  // cancelled
        {"http://h/page", IOpenUrlDialog::Choice{"http://h/other.mp3", '2'}, true,
         "http://h/other.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ControllerRig rig;
        AnsweringDialog dialog;
        dialog.answer = c.answer;
        // Built by hand, because the rig's Make passes its own dialog; the list ends there, as no
        // address here needs a page to be fetched.
        rig.ctrl = std::make_unique<TVideoController>(TVideoController::Services{
            rig.store, rig.engines, rig.dispatcher, rig.clock, rig.timer, rig.nullDisplay,
            rig.sounds, rig.playList, rig.playList, dialog});
        rig.engines.Script(c.opened, {Outcome::Silent});
        rig.ctrl->dropUrlFilesDrop({c.url, "Dropped", {}});
        rig.Run();
        EXPECT_EQ(dialog.asked.size(), c.asked ? 1u : 0u);
        if (*c.opened)
            EXPECT_EQ(rig.engines.opened, std::vector<std::string>{c.opened});
        else
            EXPECT_TRUE(rig.engines.opened.empty());
        // The controller refers to the local dialog, which would be destroyed before the rig, so
        // the controller is ended first.
        rig.ctrl.reset();
    }
}

TEST(VideoControllerSettings, UserUrlRoundTrip)
{
    struct Case {
        const char* stored;
        char kind;
        const char* address;
        const char* savedBack;
    };
    // The kind is the digit before the first comma, and the rest is the address, further commas
    // included. Text without such a prefix is taken whole, with kind 0. A kind without an address
    // is read but saved as empty text.
    const Case cases[] = {
        {"2,http://h/a", '2', "http://h/a", "2,http://h/a"},
        {"1,http://h/a?x=1,2", '1', "http://h/a?x=1,2", "1,http://h/a?x=1,2"},  // commas survive
        {"http://h/a,b", '0', "http://h/a,b", "0,http://h/a,b"},
        {"3,", '3', "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ControllerRig rig;
        rig.ctrl->SetUserUrl(c.stored);
        EXPECT_EQ(rig.ctrl->CurrentKind(), c.kind);
        EXPECT_EQ(rig.ctrl->Urls().empty() ? "" : rig.ctrl->Urls().front(), c.address);
        EXPECT_EQ(rig.ctrl->GetUserUrl(), c.savedBack);
    }
}

TEST(VideoControllerSettings, EveryCallIsSafeWithoutAnEngine)
{
    ControllerRig rig;
    // Above the range on purpose: the volume is limited to 100, both in the controller and in the
    // engine made later.
    rig.ctrl->SetVolume(150);
    rig.ctrl->SetBalance(-20);
    rig.ctrl->SetMute(true);
    rig.ctrl->Pause();
    rig.ctrl->SeekFraction(0.5);
    rig.ctrl->UpdatePositionBar();
    rig.ctrl->StopPlay();
    rig.ctrl->PlayPause();  // nothing chosen yet: nothing opens
    rig.ctrl->tmrCheckTimer();
    rig.Run();
    EXPECT_FALSE(rig.ctrl->IsPlaying());
    EXPECT_FALSE(rig.ctrl->HasDuration());
    EXPECT_EQ(rig.ctrl->Volume(), 100);

    // The stored settings reach the engine made later.
    rig.ctrl->PlayUrl("http://h/a.mp3", "", '0');
    // The engine exists as soon as PlayUrl returns, before the queue has run, and the settings
    // must have reached it by then.
    ASSERT_NE(rig.Engine(), nullptr);
    EXPECT_EQ(rig.Engine()->Volume, 100);
    EXPECT_EQ(rig.Engine()->Balance, -20);
    EXPECT_TRUE(rig.Engine()->Mute);
}

// The position slider: dragging shows the time only; letting go seeks; the bar follows a file
// that plays and rests at 0 otherwise.
TEST(VideoControllerSettings, SeekingAndThePositionBar)
{
    // The progress starts at -1, which is no valid position, so a value of 0 seen later was really
    // sent by the controller.
    struct PositionDisplay final : NullVideoDisplay {
        std::string elapsed;
        double progress = -1;
        void ShowElapsed(const std::string& text) override { elapsed = text; }
        void SetProgressPosition(double fraction) override { progress = fraction; }
    };
    ControllerRig rig;
    PositionDisplay display;
    rig.display = &display;
    rig.Make();
    rig.engines.Script("http://h/f.mp3", {Outcome::Play});
    rig.ctrl->PlayUrl("http://h/f.mp3", "F", '0');
    rig.Run();
    FakeEngine& engine = *rig.Engine();
    // Set by hand, as the fake has no media to measure. The odd length makes half of it 5000.5 ms,
    // which shows the rounding.
    engine.Duration = 10001;
    EXPECT_TRUE(rig.ctrl->HasDuration());

    rig.ctrl->Seeking = true;
    // 0.45 of 10001 ms is 4500.45 ms, shown as 5 seconds. While Seeking is set the engine must not
    // move.
    rig.ctrl->SeekFraction(0.45);  // 4.5 s, to the nearest second
    EXPECT_EQ(display.elapsed, "00:00:05");
    EXPECT_EQ(engine.Position, 0);
    rig.ctrl->Seeking = false;
    rig.ctrl->SeekFraction(0.5);  // 5000.5 ms
    EXPECT_EQ(engine.Position, 5001);
    rig.ctrl->UpdatePositionBar();
    // 5001 of 10001 is 0.50005, not exactly one half, which is why a small tolerance is needed.
    EXPECT_NEAR(display.progress, 0.5, 1e-4);

    // Position and duration are unchanged, so the bar goes back to 0 only because the file no
    // longer plays.
    rig.ctrl->Pause();
    rig.Run();
    rig.ctrl->UpdatePositionBar();
    EXPECT_EQ(display.progress, 0);
    engine.Duration = 0;  // a live stream
    EXPECT_FALSE(rig.ctrl->HasDuration());
}
