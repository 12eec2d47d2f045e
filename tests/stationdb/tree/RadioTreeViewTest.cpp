/*
 * Checks how slash-separated text lines become tree nodes and go back to text. LoadRoots builds
 * the top level from a root list, LoadChildren or LoadChildrenFromFile fills one root from its
 * group's lines, and the SaveSubtree and SaveRoots calls write the same form again, so several
 * tests load, save and compare. A group line reads image/state/id/caption, with its depth given by
 * leading blanks or TABs; a root line adds "=file" after the caption. Roots must be loaded before
 * their children, because a group is loaded into an existing node. The later tests cover the
 * underlying node store and the file writer directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Exception.h"
#include "stationdb/RadioTreeViewU.h"
#include "stationdb/TreeFiles.h"
#include "support/TempDir.h"

using namespace sorvel;
using sorvel::test::TempDir;
namespace fs = std::filesystem;

namespace {

// "caption(id)" per node, indented by two blanks per level, one line each.
std::string Dump(const TTreeCore& t, NodeHandle top)
{
    std::string out;
    // The visit starts with top itself at depth 0. It is left out, so a dump shows just what lies
    // below it and direct children start at column 0.
    t.VisitBranch(top, [&](NodeHandle n, int depth) {
        if (depth == 0) return;
        out += std::string(2 * (depth - 1), ' ') + t.Caption(n) + "(" +
               std::to_string(GetNodeID(t, n)) + ")\n";
    });
    return out;
}

// Counts notifications, not rows: a load that reports 500 rows in one call adds 1 to inserts.
class CountingObserver : public ITreeObserver {
public:
    int inserts = 0, removes = 0;
    void RowsInserted(NodeHandle, int, int) override { ++inserts; }
    void RowsRemoved(NodeHandle, int, int) override { ++removes; }
};

}  // namespace

TEST(RadioTreeView, ReadsGroupLinesByIndentation)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* tree;
    };
    // The first line of each case is the group's own and takes no part in the dump. A line may go
    // at most one level deeper than the last accepted node, but may climb any number of levels: in
    // the first case d follows c at depth 3 and still lands beside a. A skipped line does not
    // count as a level, so the line after it is measured against the node before it.
    const Case cases[] = {
        {"climbs to the right ancestor",
         {"0/-1/-20/G", "\t0/-1/1/a", "\t\t1/-1/-1/b", "\t\t\t0/-1/2/c", "\t0/-1/3/d"},
         "a(1)\n  b(-1)\n    c(2)\nd(3)\n"},
        {"a jump of two levels is skipped",
         {"0/-1/-20/G", "\t\t0/-1/1/lost", "\t0/-1/2/a", "\t\t0/-1/3/b"},
         "a(2)\n  b(3)\n"},
        {"a jump from the first level to the third is skipped",
         {"0/-1/-20/G", "\t0/-1/1/a", "\t\t\t0/-1/2/lost", "\t\t0/-1/3/b", "\t0/-1/4/c"},
         "a(1)\n  b(3)\nc(4)\n"},
        {"blank and unindented lines stay inside the group",
         {"0/-1/-20/G", "\t0/-1/1/a", "", "0/-1/9/outside", "\t0/-1/2/b", "  \t", "\t\t0/-1/3/c"},
         "a(1)\nb(2)\n  c(3)\n"},
        {"blanks indent like TABs",
         {"0/-1/-20/G", " 0/-1/1/a", "  0/-1/2/b", " \t0/-1/3/c"},
         "a(1)\n  b(2)\n  c(3)\n"},
        {"malformed numbers read as -1, a caption keeps its slashes",
         {"0/-1/-20/G", "\tx//12a/AC/DC / Live", "\t3/4"},
         "AC/DC / Live(-1)\n(-1)\n"},
    };
    for (const auto& c : cases) {
        TRadioTreeView v;
        v.LoadRoots({"2/-1/-20/Group=g.dat"});
        const NodeHandle root = v.Items().First();
        v.LoadChildren(c.lines, root);
        EXPECT_EQ(Dump(v.Items(), root), c.tree) << c.name;
        // The group's own line says "G", yet the root keeps the caption from the root list.
        EXPECT_EQ(v.Items().Caption(root), "Group") << c.name;
    }
}

TEST(RadioTreeView, FirstLineDescribesTheNodeItself)
{
    TRadioTreeView v;
    v.LoadRoots({"2/-1/-20/Group=g.dat"});
    const NodeHandle root = v.Items().First();
    const NodeHandle sub = v.Items().Insert(root, -1, {"Sub", 1, 1, -1});
    SetNodeID(v.Items(), sub, -1);
    // The two TABs on the first line are ignored because that line describes sub itself. Its
    // image, state and id are taken over, its caption is not. The next line, with one TAB, is
    // therefore a direct child of sub.
    v.LoadChildren({"\t\t5/3/-7/Ignored caption", "\t0/-1/8/s"}, sub);
    EXPECT_EQ(v.Items().Caption(sub), "Sub");
    EXPECT_EQ(GetNodeID(v.Items(), sub), -7);
    EXPECT_EQ(v.Items().Fields(sub).ImageIndex, 5);
    EXPECT_EQ(v.Items().Fields(sub).StateIndex, 3);
    EXPECT_EQ(Dump(v.Items(), sub), "s(8)\n");
    // A root keeps its root data; a blank line before the group's own is no description.
    v.LoadChildren({"", "\t", "4/-1/-99/x"}, root);
    EXPECT_EQ(GetRootID(v.Items(), root), -20);
    // The image does come from the line, unlike the root's id, which stays -20 although the line
    // says -99.
    EXPECT_EQ(v.Items().Fields(root).ImageIndex, 4);
}

TEST(RadioTreeView, ReadsRootLines)
{
    TRadioTreeView v;
    v.LoadRoots({"3/1/-99/Favourites=fav.dat", "", "x/y/z/A/B=C=sub/g.dat", "4/-1/-101/no equals",
                 "1/-1/-11", " "});  // blank lines name no root
    TTreeCore& t = v.Items();
    ASSERT_EQ(t.ChildCount(NoNode), 4);
    struct Row {
        const char* caption;
        int image, state, id;
        const char* file;
    };
    // The text after the third slash is split at its first "=", so "A/B=C=sub/g.dat" gives caption
    // "A/B" and file "C=sub/g.dat". Without an "=" the whole text is the file name and the caption
    // is empty; without a third slash both are empty.
    const Row rows[] = {{"Favourites", 3, 1, -99, "fav.dat"},
                        {"A/B", -1, -1, -1, "C=sub/g.dat"},
                        {"", 4, -1, -101, "no equals"},
                        {"", 1, -1, -11, ""}};
    for (int i = 0; i < 4; ++i) {
        const NodeHandle r = t.Child(NoNode, i);
        std::string file;
        EXPECT_EQ(t.Caption(r), rows[i].caption) << i;
        EXPECT_EQ(t.Fields(r).ImageIndex, rows[i].image) << i;
        EXPECT_EQ(t.Fields(r).SelectedIndex, rows[i].image) << i;
        EXPECT_EQ(t.Fields(r).StateIndex, rows[i].state) << i;
        EXPECT_EQ(GetRootInfo(t, r, file), rows[i].id) << i;
        EXPECT_EQ(file, rows[i].file) << i;
        // The flag is set although no child exists yet, so a root counts as having children before
        // its group file is read.
        EXPECT_TRUE(t.HasChildrenFlag(r)) << i;
        EXPECT_EQ(t.ChildCount(r), 0) << i;
        EXPECT_EQ(GetNodeID(t, r), -1) << i;  // a root carries no node id
    }
    // Loading again replaces the tree; old handles are gone for good.
    const NodeHandle old = t.First();
    v.LoadRoots({"0/-1/-20/New=n.dat"});
    EXPECT_FALSE(t.Exists(old));
    // The new root sits in the same place as the old one but has a different handle, so a handle
    // kept across a reload cannot hit the wrong node.
    EXPECT_NE(t.First(), old);
    EXPECT_EQ(t.Count(), 1);
}

TEST(RadioTreeView, SavesAndReloadsAGroupAndTheRootList)
{
    TempDir dir;
    TRadioTreeView v;
    v.LoadRoots({"2/-1/-101/Mine=tree_user1.dat"});
    TTreeCore& t = v.Items();
    const NodeHandle root = t.First();
    v.LoadChildren(
        {"2/-1/-101/Mine", "\t0/3/17/AC/DC", "\t1/-1/-1/Sub", "\t\t0/-1/18/Deep", "\t0/2/19/Last"},
        root);
    // TAB, CR and LF would break the line format, so each is saved as one blank: CR LF leaves two
    // blanks in "Tab here  and=eq". The "=" may stay, since group lines are not split at it.
    t.SetCaption(t.Child(root, 0), "Tab\there\r\nand=eq");
    // In the root list an "=" in the caption would be taken for the start of the file name, so
    // SaveRoots writes "-" in its place. The group file keeps the "=".
    t.SetCaption(root, "Root = caption");

    v.SaveSubtreeToFile(dir.File("tree_user1.dat"), root);
    std::vector<std::string> roots;
    v.SaveRoots(roots);
    EXPECT_EQ(roots, std::vector<std::string>{"2/-1/-101/Root - caption=tree_user1.dat"});

    TRadioTreeView back;
    back.LoadRoots(roots);
    const NodeHandle r2 = back.Items().First();
    // A caption that differs from the file's first line shows that loading does not overwrite it.
    back.Items().SetCaption(r2, "Kept");
    back.LoadChildrenFromFile(dir.File("tree_user1.dat"), r2, "CP1252");
    EXPECT_EQ(back.Items().Caption(r2), "Kept");
    std::vector<std::string> a, b;
    v.SaveSubtree(a, root);
    back.SaveSubtree(b, r2);
    a[0] = b[0] = "";  // the root captions differ on purpose
    EXPECT_EQ(a, b);
    EXPECT_EQ(b[1], "\t0/3/17/Tab here  and=eq");
    EXPECT_EQ(b[3], "\t\t0/-1/18/Deep");

    // A sub-group saves as its own group: its line without TAB, its branch below it.
    std::vector<std::string> sub;
    // Depth is counted from the saved node, so Deep moves from two TABs to one.
    v.SaveSubtree(sub, t.Child(root, 1));
    EXPECT_EQ(sub, (std::vector<std::string>{"1/-1/-1/Sub", "\t0/-1/18/Deep"}));

    std::ifstream raw(dir.File("tree_user1.dat"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    EXPECT_NE(bytes.find("2/-1/-101/Root = caption\r\n\t0/3/17/"),
              std::string::npos);  // CR LF line ends
}

TEST(RadioTreeView, AGroupAppearsInOneStepOrNotAtAll)
{
    TempDir dir;
    TRadioTreeView v;
    v.LoadRoots({"0/-1/-20/G=g.dat"});
    const NodeHandle root = v.Items().First();
    CountingObserver obs;
    v.Items().AddObserver(&obs);

    EXPECT_THROW(v.LoadChildrenFromFile(dir.File("missing.dat"), root, "CP1252"), EFileError);
    // A regular file whose read fails (EIO) even for root.
    fs::create_symlink("/proc/self/mem", dir.File("unreadable.dat"));
    EXPECT_THROW(v.LoadChildrenFromFile(dir.File("unreadable.dat"), root, "CP1252"), EReadError);
    EXPECT_EQ(v.Items().ChildCount(root), 0);
    // A failed read must leave observers without any notification, not with an insert that is
    // later undone.
    EXPECT_EQ(obs.inserts, 0);

    std::vector<std::string> lines{"0/-1/-20/G"};
    for (int i = 0; i < 500; ++i) lines.push_back("\t0/-1/" + std::to_string(i) + "/s");
    v.LoadChildren(lines, root);
    EXPECT_EQ(v.Items().ChildCount(root), 500);
    // All 500 children arrive under one notification, so an observer does not react row by row.
    EXPECT_EQ(obs.inserts, 1);
    // obs is destroyed before v, so it is taken off the list first; otherwise the tree would hold
    // a pointer to a dead object.
    v.Items().RemoveObserver(&obs);
}

TEST(RadioTreeView, ReadsLegacyEncodedGroupFiles)
{
    TempDir dir;
    {
        std::ofstream f(dir.File("g.dat"), std::ios::binary);
        f << "0/-1/-20/G\r\n\t0/-1/5/Caf\xE9\r\n";  // CP1252, not UTF-8
    }
    TRadioTreeView v;
    v.LoadRoots({"0/-1/-20/G=g.dat"});
    v.LoadChildrenFromFile(dir.File("g.dat"), v.Items().First(), "CP1252");
    // The single byte E9 is not valid UTF-8 here, so it is read in the given code page and held as
    // the two UTF-8 bytes C3 A9.
    EXPECT_EQ(v.Items().Caption(v.Items().Next(v.Items().First())), "Caf\xC3\xA9");
}

TEST(RadioTreeView, VertScrollReportsTheLastUsefulPosition)
{
    TRadioTreeView v;
    std::vector<int> got;
    v.OnVertScroll = [&](int mn, int mx, int pos) { got = {mn, mx, pos}; };
    v.VertScrolled(0, 100, 0, 200, 18);
    EXPECT_EQ(got, (std::vector<int>{0, 0, 0}));  // empty tree
    v.LoadRoots({"0/-1/-20/G=g.dat"});
    v.VertScrolled(0, 100, 7, 200, 20);
    // A height of 200 with rows of 20 shows 10 rows, so the last position that still fills the
    // view is 100 - 10 + 1 = 91.
    EXPECT_EQ(got, (std::vector<int>{0, 91, 7}));
    // A row height of 0 must give a maximum of 0 instead of a division by zero.
    v.VertScrolled(0, 100, 7, 200, 0);
    EXPECT_EQ(got[1], 0);
}

TEST(TreeCore, WalksInTreeOrderAndForgetsDeletedNodes)
{
    TTreeCore t;
    const NodeHandle a = t.Insert(NoNode, -1, {"a"});
    const NodeHandle b = t.Insert(NoNode, -1, {"b"});
    const NodeHandle a1 = t.Insert(a, -1, {"a1"});
    // Index 0 puts a0 in front of a1, while -1 appends. Creation order thus differs from tree
    // order, which is what the walk below has to follow.
    const NodeHandle a0 = t.Insert(a, 0, {"a0"});
    const NodeHandle a11 = t.Insert(a1, -1, {"a11"});
    const std::vector<NodeHandle> order{a, a0, a1, a11, b};
    for (int i = 0; i < 5; ++i) {
        // NodeAt and AbsoluteIndex must be inverses, and Next and Prev must step through the same
        // sequence, parents before their children.
        EXPECT_EQ(t.NodeAt(i), order[i]);
        EXPECT_EQ(t.AbsoluteIndex(order[i]), i);
        if (i < 4) {
            EXPECT_EQ(t.Next(order[i]), order[i + 1]);
        }
        if (i > 0) {
            EXPECT_EQ(t.Prev(order[i]), order[i - 1]);
        }
    }
    EXPECT_EQ(t.Last(), b);
    EXPECT_EQ(t.Level(a11), 2);
    EXPECT_EQ(t.RootOf(a11), a);
    EXPECT_TRUE(t.InBranch(a11, a1));
    EXPECT_FALSE(t.InBranch(a0, a1));

    t.SetSelected(a11);
    t.Delete(a1);
    EXPECT_FALSE(t.Exists(a1));
    EXPECT_FALSE(t.Exists(a11));
    // The selected node went with its ancestor a1, so the selection is cleared and does not keep a
    // dead handle.
    EXPECT_EQ(t.Selected(), NoNode);
    // Row is not the absolute index: a, a0 and b remain, which makes b third in tree order, yet
    // its row is 1.
    EXPECT_EQ(t.Row(b), 1);
    EXPECT_EQ(t.Count(), 3);
    const NodeHandle c = t.Insert(NoNode, -1, {"c"});
    EXPECT_NE(c, a1);  // a handle never names another node
    EXPECT_THROW(t.Caption(a1), std::out_of_range);
}

TEST(RadioTreeView, ShippedTreesLoadAndSaveBackUnchanged)
{
    TempDir out;
    const auto bytes = [](const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    };
    for (const char* lang : {"eng", "chs", "cht"}) {
        const std::string dir = std::string(SORVEL_SOURCE_DIR) + "/data/Data/" + lang + "/";
        const auto roots = ReadTreeLines(dir + "treesys.dat", "CP1252");
        TRadioTreeView v;
        v.LoadRoots(roots);
        std::vector<std::string> saved;
        // The root list is saved before any group is loaded, so it depends on the roots alone.
        v.SaveRoots(saved);
        EXPECT_EQ(saved, roots) << lang;
        for (int i = 0; i < v.Items().ChildCount(NoNode); ++i) {
            const NodeHandle root = v.Items().Child(NoNode, i);
            std::string file;
            GetRootInfo(v.Items(), root, file);
            const auto lines = ReadTreeLines(dir + file, "CP1252");
            v.LoadChildren(lines, root);
            v.SaveSubtreeToFile(out.File(file), root);
            // Comparing raw bytes also catches changes in encoding, line ends or blanks that a
            // comparison of parsed lines could miss.
            EXPECT_EQ(bytes(out.File(file)), bytes(dir + file)) << lang << " " << file;
        }
    }
}

TEST(TreeFiles, WritingReplacesTheFileAndNothingBesideIt)
{
    TempDir dir;
    const std::string group = dir.File("g.dat");
    sorvel::test::WriteBytes(group, "old\r\n");
    fs::permissions(group, fs::perms::owner_read | fs::perms::owner_write);
    // A leftover beside the group, here a link to a file of somebody else's.
    sorvel::test::WriteBytes(dir.File("other.txt"), "theirs");
    // Writing through this link would overwrite other.txt, and renaming the link over the group
    // would turn the group into a link. The checks on is_symlink and on the content of other.txt
    // cover both.
    fs::create_symlink(dir.File("other.txt"), group + ".tmp");

    WriteTreeLines(group, {"0/-1/-20/G", "\t0/-1/5/a"});

    EXPECT_EQ(sorvel::test::ReadBytes(group), "0/-1/-20/G\r\n\t0/-1/5/a\r\n");
    EXPECT_FALSE(fs::is_symlink(group));
    EXPECT_EQ(fs::status(group).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);  // a private group stays private
    EXPECT_EQ(sorvel::test::ReadBytes(dir.File("other.txt")), "theirs");

    EXPECT_THROW(WriteTreeLines(dir.File("no/such/folder/g.dat"), {"x"}), EWriteError);
    // The failed write to another path leaves the earlier group file as it was.
    EXPECT_EQ(sorvel::test::ReadBytes(group), "0/-1/-20/G\r\n\t0/-1/5/a\r\n");
}
