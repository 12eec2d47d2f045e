// The station checker with real libmpv against loopback stations: good and bad stations sorted
// into their groups, statistics written, pause and continue, and a resumed run.
#include <gtest/gtest.h>

#include <QWidget>

#include "ToolsFixture.h"
#include "engines/EngineFactory.h"
#include "platform/IniFile.h"
#include "platform/QtDispatcher.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "tools/StationChecker.h"

using namespace sorvel;
using sorvel::test::HttpExchange;

namespace {

// Takes the place of the checker's window and records what it is told. Setters keep the last value
// sent, and output lines pile up in order. A test presses the checker's button methods and then
// polls these fields through WaitFor, since results arrive while that wait runs. The view is
// declared before its checker in these tests, so it is still alive when the checker is destroyed.
class RecordingView final : public ICheckerView {
public:
    void SetButtons(bool s, bool p, bool t) override { start = s, pause = p, stop = t; }
    void SetPauseCaption(const std::string& text) override { pauseCaption = text; }
    void SetInfo(const std::string& text) override { info = text; }
    void SetDots(int) override {}
    void SetStationName(const std::string&) override {}
    void AddOutput(const std::string& line) override { lines.push_back(line); }
    void ClearOutput() override { lines.clear(); }
    void SetTimer(bool on) override { timer = on; }
    void SetBusyCursor(bool) override {}
    // Set once and not cleared again, so a view serves one run. A second run on the same view
    // would end its wait at once.
    void Finished() override { finished = true; }

    bool start = false, pause = false, stop = false, timer = false, finished = false;
    std::string info, pauseCaption;
    std::vector<std::string> lines;
};

class StationChecker : public test::ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // Only this path gets a handler. /gone.mp3 has none, which makes it the address that
        // fails.
        server.SetHandler("/live.mp3", [](HttpExchange& ex) {
            test::LiveStation station;
            station.rate = 8000;
            station.burstSeconds = 8;
            test::ServeLiveStation(ex, station);
        });
        const std::string live = server.Url("/live.mp3");
        const std::string gone = server.Url("/gone.mp3");
        // One station for each outcome: no address at all, a playing one, a failing one, and three
        // addresses joined by "||" of which only the middle one plays. The last two stations sit
        // in a subgroup, to show that the walk goes below the first level.
        WriteUserTable({{100001, "Silent", ""},
                        {100002, "Good One", live},
                        {100003, "Bad One", gone},
                        {100004, "Second Works", gone + "||" + live + "||" + gone},
                        {100005, "Deep Good", live}});
        // The number of tabs gives the depth, so the last two stations belong to Sub.
        WriteTree("3/-1/-101/Test=test.dat",
                  "3/-1/-101/Test\r\n"
                  "\t0/-1/100001/Silent\r\n"
                  "\t0/-1/100002/Good One\r\n"
                  "\t0/-1/100003/Bad One\r\n"
                  "\t1/-1/-1/Sub\r\n"
                  "\t\t0/-1/100004/Second Works\r\n"
                  "\t\t0/-1/100005/Deep Good\r\n");
        LoadTree();
        tree->EnsureGroupLoaded(Root("Test"));
        WmpControlOptions options = test::NullOutputOptions();
        options.netSettings = [] { return MpvNetSettings{}; };
        engines = std::make_unique<TVideoEngineFactory>(host, dispatcher, options);
    }
    // Shows the group but does not start the run. Each checker made here shares the tree and the
    // user's ini file, and that is how a later checker finds the results and the stopping place of
    // an earlier one.
    std::unique_ptr<TStationChecker> MakeChecker(RecordingView& view)
    {
        auto c = std::make_unique<TStationChecker>(*tree, *editor, *engines, dispatcher, clock,
                                                   view, GetUserIniFileName());
        c->Show(Root("Test"));
        return c;
    }
    // rfind with position 0 can match at the start of the line and nowhere else, so this is a
    // prefix test.
    static bool HasLine(const RecordingView& v, const std::string& prefix)
    {
        for (const auto& l : v.lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    test::LoopbackHttpServer server;
    QtDispatcher dispatcher;
    SteadyClock clock;
    QWidget host;
    // Declared last and so destroyed first, while the host widget and dispatcher given to the
    // factory still exist.
    std::unique_ptr<IEngineFactory> engines;
};

}  // namespace

TEST_F(StationChecker, SortsStationsIntoGoodAndBadGroupsAndWritesUserStatistics)
{
    RecordingView view;
    auto checker = MakeChecker(view);
    checker->btnStartClick();
    // On a timeout the number of lines tells how many stations were judged before the run stuck.
    ASSERT_TRUE(test::WaitFor([&] { return view.finished; }, 60000)) << view.lines.size();

    const NodeHandle good = Root("Test-Good");
    const NodeHandle bad = Root("Test-Bad");
    ASSERT_NE(good, NoNode);
    ASSERT_NE(bad, NoNode);
    // Both result groups stand before the tested group, as new user roots.
    const TTreeCore& t = tree->Items();
    EXPECT_LT(t.Row(good), t.Row(Root("Test")));
    EXPECT_EQ(GetRootID(t, good), UserGroupId);
    EXPECT_EQ(Captions(good), (std::vector<std::string>{"Good One", "Sub"}));
    EXPECT_EQ(Captions(t.Child(good, 1)), (std::vector<std::string>{"Second Works", "Deep Good"}));
    EXPECT_EQ(Captions(bad), (std::vector<std::string>{"Silent", "Bad One", "Sub"}));
    // The subgroup is copied to the bad side too, although both of its stations went to the good
    // side.
    EXPECT_EQ(t.ChildCount(t.Child(bad, 2)), 0);

    // One line for each station, the one without an address included. Sub adds none.
    ASSERT_EQ(view.lines.size(), 5u);
    EXPECT_EQ(view.lines[0].substr(0, 14), "100001\tSilent\t");
    EXPECT_NE(view.lines[0].find("\t-Bad\t"), std::string::npos);
    // The last field is the address reached and the number of addresses. With no address it still
    // starts at 1, giving 1/0.
    EXPECT_EQ(view.lines[0].substr(view.lines[0].size() - 4), "\t1/0");
    // The first of three addresses failed and the second played, hence 2/3.
    EXPECT_EQ(view.lines[3].substr(view.lines[3].size() - 4), "\t2/3") << view.lines[3];
    EXPECT_EQ(view.info, "Done!");

    // What was measured reached the user table.
    const TStationRecord second = ReadUser(100004);
    // The address that played now leads the field, which began with the failing one. Just the
    // start is compared, so what follows it is left open.
    EXPECT_EQ(second.VStreamURL.rfind(server.Url("/live.mp3"), 0), 0u) << second.VStreamURL;
    EXPECT_EQ(second.VValidity, "4");
    EXPECT_EQ(ReadUser(100003).VValidity, "1");
    EXPECT_EQ(ReadUser(100002).VValidity, "4");
    // The result groups were written, and a complete run leaves no place to resume from.
    EXPECT_EQ(IniFile(GetUserIniFileName()).ReadString("frmTest", "sCurNode", "x"), "");
    // Reading the tree again makes the captions below come from the files, not from nodes left in
    // memory.
    LoadTree();
    ASSERT_NE(Root("Test-Good"), NoNode);
    tree->EnsureGroupLoaded(Root("Test-Good"));
    EXPECT_EQ(Captions(Root("Test-Good")), (std::vector<std::string>{"Good One", "Sub"}));
}

TEST_F(StationChecker, PauseAndContinueRetestTheInterruptedStation)
{
    RecordingView view;
    auto checker = MakeChecker(view);
    checker->btnStartClick();
    // "Silent" is judged at once; "Good One" is opening now.
    ASSERT_EQ(view.lines.size(), 1u);
    // One button does both jobs: this press pauses, and the next one continues.
    checker->btnPauseClick();
    EXPECT_TRUE(checker->Paused());
    EXPECT_EQ(view.info, "Paused");
    EXPECT_EQ(view.pauseCaption, "Continue");
    EXPECT_FALSE(view.timer);
    // Reports of the stopped attempt change nothing while paused.
    ASSERT_FALSE(test::WaitFor([&] { return view.lines.size() > 1; }, 1500));
    checker->btnPauseClick();
    EXPECT_EQ(view.info, "Testing");
    ASSERT_TRUE(test::WaitFor([&] { return view.finished; }, 60000));
    // Five lines and not six: the interrupted station is tested again but reported once.
    ASSERT_EQ(view.lines.size(), 5u);
    EXPECT_TRUE(HasLine(view, "100002\tGood One\t-Good"));
    // Testing the same group again reuses the result groups and copies nothing twice.
    RecordingView again;
    auto second = MakeChecker(again);
    second->btnStartClick();
    ASSERT_TRUE(test::WaitFor([&] { return again.finished; }, 60000));
    EXPECT_EQ(Captions(Root("Test-Good")), (std::vector<std::string>{"Good One", "Sub"}));
    // The three roots are the tested group and its two result groups. A fourth would mean that the
    // second run had made a new one.
    EXPECT_EQ(tree->Items().ChildCount(NoNode), 3);
}

TEST_F(StationChecker, ANewWindowResumesWhereTheLastStopped)
{
    {
        RecordingView view;
        auto checker = MakeChecker(view);
        checker->btnStartClick();
        // Two lines mean that "Silent" and "Good One" are judged, so the stop comes when "Bad One"
        // is next.
        ASSERT_TRUE(test::WaitFor([&] { return view.lines.size() >= 2; }, 30000));
        checker->btnStopClick();
        EXPECT_EQ(view.info, "Stopped");
        EXPECT_TRUE(view.start);
        EXPECT_FALSE(view.stop);
    }
    const IniFile ini(GetUserIniFileName());
    // Places are stored as caption paths joined by "->". This one lies in the tested group, the
    // next one in a result group.
    EXPECT_EQ(ini.ReadString("frmTest", "sPreNodeGood", ""), "Test->Good One");
    EXPECT_EQ(ini.ReadString("frmTest", "dNodeBad", ""), "Test-Bad->Silent");

    RecordingView view;
    auto checker = MakeChecker(view);
    checker->btnStartClick();
    ASSERT_TRUE(test::WaitFor([&] { return view.finished; }, 60000));
    // The stations judged before the stop are not tested again.
    EXPECT_FALSE(HasLine(view, "100001\t"));
    EXPECT_FALSE(HasLine(view, "100002\t"));
    EXPECT_TRUE(HasLine(view, "100003\tBad One\t-Bad"));
    // "Silent" was copied by the first checker and "Bad One" by the second, so the resumed run
    // went on filling the same group.
    EXPECT_EQ(Captions(Root("Test-Bad")), (std::vector<std::string>{"Silent", "Bad One", "Sub"}));
}

TEST(StationCheckerPaths, NodePathsRoundTripAndShortPathsResolveToNothing)
{
    TTreeCore t;
    const NodeHandle a = t.Insert(NoNode, -1, {"A", 0, 0, -1});
    const NodeHandle b = t.Insert(a, -1, {"B", 0, 0, -1});
    const NodeHandle c = t.Insert(b, -1, {"C", 0, 0, -1});
    // The path names both ends, the starting node included.
    EXPECT_EQ(NodePath(t, a, c), "A->B->C");
    EXPECT_EQ(ResolveNodePath(t, a, "A->B->C"), c);
    // A path needs at least one step below the starting node, so the start alone finds nothing.
    EXPECT_EQ(ResolveNodePath(t, a, "A"), NoNode);
    EXPECT_EQ(ResolveNodePath(t, a, "A->X"), NoNode);
    // The target lies above the starting node, so no downward path exists and the text is empty.
    EXPECT_EQ(NodePath(t, b, a), "");
    // A smaller number earns a higher mark. 29 and 30 stand on the two sides of one limit.
    EXPECT_EQ(SpeedMark(9), "4");
    EXPECT_EQ(SpeedMark(29), "3");
    EXPECT_EQ(SpeedMark(30), "2");
}
