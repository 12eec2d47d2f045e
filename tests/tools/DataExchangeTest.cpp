// Export of a branch and of every user station, and import under a node with ids of this table.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "ToolsFixture.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"
#include "stationdb/StationStore.h"
#include "stationdb/TextDB.h"
#include "support/KillChild.h"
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

// An exchange file in mixed encodings: each line is taken as UTF-8 when it is, else in the
// language's code page, and records and tree files get UTF-8 only, so that the next load reads
// every name as it was.
TEST_F(DataExchange, ImportedLinesReachTheTableAndTreeAsUtf8)
{
    const std::string file = dir.File("in.txt");
    WriteBytes(file, Line(7, "\xE7\x94\xB5\xE5\x8F\xB0 One", "http://u/1") + "\r\n" +
                         Line(8, "Caf\xE9 Two", "http://c/2") + "\r\n" + "Gr\xFCppe\r\n\t" +
                         Line(9, "Three", "http://t/3") + "\r\n");
    TDataExchange data(*tree, GetUserDataFileName(), progress);
    ASSERT_TRUE(data.ImportData(file, Child(Root("Mine"), "Empty")));
    tree->SaveTree();
    const std::string group = ReadBytes(GetDataPath() + "mine.dat");
    EXPECT_TRUE(IsValidUtf8(group));
    EXPECT_TRUE(IsValidUtf8(ReadBytes(GetUserDataFileName())));

    LoadTree();
    tree->EnsureGroupLoaded(Root("Mine"));
    const NodeHandle empty = Child(Root("Mine"), "Empty");
    EXPECT_EQ(Captions(empty), (std::vector<std::string>{"\xE7\x94\xB5\xE5\x8F\xB0 One",
                                                         "Caf\xC3\xA9 Two", "Gr\xC3\xBCppe"}));
    EXPECT_EQ(ReadUser(GetNodeID(tree->Items(), Child(empty, "Caf\xC3\xA9 Two"))).VRadioName,
              "Caf\xC3\xA9 Two");
}

// A process killed while importing: at the next load every record the import made is in the
// tree, in the group it was imported into or where the saved tree has it, and none twice.
TEST_F(DataExchange, AKilledImportLeavesNoRecordWithoutAGroup)
{
    const std::string table = ReadBytes(GetUserDataFileName());
    const std::string group = ReadBytes(GetDataPath() + "mine.dat");
    // A kill leaves what the process wrote to the files in the system's cache, synced or not.
    test::TempDir memory(test::TempDir::MemoryBacked());
    SetAppPathForTesting(memory.Path());
    const std::string file = memory.File("in.txt");
    std::string text;
    for (int i = 1; i <= 4; ++i)
        text += Line(i, ("New " + std::to_string(i)).c_str(),
                     ("http://n/" + std::to_string(i)).c_str()) +
                "\r\n";
    WriteBytes(file, text);
    const auto reset = [&] {
        std::filesystem::remove_all(GetDataPath());
        std::filesystem::create_directories(GetDataPath());
        WriteBytes(GetDataPath() + "treeuser.dat", "3/-1/-101/Mine=mine.dat\r\n");
        WriteBytes(GetDataPath() + "mine.dat", group);
        WriteBytes(GetUserDataFileName(), table);
    };
    TRadioTableStationStore store;
    const auto import = [&](test::ChildProgress* progress) {
        LoadTree();
        tree->SetStationStore(&store);
        tree->EnsureGroupLoaded(Root("Mine"));
        const NodeHandle target = Child(Root("Mine"), "Empty");
        TDataExchange data(*tree, GetUserDataFileName(), this->progress);
        if (progress) progress->started = 1;
        const bool imported = data.ImportData(file, target);
        if (progress) progress->done = 1;
        return imported;
    };
    // How long an import takes here, so that the kills fall inside one.
    reset();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(import(nullptr));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);

    std::mt19937 moments(11);
    int midImport = 0;
    // On a busy machine a kill comes late and more imports end before it: past the hundredth,
    // kills go on until enough of them fell inside one.
    for (int kill = 0; kill < 100 || (midImport <= 30 && kill < 1000); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        reset();
        const test::KillResult r =
            test::RunAndKill([&](test::ChildProgress& progress) { import(&progress); },
                             std::chrono::microseconds(moments() % (took.count() + 1)));
        ASSERT_GE(r.started, 1);
        if (r.done < r.started) ++midImport;

        LoadTree();
        tree->SetStationStore(&store);
        tree->LoadAllGroups();
        std::map<int, int> nodes;
        const TTreeCore& t = tree->Items();
        for (NodeHandle n = t.First(); n != NoNode; n = t.Next(n))
            if (tree->IsStation(n)) ++nodes[GetNodeID(t, n)];
        ReadTextLines(GetUserDataFileName(), [&](const std::string& line) {
            const int id = TTextTable::IDOfLine(line);
            EXPECT_EQ(nodes[id], 1) << "record " << id;
            return true;
        });
        EXPECT_FALSE(std::filesystem::exists(GetDataPath() + "import.jnl"));
    }
    EXPECT_GT(midImport, 30);
}
