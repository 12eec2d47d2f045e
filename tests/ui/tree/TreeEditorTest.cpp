/*
 * Runs the tree editor's commands without any window, on a standard tree written to a data folder.
 * A test selects a node by caption, calls a command as a menu or key would, and compares the
 * captions that result. Selection and expansion steer the outcome: a paste or a new group lands
 * inside, beside or at the top level depending on them, so they are set just before the command.
 * Many tests end by saving and loading the tree again, which shows that the change reached the
 * files and not only memory.
 */
#include <gtest/gtest.h>

#include "TreeFixture.h"
#include "foundation/GlobalUnit.h"
#include "ui/playlist/TreeEditor.h"

using namespace sorvel;
using namespace treetest;

namespace {

using Lines = std::vector<std::string>;

// Standard tree: Favourites(-99), Recent(-97), Pop(-20, read-only: Rock{Rock 1, Rock 2},
// Pop 3), Empty(-21), Mine(-101: My 1, My 2).
struct Editing {
    DataFolder data;
    std::unique_ptr<TPlayListTree> tree;
    // Built on a reference to the tree, so it is declared last and destroyed first.
    std::unique_ptr<TTreeEditor> editor;
    Editing()
    {
        data.WriteStandardTree();
        Reload();
    }
    void Reload()
    {
        // The editor goes before the tree it refers to is replaced. Handles taken before a Reload
        // belong to the old tree and must be looked up again.
        editor.reset();
        tree = std::make_unique<TPlayListTree>(data.Options());
        tree->ReloadTree(-1, -1);
        // Loads every group up front, since a caption can only be found among nodes that have been
        // read.
        tree->LoadAllGroups();
        editor = std::make_unique<TTreeEditor>(*tree);
    }
    TTreeCore& T() { return tree->Items(); }
    // Gives NoNode when no node has the caption. Where two nodes share one, the tests go by
    // position instead.
    NodeHandle N(const std::string& caption) { return FindCaption(T(), caption); }
    void Select(const std::string& caption) { T().SetSelected(N(caption)); }
    // Every node as "depth:caption:id", in tree order.
    Lines Shape()
    {
        // Holds depth, caption and id only. Expansion and selection are left out, so a reload may
        // lose them without failing the comparison.
        Lines out;
        for (int i = 0; i < T().ChildCount(NoNode); ++i)
            T().VisitBranch(T().Child(NoNode, i), [&](NodeHandle n, int depth) {
                out.push_back(std::to_string(depth) + ":" + T().Caption(n) + ":" +
                              std::to_string(tree->IdOf(n)));
            });
        return out;
    }
    // Saves, loads anew and checks the tree came back as it was.
    void ExpectSurvivesReload()
    {
        // The shape is taken after saving, so whatever SaveTree itself changes in the tree counts
        // as part of the expected state.
        tree->SaveTree();
        const Lines before = Shape();
        Reload();
        EXPECT_EQ(Shape(), before);
    }
};

}  // namespace

TEST(TreeEditor, PasteWithNothingSelectedMakesAUserRoot)
{
    Editing e;
    // Rock sits inside the read-only Pop: copying out of such a group is allowed, only changing it
    // is not.
    e.Select("Rock");
    e.editor->nCopyClick();
    e.T().SetSelected(NoNode);
    e.editor->nPasteClick();
    // Pasting leaves the new node selected, which is how the test gets hold of it.
    const NodeHandle copy = e.T().Selected();
    ASSERT_TRUE(e.T().IsRoot(copy));
    EXPECT_EQ(e.tree->IdOf(copy), TPlayListTree::UserGroupId);
    EXPECT_EQ(Captions(e.T(), copy), (Lines{"Rock 1", "Rock 2"}));
    e.ExpectSurvivesReload();
    EXPECT_TRUE(e.data.Exists("tree_user2.dat"));
    // The root has its own file, headed by the user group's id -101, with its stations one tab
    // deeper and their ids 1 and 2 kept.
    EXPECT_EQ(e.data.Read("tree_user2.dat"),
              (Lines{"8/-1/-101/Rock", "\t0/-1/1/Rock 1", "\t0/-1/2/Rock 2"}));
}

TEST(TreeEditor, CutAndPasteMovesAndAToolMayRefuse)
{
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        Editing e;
        // Starts as false so that the cut itself goes through. The tools are asked again at the
        // paste, and that second answer is the one under test.
        bool refusing = false;
        e.editor->ToolsAgree = [&](NodeHandle) { return !refusing; };
        e.Select("My 1");
        e.editor->nCutClick();
        refusing = refuse;  // a tool window opened on the node meanwhile
        e.Select("Favourites");
        // Expanded, so the paste goes into the group instead of next to it.
        e.T().SetExpanded(e.N("Favourites"), true);
        e.editor->nPasteClick();
        // The copy arrives in both runs. A refusal only keeps the original in Mine, so the station
        // then exists twice.
        EXPECT_EQ(Captions(e.T(), e.N("Favourites")), (Lines{"Fav A", "My 1"}));
        EXPECT_EQ(Captions(e.T(), e.N("Mine")), refuse ? (Lines{"My 1", "My 2"}) : Lines{"My 2"});
        // The mark must go even after a refusal, or a later paste would try to move the node
        // again.
        EXPECT_FALSE(e.editor->CutMark());
        e.ExpectSurvivesReload();
    }
}

TEST(TreeEditor, CopyOntoItselfCopiesTheBranchOnce)
{
    Editing e;
    e.Select("Mine");
    e.editor->nCopyClick();
    e.T().SetExpanded(e.N("Mine"), true);
    e.editor->nPasteClick();  // an expanded group onto itself: refused
    EXPECT_EQ(Captions(e.T(), e.N("Mine")), (Lines{"My 1", "My 2"}));
    e.T().SetExpanded(e.N("Mine"), false);
    e.Select("Mine");
    e.editor->nPasteClick();  // collapsed with children: a new root before it, copied once
    EXPECT_EQ(Captions(e.T(), NoNode),
              (Lines{"Favourites", "Recent", "Pop", "Empty", "Mine", "Mine"}));
    // Index 4 is the new root and the old one has moved to 5. Having just the two stations shows
    // that the copy did not take itself in as a child.
    EXPECT_EQ(Captions(e.T(), e.T().Child(NoNode, 4)), (Lines{"My 1", "My 2"}));
    e.ExpectSurvivesReload();
}

TEST(TreeEditor, IncorporateAddsOnlyWhatIsMissing)
{
    Editing e;
    // Mine gets a sub-group "Rock" holding Rock 1 already, and a station of Pop.
    e.Select("My 2");
    // With a station selected, the new group goes in front of it: My 1, Rock, My 2. That is why
    // Rock is child 1 below.
    e.editor->AddGroup("Rock");
    const NodeHandle rock = e.T().Child(e.N("Mine"), 1);
    TTreeCore::Branch b;
    // Rock 1 gets the same id, 1, as the station in Pop, so the merge must recognise it and not
    // add it twice.
    b.Add(-1, {"Rock 1", 0, 0, -1}, 1);
    e.T().Attach(rock, -1, std::move(b));
    e.Select("Pop");
    e.editor->nCopyClick();
    e.Select("Mine");
    int steps = 0;
    e.editor->ProcessMessages = [&] { ++steps; };
    e.editor->nIncorporateClick();
    EXPECT_EQ(Captions(e.T(), e.N("Mine")), (Lines{"My 1", "Rock", "My 2", "Pop 3"}));
    EXPECT_EQ(Captions(e.T(), rock), (Lines{"Rock 1", "Rock 2"}));
    // One step for each node of the copied branch, including those already present: Rock, Rock 1,
    // Rock 2 and Pop 3.
    EXPECT_EQ(steps, 4);
    e.ExpectSurvivesReload();

    // Esc during the walk stops it; commands wait meanwhile.
    Editing s;
    s.Select("Pop");
    s.editor->nCopyClick();
    s.Select("Mine");
    s.editor->ProcessMessages = [&] {
        EXPECT_TRUE(s.editor->Busy());
        // Mine is selected, so if this deletion were carried out the check after the merge would
        // find no Mine at all.
        s.editor->nDelClick();  // refused while merging
        s.editor->Abort();
    };
    s.editor->nIncorporateClick();
    // Stopping at the first callback leaves Mine without a single node of Pop.
    EXPECT_EQ(Captions(s.T(), s.N("Mine")), (Lines{"My 1", "My 2"}));
    EXPECT_FALSE(s.editor->Busy());
}

TEST(TreeEditor, DragRules)
{
    // A refused drag must leave the source where it was, so parentAfter then names its old parent.
    // For the root Mine dropped on Fav A that is "", the same value as for a node moved to the top
    // level.
    const struct {
        const char* name;
        const char* source;
        const char* target;  // "" for below the last row
        bool expandTarget;
        bool moved;
        const char* parentAfter;  // "" for the top level
    } cases[] = {
        {"station onto a station", "My 1", "Fav A", false, true, "Favourites"},
        {"station onto a root", "My 2", "Favourites", false, true, "Favourites"},
        {"root before a root", "Empty", "Recent", false, true, ""},
        {"root onto a station", "Mine", "Fav A", false, false, ""},
        {"station of a read-only group", "Pop 3", "Mine", false, false, "Pop"},
        {"into a read-only group", "My 1", "Pop 3", false, false, "Mine"},
        {"a group into itself", "Rock", "Rock 1", true, false, "Pop"},
        {"station below the rows", "My 1", "", false, true, ""},
        {"root below the rows", "Mine", "", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, so an earlier move cannot change the start of the next one.
        Editing e;
        if (c.expandTarget) e.T().SetExpanded(e.N(c.source), true);
        const NodeHandle s = e.N(c.source);
        const NodeHandle t = *c.target ? e.N(c.target) : NoNode;
        EXPECT_EQ(e.editor->DragNode(s, t), c.moved);
        // Asked through the handle taken before the drag: a move keeps the node's handle valid.
        const NodeHandle parent = e.T().Parent(s);
        EXPECT_EQ(parent == NoNode ? std::string() : e.T().Caption(parent), c.parentAfter);
        // A station dropped below the rows cannot stay a plain station at the top level, so it has
        // to come out with the user group's id.
        if (c.moved && parent == NoNode && std::string(c.source) == "My 1") {
            EXPECT_EQ(e.tree->IdOf(s), TPlayListTree::UserGroupId) << "a proper user root";
            e.T().SetSelected(s);
        }
        e.ExpectSurvivesReload();
    }
}

TEST(TreeEditor, DeleteStationsByIdAcrossGroups)
{
    Editing e;
    e.Select("Favourites");
    ASSERT_TRUE(e.editor->AddStation(100002, "My 2"));
    EXPECT_FALSE(e.editor->AddStation(100002, "My 2")) << "already there";
    e.Select("Pop 3");
    EXPECT_FALSE(e.editor->AddStation(100002, "My 2")) << "read-only group";
    e.Select("My 2");
    e.editor->nCopyClick();
    // Goes by id and takes both copies, the one in Favourites and the one in Mine. The latter is
    // also the node on the clipboard.
    e.editor->DeleteStationsById(100002);
    EXPECT_EQ(Captions(e.T(), e.N("Favourites")), (Lines{"Fav A"}));
    EXPECT_EQ(Captions(e.T(), e.N("Mine")), (Lines{"My 1"}));
    EXPECT_EQ(e.editor->Clipboard(), NoNode) << "a deleted clipboard node is forgotten";
    const Lines saved = e.Shape();
    // There is no SaveTree before this reload, so the deletion must have written the files itself.
    // The rename below is held to the same.
    e.Reload();
    EXPECT_EQ(e.Shape(), saved) << "the removal was saved";

    e.editor->RenameStationNodes(100001, "Renamed");
    e.Reload();
    EXPECT_EQ(Captions(e.T(), e.N("Mine")), (Lines{"Renamed"}));
}

TEST(TreeEditor, GroupsFindAndSort)
{
    Editing e;
    e.Select("Mine");
    // The caption "Zed" goes to a root and not into Mine, because Mine is collapsed and has
    // children.
    e.editor->AddGroup("Zed");  // collapsed root with children: a new root before it
    EXPECT_EQ(e.tree->IdOf(e.T().Child(NoNode, 4)), TPlayListTree::UserGroupId);
    e.Select("Zed");
    // In the tree file "=" separates a root's caption from its file name, as in "Pop=pop.dat", so
    // one inside the caption would split the line in the wrong place.
    e.editor->RenameGroup("A=B");
    EXPECT_EQ(e.T().Caption(e.T().Child(NoNode, 4)), "A-B") << "a root caption has no \"=\"";
    e.Select("Pop 3");
    e.editor->AddGroup("Nope");
    EXPECT_EQ(e.N("Nope"), NoNode) << "never inside a read-only group";
    e.Select("My 2");
    e.editor->AddGroup("Alpha");
    EXPECT_EQ(Captions(e.T(), e.N("Mine")), (Lines{"My 1", "Alpha", "My 2"}));

    e.Select("Mine");
    e.editor->nSortClick();
    EXPECT_EQ(Captions(e.T(), e.N("Mine")), (Lines{"Alpha", "My 1", "My 2"}));
    e.ExpectSurvivesReload();

    // With nothing selected the search begins at the top. Each hit becomes the selection, and so
    // the next search with 1 as second argument goes on from Rock to Rock 1.
    e.T().SetSelected(NoNode);
    EXPECT_TRUE(e.editor->FindNode("rock", 1, true, false, 0));
    EXPECT_EQ(e.T().Caption(e.T().Selected()), "Rock");
    EXPECT_TRUE(e.editor->FindNode("rock", 1, true, false, 0));
    EXPECT_EQ(e.T().Caption(e.T().Selected()), "Rock 1");
    EXPECT_FALSE(e.editor->FindNode("Rock 1", 1, true, true, 1)) << "the search starts after S";
    EXPECT_EQ(e.editor->FoundNode(), NoNode);
    // With 0 as second argument the search starts over: Rock lies above the selected Rock 1 and is
    // found all the same, whatever the case of its letters.
    EXPECT_TRUE(e.editor->FindNode("ROCK", 0, true, false, 1));
    EXPECT_EQ(e.T().Caption(e.T().Selected()), "Rock");
    EXPECT_TRUE(e.editor->FindNode("fav", 0, true, false, 0));
    // The hit is Fav A and not the root Favourites above it, although "fav" begins both captions.
    EXPECT_EQ(e.T().Caption(e.editor->FoundNode()), "Fav A");
    e.Select("Favourites");
    // Deleting the found node must clear FoundNode, or it would keep a handle to a node that is
    // gone.
    e.editor->DeleteNode(e.N("Fav A"));
    EXPECT_EQ(e.editor->FoundNode(), NoNode);
}

TEST(TreeEditor, SortOrdersNamesAsTheirReadersDo)
{
    struct Restore {
        // The language is a global shared with other tests. The destructor puts it back on every
        // way out of this one.
        std::string language = CurrentLanguage;
        ~Restore() { CurrentLanguage = language; }
    } restore;
    CurrentLanguage = "eng";
    Editing e;
    // The two escapes are the UTF-8 bytes of one letter, a C with a caron. Compared byte by byte,
    // My 1 and My 2 would come first and that name last, after "triple j".
    for (const char* name : {"triple j", "\xC4\x8CRo Radio Wave", "alpha"}) {
        e.Select("My 1");
        e.editor->AddGroup(name);
    }
    e.Select("Mine");
    e.editor->nSortClick();
    // Accented capitals among their letters, small letters beside capitals.
    EXPECT_EQ(Captions(e.T(), e.N("Mine")),
              (Lines{"alpha", "\xC4\x8CRo Radio Wave", "My 1", "My 2", "triple j"}));
}

TEST(TreeEditor, MenuFollowsTheSelectedNode)
{
    // Pop refuses every edit even with a full clipboard, while Rock 1 inside it still allows
    // EditRadio. Paste is off for Fav A because nothing was copied, and on for My 1, where
    // Incorporate stays off since a station cannot take in a branch.
    const struct {
        const char* selected;
        bool clipboard;
        bool addRadio, editRadio, modifyGroup, cut, paste, incorporate, testRadio, delFavorite;
    } cases[] = {
        {"Fav A", false, true, true, false, true, false, false, true, true},
        {"Favourites", true, true, false, false, false, true, true, true, true},
        {"Pop", true, false, false, false, false, false, false, true, false},
        {"Rock 1", true, false, true, false, false, false, false, false, false},
        {"Mine", true, true, false, true, true, true, true, true, false},
        {"My 1", true, true, true, false, true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Editing e;
        if (c.clipboard) {
            // Copied before the row's own node is selected, because copying acts on the selection
            // and the menu state must be read for the other node.
            e.Select("My 2");
            e.editor->nCopyClick();
        }
        e.Select(c.selected);
        const TTreeMenuState m = e.editor->MenuState();
        EXPECT_EQ(m.AddRadio, c.addRadio);
        EXPECT_EQ(m.EditRadio, c.editRadio);
        EXPECT_EQ(m.ModifyGroup, c.modifyGroup);
        EXPECT_EQ(m.Cut, c.cut);
        EXPECT_EQ(m.Paste, c.paste);
        EXPECT_EQ(m.Incorporate, c.incorporate);
        EXPECT_EQ(m.TestRadio, c.testRadio);
        EXPECT_EQ(m.DelFavoriteShown, c.delFavorite);
    }
}
