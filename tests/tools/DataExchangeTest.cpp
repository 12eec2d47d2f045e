// Export of a branch and of every user station, and import under a node with ids of this table.
#include <gtest/gtest.h>

#include "ToolsFixture.h"
#include "support/TempDir.h"
#include "tools/DataExchange.h"

using namespace sorvel;
using test::ReadBytes;
using test::WriteBytes;

namespace {

class DataExchange : public test::ToolsFixture {
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        WriteUserTable({{100001, "Alpha", "http://a/1||http://a/2"},
                        {100002, "Beta", "http://b/1"},
                        {100003, "Gamma", "http://g/1"}});
        WriteTree("3/-1/-101/Mine=mine.dat",
                  "3/-1/-101/Mine\r\n"
                  "\t0/-1/100001/Alpha\r\n"
                  "\t0/-1/501/A System Station\r\n"
                  "\t1/-1/-1/ Sub \r\n"
                  "\t\t0/-1/100002/Beta\r\n"
                  "\t\t0/-1/100003/Gamma\r\n"
                  "\t1/-1/-1/Empty\r\n");
        LoadTree();
        tree->EnsureGroupLoaded(Root("Mine"));
    }
    NodeHandle Child(NodeHandle parent, const std::string& caption)
    {
        const TTreeCore& t = tree->Items();
        for (int i = 0; i < t.ChildCount(parent); ++i)
            if (t.Caption(t.Child(parent, i)) == caption) return t.Child(parent, i);
        return NoNode;
    }

    TToolProgress progress;
};

std::string Line(int id, const char* name, const char* urls)
{
    return std::to_string(id) + "\t" + name + "\t\t\t\t\t\t0\t0\t\t\t\t\t\t" + urls;
}

}  // namespace

TEST_F(DataExchange, ExportsABranchAndImportsItBackWithNewIds)
{
    TDataExchange data(*tree, GetUserDataFileName(), progress);
    const std::string file = dir.File("out.txt");
    ASSERT_TRUE(data.ExportGroup(file, Root("Mine")));
    // The group's own caption is not in the file, a sub-group's is (trimmed, without TAB), and
    // the system station is left out.
    EXPECT_EQ(ReadBytes(file), Line(100001, "Alpha", "http://a/1||http://a/2") + "\r\nSub\r\n\t" +
                                   Line(100002, "Beta", "http://b/1") + "\r\n\t" +
                                   Line(100003, "Gamma", "http://g/1") + "\r\nEmpty\r\n");

    // Imported into a fresh table under an empty group: new records, the groups rebuilt.
    WriteBytes(GetUserDataFileName(), "");
    const NodeHandle empty = Child(Root("Mine"), "Empty");
    ASSERT_TRUE(data.ImportData(file, empty));
    const TTreeCore& t = tree->Items();
    EXPECT_EQ(Captions(empty), (std::vector<std::string>{"Alpha", "Sub", "Empty"}));
    const NodeHandle sub = Child(empty, "Sub");
    EXPECT_EQ(GetNodeID(t, sub), SubGroupId);
    EXPECT_EQ(Captions(sub), (std::vector<std::string>{"Beta", "Gamma"}));
    const int alphaId = GetNodeID(t, Child(empty, "Alpha"));
    EXPECT_GT(alphaId, UserStationIdBase);
    EXPECT_EQ(ReadUser(alphaId).VStreamURL, "http://a/1||http://a/2");
    EXPECT_EQ(ReadUser(GetNodeID(t, Child(sub, "Gamma"))).VRadioName, "Gamma");

    // The same file again finds every station and reuses every node.
    const std::string table = ReadBytes(GetUserDataFileName());
    const int nodes = t.Count();
    ASSERT_TRUE(data.ImportData(file, empty));
    EXPECT_EQ(t.Count(), nodes);
    EXPECT_EQ(ReadBytes(GetUserDataFileName()), table);
}

TEST_F(DataExchange, DuplicatesMatchWholeAddressesAndOddLinesAreSkipped)
{
    struct Case {
        const char* name;
        const char* url;
        int id;
    };
    const Case cases[] = {
        {"alpha", "", 100001},                 // the name, whatever its case
        {"Other", "HTTP://A/2", 100001},       // a whole entry of the stored list
        {"Other", "http://a/", 0},             // a part of an address is not the address
        {"Other", "", 0},                      // an empty address never matches
        {"", "http://b/1||http://x", 100002},  // one entry of several is enough
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindUserDuplicate(GetUserDataFileName(), c.name, c.url), c.id)
            << c.name << " / " << c.url;

    // Blanks count as depth like TABs; a line without TAB is a group; a line with the wrong
    // number of fields is skipped, never read into other fields.
    const std::string file = dir.File("in.txt");
    WriteBytes(file, "Group One\n" + std::string(" ") + Line(7, "Delta", "http://d/1").substr(2) +
                         "\n" + " too\tfew\tfields\n\n\t" + Line(100002, "Beta", "http://b/new") +
                         "\n");
    TDataExchange data(*tree, GetUserDataFileName(), progress);
    const NodeHandle empty = Child(Root("Mine"), "Empty");
    ASSERT_TRUE(data.ImportData(file, empty));
    EXPECT_EQ(data.SkippedLines(), 1);
    const NodeHandle group = Child(empty, "Group One");
    ASSERT_NE(group, NoNode);
    EXPECT_EQ(Captions(group), (std::vector<std::string>{"Delta", "Beta"}));
    // Beta was found by name: its record was replaced, the id kept.
    EXPECT_EQ(GetNodeID(tree->Items(), Child(group, "Beta")), 100002);
    EXPECT_EQ(ReadUser(100002).VStreamURL, "http://b/new");
}

TEST_F(DataExchange, ExportAllWritesEachUserStationOnceAndCancelStops)
{
    // A second node of Alpha elsewhere in the tree.
    TTreeCore& t = tree->Items();
    TTreeCore::Branch b;
    b.Add(-1, {"Alpha", 0, 0, -1}, 100001);
    t.Attach(Child(Root("Mine"), "Empty"), -1, std::move(b));
    TDataExchange data(*tree, GetUserDataFileName(), progress);
    const std::string file = dir.File("all.txt");
    ASSERT_TRUE(data.ExportAllData(file, Root("Mine")));
    EXPECT_EQ(ReadBytes(file), Line(100001, "Alpha", "http://a/1||http://a/2") + "\r\n" +
                                   Line(100002, "Beta", "http://b/1") + "\r\n" +
                                   Line(100003, "Gamma", "http://g/1") + "\r\n");
    EXPECT_FALSE(data.CanDeleteNode(Root("Mine")));

    progress.Step = [&](int position, int) {
        if (position == 3) progress.Cancel();
    };
    EXPECT_FALSE(data.ExportGroup(file, Root("Mine")));
    EXPECT_EQ(ReadBytes(file), Line(100001, "Alpha", "http://a/1||http://a/2") + "\r\n");
}
