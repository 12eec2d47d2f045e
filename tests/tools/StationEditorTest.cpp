// The record editor's logic on a temp user table with a tree beside it, and its Check with real
// libmpv against loopback stations.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

#include "ToolsFixture.h"
#include "platform/PascalStr.h"
#include "platform/QtDispatcher.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "tools/StationEditor.h"

using namespace sorvel;
using sorvel::test::HttpExchange;

namespace {

// Plays the editor's form without widgets. Fields and ShowFields work on one struct, so a test
// types by writing to it and reads back what the logic showed. The logic carries those fields to
// the user table and the tree, and each test then looks at all the places a change should reach.
// Editing and checking flags are kept as last set.
class FakeView final : public IEditorView {
public:
    TEditorFields Fields() const override { return fields; }
    void ShowFields(const TEditorFields& f) override { fields = f; }
    void SetRecordNo(const std::string& text) override { recordNo = text; }
    void SetEditable(bool e) override { editable = e; }
    void SetChecking(bool c) override { checking = c; }
    // Touches the two measured values and leaves the rest of the typed fields as they were.
    void SetCheckResult(int validity, const std::string& speed) override
    {
        fields.Validity = validity;
        fields.Speed = speed;
    }
    // The index that comes with the addresses is dropped, because the tests compare their order
    // alone.
    void SetUrls(const std::vector<std::string>& urls, int) override { fields.Urls = urls; }
    void SetModified(bool) override {}

    TEditorFields fields;
    std::string recordNo;
    bool editable = false, checking = false;
};

// Says yes to each question and keeps its text, so no modal box can block a test. Notices go into
// the same list, so an empty list means that neither kind was shown.
class Answers final : public IMessageBoxes {
public:
    explicit Answers(std::vector<std::string>& asked) : asked_(asked) {}
    bool AskYesNo(const std::string& text, QWidget*) override
    {
        asked_.push_back(text);
        return true;
    }
    void ShowInfo(const std::string& text, QWidget*) override { asked_.push_back(text); }

private:
    std::vector<std::string>& asked_;
};

class StationEditor : public test::ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // From here on questions go to Answers. The boxes it replaced are kept so that TearDown
        // can put them back.
        previous = SetMessageBoxes(std::make_unique<Answers>(asked));
        server.SetHandler("/live.mp3", [](HttpExchange& ex) {
            test::LiveStation station;
            station.rate = 8000;
            station.burstSeconds = 8;
            test::ServeLiveStation(ex, station);
        });
        // These addresses are stored and compared but not played. The Check test types loopback
        // ones over them first.
        WriteUserTable({{100001, "First", "http://one/a"}, {100002, "Second", "http://two/a"}});
        WriteTree("3/-1/-101/Mine=mine.dat",
                  "3/-1/-101/Mine\r\n\t0/-1/100001/First\r\n\t0/-1/100002/Second\r\n");
        LoadTree();
        tree->EnsureGroupLoaded(Root("Mine"));
        engines = std::make_unique<TVideoEngineFactory>(host, dispatcher, Options());
        logic = std::make_unique<TStationEditor>(*editor, *engines, dispatcher, clock, view);
    }
    void TearDown() override
    {
        logic.reset();
        SetMessageBoxes(std::move(previous));
        ToolsFixture::TearDown();
    }
    static WmpControlOptions Options()
    {
        WmpControlOptions options = test::NullOutputOptions();
        options.netSettings = [] { return MpvNetSettings{}; };
        return options;
    }

    std::vector<std::string> asked;
    std::unique_ptr<IMessageBoxes> previous;
    test::LoopbackHttpServer server;
    QtDispatcher dispatcher;
    SteadyClock clock;
    QWidget host;
    std::unique_ptr<IEngineFactory> engines;
    FakeView view;
    std::unique_ptr<TStationEditor> logic;
};

}  // namespace

// The steps build on one another: the table and tree left by one are the starting point of the
// next.
TEST_F(StationEditor, AddsChangesAndDeletesUserStationsAndTheTreeFollows)
{
    // The selected group receives the new station, which is why "Third" turns up under "Mine"
    // below.
    tree->Items().SetSelected(Root("Mine"));
    logic->NewStation(0);
    EXPECT_TRUE(view.editable);
    view.fields.Name = "Third";
    view.fields.Genre = "Jazz";
    view.fields.Format = 2;
    view.fields.Urls = {"http://three/a", "http://three/b"};
    ASSERT_TRUE(logic->btnAppendClick());
    // No station had this name yet, so nothing was asked.
    EXPECT_TRUE(asked.empty());
    // The new id follows the highest one in the table, 100002.
    EXPECT_EQ(view.fields.ID, "100003");
    // The station's place and the number of stations: third of three.
    EXPECT_EQ(view.recordNo, "3/3");
    const TStationRecord third = ReadUser(100003);
    // The separate addresses are joined by "||" in the order typed.
    EXPECT_EQ(third.VStreamURL, "http://three/a||http://three/b");
    EXPECT_EQ(third.VFormat, "2");
    EXPECT_EQ(Captions(Root("Mine")), (std::vector<std::string>{"First", "Second", "Third"}));

    // A second station of the same name asks first, naming the one found.
    tree->Items().SetSelected(Root("Mine"));
    // Only the address is changed. The name is still "Third" from the first append, and that is
    // what brings up the question.
    view.fields.Urls = {"http://other"};
    ASSERT_TRUE(logic->btnAppendClick());
    ASSERT_EQ(asked.size(), 1u);
    // The name was typed as "Third" but is quoted in lower case.
    EXPECT_NE(asked[0].find("ID=100003\r\n[third]"), std::string::npos) << asked[0];

    // Renaming reaches every node of the station.
    logic->EditUserStation(100001);
    EXPECT_EQ(view.fields.Name, "First");
    view.fields.Name = "Renamed";
    ASSERT_TRUE(logic->btnModifyClick());
    EXPECT_EQ(ReadUser(100001).VRadioName, "Renamed");
    EXPECT_EQ(Captions(Root("Mine")).front(), "Renamed");

    logic->EditUserStation(100002);
    ASSERT_TRUE(logic->btnDeleteClick());
    // A deleted id reads back as a record without a name.
    EXPECT_EQ(ReadUser(100002).VRadioName, "");
    // "Third" stands twice because the question about the repeated name was answered with yes.
    EXPECT_EQ(Captions(Root("Mine")), (std::vector<std::string>{"Renamed", "Third", "Third"}));
}

// The first station of a user who has none yet: the table is made, and the counter says so.
TEST_F(StationEditor, TheFirstStationAppendedMakesTheTable)
{
    // Data and index files go together, so no index is left describing a table that is gone.
    // Removing a file that does not exist is no error in this call.
    for (const char* ext : {".dat", ".idp", ".idi"})
        std::filesystem::remove(ChangeFileExt(GetUserDataFileName(), ext));
    tree->Items().SetSelected(Root("Mine"));
    logic->NewStation(0);
    view.fields.Name = "First of mine";
    view.fields.Urls = {"http://mine/a"};
    ASSERT_TRUE(logic->btnAppendClick());
    EXPECT_EQ(view.recordNo, "1/1");
    // The id is taken from the view, since the test does not fix which number a new table begins
    // with.
    EXPECT_EQ(ReadUser(std::stoi(view.fields.ID)).VRadioName, "First of mine");
}

TEST_F(StationEditor, ReadOnlySystemStationsAndFormatsWithoutAnItem)
{
    TStationRecord r;
    r.VFormat = "5";
    r.VValidity = "9";
    r.VStreamURL = "http://x";
    EXPECT_EQ(FieldsOfRecord(r, true).Format, 0);  // a web kind shows as Auto
    // A value above the scale is brought down: 9 shows as 4.
    EXPECT_EQ(FieldsOfRecord(r, true).Validity, 4);
    // With false the addresses are held back, although the record has one.
    EXPECT_TRUE(FieldsOfRecord(r, false).Urls.empty());
    // Storing writes what the fields show and not what the record held, so "5", shown as 0,
    // becomes "0".
    StoreFields(FieldsOfRecord(r, true), r);
    EXPECT_EQ(r.VFormat, "0");

    // Find with no further match keeps the text in its field.
    logic->EditUserStation(100002);
    // The search goes on from the current record and does not wrap around. "First" stands before
    // 100002, so it is not found.
    EXPECT_FALSE(logic->FindName("First"));
    EXPECT_EQ(view.fields.Name, "First");
    // The empty id shows that the fields no longer stand for a stored station.
    EXPECT_EQ(view.fields.ID, "");
    logic->EditUserStation(100001);
    // Part of a name is enough and case is ignored: "seco" finds "Second".
    EXPECT_TRUE(logic->FindName("seco"));
    EXPECT_EQ(view.fields.ID, "100002");

    // Tabs give the level: none for a country, one for a state, two for a city. A line belongs to
    // the nearest line above it with one tab less, so Colmar is under Alsace, and Bretagne is
    // again under France.
    const TCountryList countries({"France", "\tAlsace", "\t\tStrasbourg", "\t\tColmar",
                                  "\tBretagne", "Italy", "Spain", "\tCatalonia"});
    EXPECT_EQ(countries.Countries(), (std::vector<std::string>{"France", "Italy", "Spain"}));
    EXPECT_EQ(countries.States("France"), (std::vector<std::string>{"Alsace", "Bretagne"}));
    EXPECT_TRUE(countries.States("Italy").empty());
    EXPECT_EQ(countries.Cities("France", "Alsace"),
              (std::vector<std::string>{"Strasbourg", "Colmar"}));
}

TEST_F(StationEditor, CheckMovesTheAddressThatPlaysToTheFront)
{
    logic->EditUserStation(100001);
    const std::string live = server.Url("/live.mp3");
    // The failing address comes first, so the check has to move on to the second before anything
    // plays.
    view.fields.Urls = {server.Url("/gone.mp3"), live};
    // The click just starts the check. It returns with checking still on and editing locked, and
    // the result arrives while WaitFor runs.
    logic->btnVerifyClick();
    EXPECT_TRUE(view.checking);
    EXPECT_FALSE(view.editable);
    ASSERT_TRUE(test::WaitFor([&] { return !view.checking; }, 30000));
    // The failing address is moved back, not dropped.
    EXPECT_EQ(view.fields.Urls, (std::vector<std::string>{live, server.Url("/gone.mp3")}));
    EXPECT_EQ(view.fields.Validity, 4);
    EXPECT_TRUE(view.editable);
    // Nothing reached the table: the user decides with Modify.
    EXPECT_EQ(ReadUser(100001).VStreamURL, "http://one/a");
}
