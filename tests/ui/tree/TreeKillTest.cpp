// A process killed while it saves an edit of the tree: the next load finds the tree as it was
// before the edit or as it is after it, never a station lost or half an edit saved.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TreeFixture.h"
#include "support/KillChild.h"
#include "ui/playlist/TreeEditor.h"

using namespace sorvel;
using namespace treetest;

namespace {

using Lines = std::vector<std::string>;

void WriteTree(const DataFolder& d)
{
    for (const auto& e : fs::directory_iterator(d.Path())) fs::remove_all(e.path());
    d.Write("treesys.dat", {"3/-1/-99/Favourites=fav.dat", "4/-1/-97/Recent=recent.dat"});
    d.Write("treeuser.dat", {"7/-1/-101/Mine=tree_user1.dat", "8/-1/-101/Other=tree_user2.dat"});
    d.Write("fav.dat", {"3/-1/-99/Favourites", "\t0/-1/100006/Six"});
    d.Write("recent.dat", {"4/-1/-97/Recent"});
    d.Write("tree_user1.dat",
            {"7/-1/-101/Mine", "\t1/-1/-1/Group", "\t\t0/-1/100001/One", "\t\t0/-1/100002/Two",
             "\t\t0/-1/100003/Three", "\t\t0/-1/100004/Four", "\t\t0/-1/100005/Five",
             "\t0/-1/100006/Six"});
    d.Write("tree_user2.dat", {"8/-1/-101/Other", "\t0/-1/100007/Seven"});
}

// The whole tree as a fresh start of the program reads it.
Lines Snapshot(const DataFolder& d)
{
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    tree.LoadAllGroups();
    Lines lines;
    tree.View().SaveRoots(lines);
    for (int i = 0; i < tree.Items().ChildCount(NoNode); ++i)
        tree.View().SaveSubtree(lines, tree.Items().Child(NoNode, i));
    return lines;
}

struct Edit {
    const char* what;
    std::function<void(TPlayListTree&, TTreeEditor&)> apply;
};

TEST(TreeCrash, AKilledSaveLeavesTheTreeBeforeOrAfterTheEdit)
{
    const Edit edits[] = {
        {"a group dragged below the last row",
         [](TPlayListTree& tree, TTreeEditor& editor) {
             editor.DragNode(FindCaption(tree.Items(), "Group"), NoNode);
         }},
        {"add, rename and delete",
         [](TPlayListTree& tree, TTreeEditor& editor) {
             tree.Items().SetSelected(NoNode);
             editor.AddGroup("Added");
             tree.Items().SetSelected(FindCaption(tree.Items(), "Group"));
             editor.RenameGroup("Renamed");
             editor.DeleteNode(FindCaption(tree.Items(), "Other"));
             tree.MarkTreeChanged();
         }},
    };
    // A kill leaves what the process wrote to the files in the system's cache, synced or not.
    DataFolder d(sorvel::test::TempDir::MemoryBacked());
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const auto run = [&](sorvel::test::ChildProgress* progress) {
            TPlayListTree tree(d.Options());
            tree.ReloadTree(-1, -1);
            tree.LoadAllGroups();
            TTreeEditor editor(tree);
            edit.apply(tree, editor);
            if (progress) progress->started = 1;
            tree.SaveTree();
            if (progress) progress->done = 1;
        };
        WriteTree(d);
        const Lines before = Snapshot(d);
        const auto start = std::chrono::steady_clock::now();
        run(nullptr);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        const Lines after = Snapshot(d);
        ASSERT_NE(before, after);

        std::mt19937 moments(3);
        int midSave = 0;
        for (int kill = 0; kill < 100; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            WriteTree(d);
            const auto r = sorvel::test::RunAndKill(
                [&](sorvel::test::ChildProgress& progress) { run(&progress); },
                std::chrono::microseconds(moments() % (took.count() + 1)));
            ASSERT_GE(r.started, 1);
            if (r.done < r.started) ++midSave;
            const Lines found = Snapshot(d);
            EXPECT_TRUE(found == before || found == after) << ::testing::PrintToString(found);
            EXPECT_TRUE(found == after || r.done < r.started) << "a finished save was lost";
            for (const auto& e : fs::directory_iterator(d.Path()))
                EXPECT_NE(e.path().extension(), ".tsave") << e.path();
            EXPECT_FALSE(d.Exists("treesave.jnl"));
        }
        EXPECT_GT(midSave, 30);
    }
}

// A user root whose file is missing (a save of an older version was cut short) is left out and
// told about; the stations are still in the group they were in.
TEST(TreeCrash, AUserRootWithoutItsFileIsLeftOut)
{
    DataFolder d;
    WriteTree(d);
    d.Write("treeuser.dat", {"7/-1/-101/Mine=tree_user1.dat", "9/-1/-101/Group=tree_user3.dat"});
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    EXPECT_EQ(Captions(tree.Items(), NoNode), (Lines{"Favourites", "Recent", "Mine"}));
    tree.LoadAllGroups();
    EXPECT_EQ(Captions(tree.Items(), FindCaption(tree.Items(), "Group")).size(), 5u);
}

}  // namespace
