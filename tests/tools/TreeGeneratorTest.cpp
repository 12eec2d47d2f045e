// The tree generator over temp station tables.
#include <gtest/gtest.h>

#include "ToolsFixture.h"
#include "support/TempDir.h"
#include "support/stationdb/StationTableBuilder.h"
#include "tools/TreeGenerator.h"

using namespace sorvel;

namespace {

// Each test starts with five user stations, one system station and a tree whose one user root is
// "Mine", all on disk before the tree is loaded. The generator then adds its group to that live
// tree.
class TreeGenerator : public test::ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // Row order matters, since the tests expect stations in file order. The rows cover a
        // shared genre and country (100001 and 100005), no country, a double genre and no name.
        WriteUserTable({{100001, "Jazz FR", "u", "Jazz", "France"},
                        {100002, "Jazz Nowhere", "u", "Jazz", ""},
                        {100003, "Two Genres", "u", "Jazz||Pop", "Italy"},
                        {100004, "", "u", "Pop", "Italy"},
                        {100005, "Jazz FR 2", "u", "Jazz", "France"}});
        ASSERT_TRUE(WriteStationTable(GetSysDataFileName(),
                                      {"7\tSys Pop\tPop\tItaly\t\t\t\t0\t0\t\t\t\t\t\thttp://s"},
                                      true));
        WriteTree("3/-1/-101/Mine=mine.dat", "3/-1/-101/Mine\r\n\t0/-1/100001/Jazz FR\r\n");
        LoadTree();
    }
    TTreeGenerator::TRequest Request(std::array<int, 5> levels, int tables)
    {
        return {"New Group", levels, tables, GetSysDataFileName(), GetUserDataFileName()};
    }

    // Every generator of a test takes this same object, so a cancel stays in force for the next
    // run until Reset.
    TToolProgress progress;
};

}  // namespace

TEST_F(TreeGenerator, GroupsByGenreThenCountryWithUnknown)
{
    tree->Items().SetSelected(Root("Mine"));
    TTreeGenerator gen(*tree, progress);
    ASSERT_TRUE(gen.Run(Request({tlGenre, tlCountry, tlNone, tlNone, tlNone}, ttAll)));
    const NodeHandle g = gen.GroupNode();
    const TTreeCore& t = tree->Items();
    // A new user root before the selected one, selected itself.
    EXPECT_EQ(t.Row(g), 0);
    EXPECT_EQ(GetRootID(t, g), UserGroupId);
    EXPECT_EQ(t.Selected(), g);
    EXPECT_TRUE(tree->TreeChanged());
    // Groups stand in the order their first station is met: Sys Pop, from the system table, puts
    // Pop ahead of Jazz. A double genre is one group under its whole text, not a station in two
    // groups.
    EXPECT_EQ(Captions(g), (std::vector<std::string>{"Pop", "Jazz", "Jazz||Pop"}));
    const NodeHandle jazz = t.Child(g, 1);
    EXPECT_EQ(Captions(jazz), (std::vector<std::string>{"France", "Unknown"}));
    EXPECT_EQ(Captions(t.Child(jazz, 0)), (std::vector<std::string>{"Jazz FR", "Jazz FR 2"}));
    EXPECT_EQ(Captions(t.Child(jazz, 1)), (std::vector<std::string>{"Jazz Nowhere"}));
    EXPECT_EQ(GetNodeID(t, t.Child(t.Child(g, 0), 0)), SubGroupId);
    // The nameless 100004 is also Pop and Italy, yet grouping leaves it out.
    EXPECT_EQ(Captions(t.Child(t.Child(g, 0), 0)), (std::vector<std::string>{"Sys Pop"}));
    EXPECT_FALSE(gen.CanDeleteNode(g));
    EXPECT_TRUE(gen.CanDeleteNode(Root("Mine")));
}

TEST_F(TreeGenerator, WithoutLevelsEveryUserStationInFileOrderAndASkippedFirstLevel)
{
    tree->Items().SetSelected(NoNode);
    TTreeGenerator gen(*tree, progress);
    ASSERT_TRUE(gen.Run(Request({}, ttUser)));
    EXPECT_EQ(Captions(gen.GroupNode()),
              (std::vector<std::string>{"Jazz FR", "Jazz Nowhere", "Two Genres", "", "Jazz FR 2"}));
    // Without levels the nameless station keeps its place at index 3, so 100005 is at 4.
    EXPECT_EQ(GetNodeID(tree->Items(), tree->Items().Child(gen.GroupNode(), 4)), 100005);

    TTreeGenerator second(*tree, progress);
    // An unused first level is passed over, so the genres stand directly under the group. Pop is
    // absent because its one user station has no name.
    ASSERT_TRUE(second.Run(Request({tlNone, tlGenre, tlNone, tlNone, tlNone}, ttUser)));
    EXPECT_EQ(Captions(second.GroupNode()), (std::vector<std::string>{"Jazz", "Jazz||Pop"}));
}

TEST_F(TreeGenerator, CancelKeepsWhatWasAddedAndABadIdEndsTheRun)
{
    progress.Step = [&](int position, int) {
        // Cancelling makes Run return false but takes nothing back: the two stations added by then
        // stay.
        if (position == 2) progress.Cancel();
    };
    TTreeGenerator gen(*tree, progress);
    EXPECT_FALSE(gen.Run(Request({}, ttUser)));
    EXPECT_EQ(Captions(gen.GroupNode()), (std::vector<std::string>{"Jazz FR", "Jazz Nowhere"}));

    progress.Reset();
    progress.Step = nullptr;
    // The second row's id is not a number. Run throws there, after the first row has already
    // become a node.
    test::WriteBytes(GetUserDataFileName(), "100001\tOne\r\nx12\tBad\r\n");
    TTreeGenerator bad(*tree, progress);
    EXPECT_THROW(bad.Run(Request({}, ttUser)), std::exception);
    EXPECT_EQ(Captions(bad.GroupNode()), (std::vector<std::string>{"One"}));
}
