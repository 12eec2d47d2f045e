#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/Exception.h"
#include "ui/playlist/PlayListStationInfo.h"

using namespace sorvel;
using namespace treetest;

namespace {

using Lines = std::vector<std::string>;

struct Loaded {
    DataFolder data;
    TPlayListTree tree;
    explicit Loaded(std::string language = "eng")
        : tree((data.WriteStandardTree(), data.Options(std::move(language))))
    {
        tree.ReloadTree(-1, -1);
    }
    TTreeCore& T() { return tree.Items(); }
    NodeHandle Root(int id) { return tree.FindRoot(id); }
    NodeHandle Node(const std::string& caption)
    {
        tree.LoadAllGroups();
        return FindCaption(T(), caption);
    }
    std::string Playing()
    {
        return tree.PlayingNode() == NoNode ? "" : T().Caption(tree.PlayingNode());
    }
};

}  // namespace

TEST(PlayListTree, LoadsRootsThenGroupsOnDemand)
{
    Loaded l;
    EXPECT_EQ(Captions(l.T(), NoNode), (Lines{"Favourites", "Recent", "Pop", "Empty", "Mine"}));
    EXPECT_EQ(l.T().Count(), 5);  // roots only

    const NodeHandle pop = l.Root(-20);
    l.tree.SetExpanded(pop, true);  // expanding loads
    EXPECT_EQ(Captions(l.T(), pop), (Lines{"Rock", "Pop 3"}));
    EXPECT_TRUE(l.tree.IsSubGroup(l.T().Child(pop, 0)));
    EXPECT_TRUE(l.tree.IsStation(l.T().Child(pop, 1)));
    l.tree.EnsureGroupLoaded(pop);  // a second load adds nothing
    EXPECT_EQ(l.T().ChildCount(pop), 2);
    l.tree.DeleteNode(l.T().Child(pop, 1));
    l.tree.DeleteNode(l.T().Child(pop, 0));
    l.tree.LoadAllGroups();  // an emptied group is not read again
    EXPECT_EQ(l.T().ChildCount(pop), 0);

    const NodeHandle empty = l.Root(-21);
    l.tree.LoadGroup(empty);
    EXPECT_FALSE(l.T().HasChildrenFlag(empty));  // no expand button once known empty
}

TEST(PlayListTree, UpdateDataNodeOnlyForChsAndNeverSaved)
{
    Loaded chs("chs");
    const NodeHandle last = chs.T().Child(NoNode, chs.T().ChildCount(NoNode) - 1);
    EXPECT_EQ(GetRootID(chs.T(), last), TPlayListTree::UpdateDataNodeId);
    EXPECT_EQ(chs.T().Caption(last), UIStr[144]);
    chs.tree.MarkTreeChanged();
    chs.tree.SaveTree();
    for (const char* name : {"treesys.dat", "treeuser.dat"})
        for (const auto& line : chs.data.Read(name))
            EXPECT_EQ(line.find("/-96/"), std::string::npos) << line;
    EXPECT_EQ(chs.data.Read("treesys.dat").size(), 4u);

    Loaded eng("eng");
    EXPECT_EQ(eng.Root(TPlayListTree::UpdateDataNodeId), NoNode);
}

TEST(PlayListTree, SavesOnlyWhatChanged)
{
    Loaded l;
    const Lines popBefore = l.data.Read("pop.dat");
    l.tree.AddFavorite(l.Node("Pop 3"));
    l.tree.SaveTree();
    EXPECT_EQ(l.data.Read("fav.dat"),
              (Lines{"3/-1/-99/Favourites", "\t0/-1/10/Fav A", "\t0/-1/3/Pop 3"}));
    EXPECT_EQ(l.data.Read("pop.dat"), popBefore);

    // A structural change writes the root lists and every loaded, editable group, and deletes
    // the files of deleted roots. Groups never loaded are never written.
    Loaded m;
    const NodeHandle mine = m.Root(-101);
    const NodeHandle copy = m.tree.CopySubtree(mine, NoNode);  // a new user root, loads Mine
    EXPECT_EQ(GetRootID(m.T(), copy), TPlayListTree::UserGroupId);
    m.T().Delete(m.T().Child(copy, 0));
    m.tree.DeleteNode(mine);
    m.tree.MarkTreeChanged();
    m.tree.SaveTree();
    EXPECT_FALSE(m.data.Exists("tree_user1.dat"));
    EXPECT_EQ(m.data.Read("treeuser.dat"), (Lines{"8/-1/-101/Mine=tree_user2.dat"}));
    EXPECT_EQ(m.data.Read("tree_user2.dat"), (Lines{"8/-1/-101/Mine", "\t0/-1/100002/My 2"}));
    EXPECT_EQ(m.data.Read("recent.dat").size(), 3u);  // editable but never loaded: untouched
    EXPECT_EQ(m.data.Read("fav.dat").size(), 2u);
}

TEST(PlayListTree, UnsafeGroupNamesAreNeverReadWrittenOrDeleted)
{
    DataFolder d;
    d.Write("treesys.dat", {"0/-1/-20/Pop=pop.dat"});
    d.Write("treeuser.dat", {"1/-1/-101/Up=../outside.dat", "1/-1/-102/Abs=" + d.File("pop.dat"),
                             "1/-1/-103/None="});
    d.Write("pop.dat", {"0/-1/-20/Pop", "\t0/-1/1/s"});
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    tree.LoadAllGroups();
    TTreeCore& t = tree.Items();
    for (int id : {-101, -102, -103}) EXPECT_EQ(t.ChildCount(tree.FindRoot(id)), 0) << id;
    t.Insert(tree.FindRoot(-102), -1, {"new"});
    tree.DeleteNode(tree.FindRoot(-101));
    tree.MarkTreeChanged();
    tree.SaveTree();
    EXPECT_EQ(d.Read("pop.dat"), (Lines{"0/-1/-20/Pop", "\t0/-1/1/s"}));
}

TEST(PlayListTree, ATreeGoesBackToTheFolderItCameFrom)
{
    // A language switch moves the data folder before the tree is reloaded; the pending changes
    // of the old tree belong to the old folder.
    DataFolder eng, chs;
    eng.WriteStandardTree();
    chs.Write("treesys.dat", {"3/-1/-99/Shoucang=fav.dat"});
    chs.Write("fav.dat", {"3/-1/-99/Shoucang", "\t0/-1/50/Zhan"});
    std::string folder = eng.Path(), language = "eng";
    TPlayListTree tree({[&] { return folder; }, [&] { return language; }, 12});
    tree.ReloadTree(-1, -1);
    tree.LoadAllGroups();
    tree.AddFavorite(FindCaption(tree.Items(), "Pop 3"));
    tree.MarkTreeChanged();

    folder = chs.Path();
    language = "chs";
    tree.ReloadTree(-1, -1);
    EXPECT_EQ(eng.Read("fav.dat").back(), "\t0/-1/3/Pop 3");
    EXPECT_EQ(chs.Read("treesys.dat"), Lines{"3/-1/-99/Shoucang=fav.dat"});
    EXPECT_EQ(chs.Read("fav.dat"), (Lines{"3/-1/-99/Shoucang", "\t0/-1/50/Zhan"}));
    EXPECT_FALSE(chs.Exists("treeuser.dat"));
    tree.LoadAllGroups();
    EXPECT_EQ(Captions(tree.Items(), tree.FindRoot(-99)), Lines{"Zhan"});
}

// A regular file whose read fails (EIO) even for root.
static void MakeUnreadable(const DataFolder& d, const std::string& name)
{
    fs::remove(d.File(name));
    fs::create_symlink("/proc/self/mem", d.File(name));
}

TEST(PlayListTree, UnreadableFilesAreNeverSavedOver)
{
    DataFolder d;
    d.WriteStandardTree();
    MakeUnreadable(d, "treesys.dat");
    MakeUnreadable(d, "tree_user1.dat");
    d.Write("treeuser.dat", {"7/-1/-101/Mine=tree_user1.dat", "8/-1/-102/Other=other.dat"});
    d.Write("other.dat", {"8/-1/-102/Other", "\t0/-1/100005/Other 1"});
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);  // the user roots still load
    const NodeHandle mine = tree.FindRoot(-101);
    ASSERT_NE(mine, NoNode);
    EXPECT_THROW(tree.SetExpanded(mine, true), EReadError);
    EXPECT_FALSE(tree.Items().Loaded(mine));
    EXPECT_TRUE(tree.Items().HasChildrenFlag(mine));
    tree.Items().SetSelected(mine);
    EXPECT_EQ(tree.SelectStation(0), 0);       // the group itself is now what plays
    EXPECT_EQ(tree.SelectStation(1), 100005);  // next passes over the group it cannot read

    tree.MarkTreeChanged();
    tree.SaveTree();
    EXPECT_TRUE(fs::is_symlink(d.File("treesys.dat")));
    EXPECT_TRUE(fs::is_symlink(d.File("tree_user1.dat")));

    // Once the file reads again, the group loads whole.
    fs::remove(d.File("tree_user1.dat"));
    d.Write("tree_user1.dat", {"7/-1/-101/Mine", "\t0/-1/100001/My 1"});
    tree.SetExpanded(mine, true);
    EXPECT_EQ(Captions(tree.Items(), mine), Lines{"My 1"});
}

TEST(PlayListTree, ARootListThatCouldNotBeReadIsNeverSavedOver)
{
    DataFolder d;
    d.WriteStandardTree();
    MakeUnreadable(d, "treeuser.dat");
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    ASSERT_NE(tree.FindRoot(-20), NoNode) << "the system roots still load";
    ASSERT_EQ(tree.FindRoot(-101), NoNode);
    tree.DeleteNode(tree.FindRoot(-21));
    tree.MarkTreeChanged();
    tree.SaveTree();
    EXPECT_TRUE(fs::is_symlink(d.File("treeuser.dat"))) << "the user's own roots were dropped";
    EXPECT_EQ(d.Read("treesys.dat").size(), 3u);
    // While a root list is not rewritten, the file of a deleted root may still be named there.
    EXPECT_TRUE(d.Exists("empty.dat"));
}

TEST(PlayListTree, SaveGoesOnPastFilesItCannotWrite)
{
    Loaded l;
    l.tree.LoadAllGroups();
    const NodeHandle copy = l.tree.CopySubtree(l.Node("Rock"), NoNode);  // tree_user2.dat
    l.tree.DeleteNode(l.Root(-101));
    l.tree.AddToRecent(l.Node("Pop 3"));
    l.tree.AddFavorite(l.Node("Rock 1"));
    l.tree.MarkTreeChanged();
    for (const char* name : {"treesys.dat", "fav.dat"}) {
        fs::remove(l.data.File(name));
        fs::create_directory(l.data.File(name));  // a file cannot be renamed over it
    }
    const auto logSize = [] {
        std::error_code ec;
        const auto size = fs::file_size(ProcessLog().ErrorLogFileName(), ec);
        return ec ? 0 : size;
    };
    const auto logBefore = logSize();

    l.tree.SaveTree();
    EXPECT_GT(logSize(), logBefore);
    EXPECT_EQ(l.data.Read("treeuser.dat"), Lines{"8/-1/-101/Rock=tree_user2.dat"});
    EXPECT_EQ(l.data.Read("tree_user2.dat").size(), 3u);
    EXPECT_EQ(l.data.Read("recent.dat")[1], "\t0/-1/3/Pop 3");
    // The file of a deleted root waits until both root lists were written without it.
    EXPECT_TRUE(l.data.Exists("tree_user1.dat"));

    fs::remove(l.data.File("treesys.dat"));
    l.tree.MarkTreeChanged();
    l.tree.SaveTree();
    EXPECT_EQ(l.data.Read("treesys.dat").size(), 4u);
    EXPECT_FALSE(l.data.Exists("tree_user1.dat"));
    EXPECT_TRUE(l.T().Exists(copy));
}

TEST(PlayListTree, AFileStillNamedByARootOutlivesADeletedRoot)
{
    DataFolder d;
    d.Write("treesys.dat", {"0/-1/-20/Pop=pop.dat"});
    d.Write("treeuser.dat", {"1/-1/-101/A=shared.dat", "1/-1/-102/B=Shared.dat"});
    d.Write("shared.dat", {"1/-1/-101/A", "\t0/-1/1/s"});
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    tree.DeleteNode(tree.FindRoot(-101));
    tree.MarkTreeChanged();
    tree.SaveTree();
    EXPECT_EQ(d.Read("shared.dat").size(), 2u);
}

TEST(PlayListTree, MigratesTheOldTreeFile)
{
    {
        DataFolder d;  // no treesys.dat: the old file becomes it
        d.Write("tree.dat", {"0/-1/-20/Pop=pop.dat", "1/-1/-101/Mine=m.dat"});
        TPlayListTree(d.Options()).MigrateTreeFile();
        EXPECT_FALSE(d.Exists("tree.dat"));
        EXPECT_EQ(d.Read("treesys.dat").size(), 2u);
    }
    {
        DataFolder d;  // treesys.dat present: only user roots are kept
        d.Write("treesys.dat", {"0/-1/-20/Pop=pop.dat"});
        d.Write("tree.dat", {"0/-1/-20/Pop=pop.dat", "1/-1/-105/Mine=m.dat", "2/-1/x/Odd=o.dat"});
        TPlayListTree(d.Options()).MigrateTreeFile();
        EXPECT_FALSE(d.Exists("tree.dat"));
        EXPECT_EQ(d.Read("treeuser.dat"), (Lines{"1/-1/-105/Mine=m.dat", "2/-1/x/Odd=o.dat"}));
    }
}

TEST(PlayListTree, NewUserGroupFileNameAndRootImages)
{
    DataFolder d;
    d.Write("treeuser.dat", {"4/-1/-101/A=tree_user1.dat", "9/-1/-102/B=TREE_USER3.dat"});
    d.Write("tree_user1.dat", {"4/-1/-101/A"});
    d.Write("TREE_USER3.dat", {"9/-1/-102/B"});
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    EXPECT_EQ(tree.NewUserGroupFileName(), "tree_user2.dat");
    EXPECT_EQ(tree.NextRootImageIndex(), 10);
    tree.Items().SetFields(tree.Items().First(), {"A", 30, 30, -1});
    EXPECT_EQ(tree.NextRootImageIndex(), 11);  // capped by the icon list
    const NodeHandle copy = tree.CopySubtree(tree.Items().First(), NoNode);
    std::string file;
    GetRootInfo(tree.Items(), copy, file);
    EXPECT_EQ(file, "tree_user2.dat");
}

TEST(PlayListTree, RecentGroupKeepsTheNewestHundredFirst)
{
    Loaded l;
    const NodeHandle recent = l.Root(TPlayListTree::RecentGroupId);
    ASSERT_FALSE(l.T().Loaded(recent));
    const NodeHandle pop = l.Root(-20), mine = l.Root(-101);
    l.tree.EnsureGroupLoaded(pop);
    l.tree.EnsureGroupLoaded(mine);
    const NodeHandle pop3 = l.T().Child(pop, 1), my1 = l.T().Child(mine, 0);
    l.T().SetSelected(pop3);
    EXPECT_EQ(l.tree.SelectStation(0), 3);  // the group on disk is loaded first
    const NodeHandle r = l.Root(TPlayListTree::RecentGroupId);
    EXPECT_EQ(Captions(l.T(), r), (Lines{"Pop 3", "Old 1", "Old 2"}));

    // The same station again moves to the top without a duplicate.
    l.T().SetSelected(my1);
    l.tree.SelectStation(0);
    l.T().SetSelected(pop3);
    l.tree.SelectStation(0);
    EXPECT_EQ(Captions(l.T(), r), (Lines{"Pop 3", "My 1", "Old 1", "Old 2"}));

    // Playing from inside the group does not reorder it.
    l.T().SetSelected(l.T().Child(r, 2));
    l.tree.SelectStation(0);
    EXPECT_EQ(l.T().Caption(l.T().Child(r, 0)), "Pop 3");

    for (int i = 0; i < 120; ++i) {
        std::string caption = "S";
        caption += std::to_string(i);  // "S" + to_string trips GCC 12's -Wrestrict
        const NodeHandle s = l.T().Insert(mine, -1, {caption, 0, 0, -1});
        SetNodeID(l.T(), s, 200000 + i);
        l.tree.AddToRecent(s);
    }
    EXPECT_EQ(l.T().ChildCount(r), TPlayListTree::MaxRecent);
    EXPECT_EQ(l.T().Caption(l.T().Child(r, 0)), "S119");
    EXPECT_EQ(l.T().Caption(l.T().Child(r, 99)), "S20");
    EXPECT_TRUE(l.tree.RecentChanged());
}

// Each change of the recently-played group is told, so that its owner can write it at once; the
// write touches that group's file alone and only when it changed.
TEST(PlayListTree, RecentlyPlayedIsWrittenOnItsOwnWhenItChanged)
{
    Loaded l;
    int told = 0;
    l.tree.OnRecentChanged = [&] { ++told; };
    const Lines others = l.data.Read("tree_user1.dat");
    l.T().SetSelected(l.Node("Pop 3"));
    l.tree.SelectStation(0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(l.data.Read("recent.dat").size(), 3u);
    l.tree.SaveRecent();
    EXPECT_EQ(l.data.Read("recent.dat"),
              (Lines{"4/-1/-97/Recent", "\t0/-1/3/Pop 3", "\t0/-1/20/Old 1", "\t0/-1/21/Old 2"}));
    EXPECT_FALSE(l.tree.RecentChanged());
    fs::remove(l.data.File("recent.dat"));
    l.tree.SaveRecent();  // nothing changed since
    EXPECT_FALSE(l.data.Exists("recent.dat"));
    EXPECT_EQ(l.data.Read("tree_user1.dat"), others);
}

// Plays `caption`, then restarts from the files with only its group loaded, as the program
// does at start from the saved playing position.
static void PlayThenRestart(Loaded& l, const std::string& caption)
{
    l.T().SetSelected(l.Node(caption));
    ASSERT_GT(l.tree.SelectStation(0), 0) << caption;
    int root = 0, node = 0;
    l.tree.GetPlayingNodeIndex(root, node);
    l.tree.ReloadTree(root, node);
    ASSERT_EQ(l.Playing(), caption);
}

TEST(PlayListTree, NextAndPreviousWalkTheWholeTreeLoadingGroups)
{
    struct Case {
        const char* language;
        const char* from;  // "" plays nothing yet
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {"eng", "", 1, "Fav A"},
        {"eng", "Rock 2", 1, "Pop 3"},
        {"eng", "My 2", 1, "Fav A"},  // the last station wraps to the first
        {"chs", "My 2", 1, "Fav A"},  // also with the update-data node last
        {"eng", "Fav A", 2, "My 2"},  // previous on the first goes to the last
        {"chs", "", 2, "My 2"},
        {"eng", "Pop 3", 2, "Rock 2"},  // back into a sub-group, to its last station
        {"eng", "My 1", 2, "Pop 3"},    // over an empty group into the last station of Pop
    };
    for (const auto& c : cases) {
        Loaded l(c.language);
        if (*c.from) PlayThenRestart(l, c.from);
        const int id = l.tree.SelectStation(c.mode);
        EXPECT_EQ(l.Playing(), c.expected) << c.from << " mode " << c.mode << " " << c.language;
        EXPECT_EQ(id, GetNodeID(l.T(), l.tree.PlayingNode()));
        EXPECT_EQ(l.T().Caption(l.T().Child(l.Root(TPlayListTree::RecentGroupId), 0)), c.expected);
    }
}

TEST(PlayListTree, WalkWithoutStationsStopsAfterOneCycle)
{
    DataFolder d;
    d.Write("treesys.dat", {"0/-1/-20/A=a.dat", "0/-1/-21/B=b.dat"});
    d.Write("a.dat", {"0/-1/-20/A", "\t1/-1/-1/Sub"});
    TPlayListTree tree(d.Options());
    tree.ReloadTree(-1, -1);
    EXPECT_EQ(tree.SelectStation(1), 0);
    EXPECT_EQ(tree.SelectStation(2), 0);
    EXPECT_EQ(tree.PlayingNode(), NoNode);
    EXPECT_EQ(tree.PlayNext(-1), -1);  // nothing played from the tree: the list moves instead
    tree.SetTreeVisible(false);
    EXPECT_EQ(tree.PlayPrevious(), -1);
}

TEST(PlayListTree, PlayingPositionSurvivesARestartWithAUserRootFirst)
{
    Loaded l;
    const NodeHandle pop = l.Root(-20);
    l.tree.EnsureGroupLoaded(pop);
    // A sub-group pasted on a collapsed root with children becomes a user root before it.
    const NodeHandle rock = l.T().Child(pop, 0);
    const NodeHandle copy = l.tree.CopySubtree(rock, pop);
    ASSERT_TRUE(l.T().IsRoot(copy));
    EXPECT_EQ(l.T().Row(copy), l.T().Row(pop) - 1);
    l.tree.MarkTreeChanged();

    l.T().SetSelected(FindCaption(l.T(), "Pop 3"));
    l.tree.SelectStation(0);
    int root = 0, node = 0;
    l.tree.GetPlayingNodeIndex(root, node);
    EXPECT_EQ(root, 2);             // system roots count first, as the root lists hold them
    EXPECT_EQ(node, 2 + 4);         // Rock, Rock 1, Rock 2 come before Pop 3
    l.tree.ReloadTree(root, node);  // saves the pending change first
    EXPECT_EQ(l.Playing(), "Pop 3");
    EXPECT_EQ(l.T().Selected(), l.tree.PlayingNode());
    EXPECT_EQ(Captions(l.T(), NoNode),
              (Lines{"Favourites", "Recent", "Pop", "Empty", "Rock", "Mine"}));
}

TEST(PlayListTree, FavouritesAddAndRemove)
{
    Loaded l;
    const NodeHandle fav = l.Root(TPlayListTree::FavoritesGroupId);
    l.tree.AddFavorite(NoNode);
    l.tree.RemoveFavorite(fav);  // the group itself stays
    EXPECT_TRUE(l.T().Exists(fav));
    EXPECT_FALSE(l.tree.FavoritesChanged());

    l.tree.EnsureGroupLoaded(fav);    // loaded and collapsed with children
    l.tree.AddFavorite(l.Root(-20));  // a whole group goes in as a sub-group
    const NodeHandle added = l.T().Child(fav, 1);
    EXPECT_EQ(l.T().Caption(added), "Pop");
    EXPECT_TRUE(l.tree.IsSubGroup(added));
    EXPECT_EQ(l.T().ChildCount(added), 2);
    EXPECT_EQ(l.T().ChildCount(l.T().Child(added, 0)), 2);
    l.tree.AddFavorite(l.T().Child(fav, 0));  // already a favourite
    EXPECT_EQ(l.T().ChildCount(fav), 2);
    // A station outside the favourites that is already in them (here, inside the added group)
    // is not added again, however often it is asked for.
    const NodeHandle pop3 = l.T().Child(l.Root(-20), 1);
    ASSERT_EQ(l.T().Caption(pop3), "Pop 3");
    l.tree.AddFavorite(pop3);
    l.tree.AddFavorite(pop3);
    EXPECT_EQ(l.T().ChildCount(fav), 2);

    l.tree.RemoveFavorite(added);
    l.tree.RemoveFavorite(l.Node("Pop 3"));  // not in favourites
    EXPECT_EQ(Captions(l.T(), fav), (Lines{"Fav A"}));
    l.tree.AddFavorite(pop3);  // once it is gone from them, it goes in
    l.tree.AddFavorite(pop3);
    EXPECT_EQ(Captions(l.T(), fav), (Lines{"Fav A", "Pop 3"}));
    EXPECT_TRUE(l.tree.FavoritesChanged());

    DataFolder d;
    d.Write("treesys.dat", {"0/-1/-20/A=a.dat"});
    d.Write("a.dat", {"0/-1/-20/A", "\t0/-1/1/s"});
    TPlayListTree none(d.Options());
    none.ReloadTree(-1, -1);
    none.LoadAllGroups();
    none.AddFavorite(none.Items().Next(none.Items().First()));
    EXPECT_EQ(none.Items().Count(), 2);
}

TEST(PlayListTree, CopyAndDeleteKeepStateConsistent)
{
    Loaded l;
    const NodeHandle pop = l.Root(-20);
    l.tree.EnsureGroupLoaded(pop);
    const NodeHandle rock = l.T().Child(pop, 0);
    EXPECT_EQ(l.tree.CopySubtree(pop, rock), NoNode);  // into its own branch
    l.tree.SetExpanded(rock, true);
    EXPECT_EQ(l.tree.CopySubtree(rock, rock), NoNode);

    // Onto a station: before it, with the station's own id and image.
    const NodeHandle pop3 = l.T().Child(pop, 1);
    const NodeHandle c = l.tree.CopySubtree(l.T().Child(rock, 0), pop3);
    EXPECT_EQ(l.T().Row(c), 1);
    EXPECT_EQ(GetNodeID(l.T(), c), 1);

    l.T().SetSelected(pop3);
    l.tree.SelectStation(0);
    l.T().SetSelected(l.T().Child(rock, 1));
    l.tree.DeleteNode(pop);
    EXPECT_EQ(l.tree.PlayingNode(), NoNode);
    EXPECT_NE(l.T().Selected(), NoNode);  // the selection moved to a neighbour
    EXPECT_TRUE(l.T().Exists(l.T().Selected()));
}

TEST(PlayListTree, MenuCopyFollowsTheTree)
{
    Loaded l;
    TRadioMenu menu;
    l.tree.GetRadioMenu(menu);
    ASSERT_EQ(menu.Items.size(), 5u);
    EXPECT_TRUE(menu.Items[2].Items.empty());  // an unloaded group has no entries
    l.tree.EnsureGroupLoaded(l.Root(-20));
    l.tree.GetRadioMenu(menu);
    const TRadioMenuItem& pop = menu.Items[2];
    ASSERT_EQ(pop.Items.size(), 2u);
    EXPECT_EQ(pop.Tag, 0);
    EXPECT_EQ(pop.Items[0].Tag, -1);
    EXPECT_FALSE(pop.Items[0].IsStation);
    EXPECT_EQ(pop.Items[0].Items[1].Caption, "Rock 2");
    EXPECT_TRUE(pop.Items[1].IsStation);
    EXPECT_EQ(pop.Items[1].Tag, 3);
    l.T().SetCaption(l.T().Child(l.Root(-20), 1), "Renamed");
    l.tree.GetRadioMenu(menu);
    EXPECT_EQ(menu.Items[2].Items[1].Caption, "Renamed");
}

TEST(PlayListTree, ActivatingPlaysOnlyTheSelectedStation)
{
    struct Player : IStationPlayer {
        std::vector<int> played;
        int active = 0;
        void PlayStation(int id) override { played.push_back(id); }
        bool IsStationActive(int id) const override { return id == active; }
    } player;
    struct Starter : IUpdateService {
        void StartDataJob() override {}
        std::optional<std::string> answer;
        std::vector<std::string> started;
        std::optional<std::string> AskSource(const std::string&) override { return answer; }
        void StartJob(const std::string& s) override { started.push_back(s); }
    } starter;
    Loaded l("chs");
    l.tree.SetStationPlayer(&player);
    l.tree.SetUpdateDataStarter(&starter);
    const NodeHandle pop3 = l.Node("Pop 3");
    l.tree.ActivateNode(pop3);  // not selected
    l.T().SetSelected(pop3);
    l.tree.ActivateNode(l.Root(-20));  // not the node under the pointer
    EXPECT_TRUE(player.played.empty());
    l.tree.ActivateNode(pop3);
    EXPECT_EQ(player.played, std::vector<int>{3});
    // The click and the double-click of single-click mode: the station opening from the first
    // is not opened again; once it stopped, activating it plays it again.
    player.active = 3;
    l.tree.ActivateNode(pop3);
    EXPECT_EQ(player.played, std::vector<int>{3});
    player.active = 0;
    l.tree.ActivateNode(pop3);
    EXPECT_EQ(player.played, (std::vector<int>{3, 3}));

    const NodeHandle upd = l.Root(TPlayListTree::UpdateDataNodeId);
    l.T().SetSelected(upd);
    l.tree.ActivateNode(upd);  // cancelled
    EXPECT_TRUE(starter.started.empty());
    starter.answer = "http://127.0.0.1/pack.zip";
    l.tree.ActivateNode(upd);
    l.tree.ActivateNode(upd);  // already running
    EXPECT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(l.T().Caption(upd), UIStr[144] + "......");
    l.tree.ClearUpdateMark();
    EXPECT_EQ(l.T().Caption(upd), UIStr[144]);
}

TEST(PlayListTree, ATreeReloadedWhileTheSourceIsAskedForStillGetsItsJobAndMark)
{
    struct Starter : IUpdateService {
        void StartDataJob() override {}
        TPlayListTree* tree = nullptr;
        std::vector<std::string> started;
        std::optional<std::string> AskSource(const std::string&) override
        {
            tree->ReloadTree(-1, -1);  // the dialog's event loop let a data update finish
            return "http://127.0.0.1/pack.zip";
        }
        void StartJob(const std::string& s) override { started.push_back(s); }
    } starter;
    Loaded l("chs");
    starter.tree = &l.tree;
    l.tree.SetUpdateDataStarter(&starter);
    l.tree.OpenUpdateData(NoNode, "");
    EXPECT_EQ(starter.started, std::vector<std::string>{"http://127.0.0.1/pack.zip"});
    EXPECT_EQ(l.T().Caption(l.Root(TPlayListTree::UpdateDataNodeId)), UIStr[144] + "......");
}

TEST(PlayListTree, ProgramListAddress)
{
    Loaded l;
    FakeStore store;
    l.tree.SetStationStore(&store);
    store.fields.VHomepage = "www.example.org";
    EXPECT_EQ(l.tree.GetProgramListUrl(l.Node("Pop 3")), "http://www.example.org");
    store.fields.VSchedule = " https://example.org/list.html ";
    EXPECT_EQ(l.tree.GetProgramListUrl(l.Node("Pop 3")), "https://example.org/list.html");
    EXPECT_EQ(l.tree.GetProgramListUrl(l.Root(-20)), "");
    EXPECT_EQ(ProgramListAddress("mms://host/x"), "mms://host/x");
    EXPECT_EQ(ProgramListAddress("host/a://b"), "http://host/a://b");
}

TEST(StationInfo, TextsAndDescription)
{
    struct Case {
        const char* value;
        const char* format;
        const char* validity;
    };
    const Case cases[] = {{"1", "RP", "Bad"},       {"2", "WMP", "Good"},
                          {"3", "RP", "Better"},    {"4", "WMP", "Best"},
                          {"0", "Auto", "Unknown"}, {"12", "Auto", "Unknown"},
                          {"", "Auto", "Unknown"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatText(c.value), c.format) << c.value;
        EXPECT_EQ(ValidityText(c.value), c.validity) << c.value;
    }

    TStationRecord f;
    f.VID = "100005";
    f.VRadioName = "Name";
    f.VCountry = "C";
    f.VCity = "T";
    f.VFormat = "2";
    f.VStreamURL = " http://a/1 ||http://a/2";
    f.VFrequency = "99.1";
    const std::string user = StationInfoText(f);
    EXPECT_EQ(user.substr(0, UIStr[64].size() + 6), UIStr[64] + "  Name");
    EXPECT_NE(user.find(UIStr[67] + "  C  T\r\n"), std::string::npos);
    EXPECT_NE(user.find(UIStr[68] + "  WMP\r\n"), std::string::npos);
    EXPECT_NE(user.find(UIStr[71] + "  http://a/1\r\n"), std::string::npos);
    EXPECT_EQ(user.substr(user.size() - 4), "99.1");  // no line end after the last line
    f.VID = "5";
    EXPECT_EQ(StationInfoText(f).find(UIStr[71]),
              std::string::npos);  // system addresses stay hidden
}
