/*
 * Carries out the editing commands of the station tree on the selected node, along with search,
 * dragging, sorting and the station editor's changes by id. A typical edit tests for a read-only
 * root, loads the group it touches, changes the tree core and marks the tree changed; the station
 * routines also save at once. The clipboard and the found node are bare handles, checked for
 * existence when they are read. A merge may let messages through between nodes, so the menu,
 * search and drag commands refuse to run until it ends.
 */
#include "ui/playlist/TreeEditor.h"

#include <QCollator>

#include <algorithm>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageUQt.h"

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

// The branch below a node as it stood when a command began, so that placing copies cannot
// feed the walk that makes them.
struct TSnapshotNode {
    int Depth;  // 1 for the node's children
    TNodeFields Fields;
    int Id;
};

// The top node has depth 0 and is left out. MergeGroup relies on a parent being listed before its
// children.
std::vector<TSnapshotNode> Snapshot(const TTreeCore& t, NodeHandle top)
{
    std::vector<TSnapshotNode> out;
    t.VisitBranch(top, [&](NodeHandle n, int depth) {
        if (depth > 0) out.push_back({depth, t.Fields(n), GetNodeID(t, n)});
    });
    return out;
}

}  // namespace

// ---- tests and the menu

bool TTreeEditor::CanDelete(NodeHandle node) const
{
    // ToolsAgree can only veto: a node that is not editable is refused before it is asked, and
    // without the callback editability decides alone.
    if (!tree_.IsEditable(node)) return false;
    return !ToolsAgree || ToolsAgree(node);
}

NodeHandle TTreeEditor::Clipboard() const
{
    // A clipboard node deleted since (with its branch, by any command) is gone for good.
    return Items().Exists(clipboard_) ? clipboard_ : NoNode;
}

NodeHandle TTreeEditor::FoundNode() const
{
    return Items().Exists(found_) ? found_ : NoNode;
}

TTreeMenuState TTreeEditor::MenuState() const
{
    const NodeHandle s = Selected();
    const bool ro = tree_.IsReadOnlyRoot(s);
    const bool station = tree_.IsStation(s);
    const bool exists = Items().Exists(s);
    TTreeMenuState m;
    m.AddRadio = !ro;
    m.EditRadio = station;
    m.ModifyGroup = exists && !station && tree_.IsEditable(s);
    m.Cut = CanDelete(s);
    m.Paste = Clipboard() != NoNode && !ro;
    // Pasting beside a station is possible, but a merge needs a group to merge into.
    m.Incorporate = Clipboard() != NoNode && !station && !ro;
    // In a read-only group only the root itself offers the test; elsewhere any existing node does.
    m.TestRadio = exists && (!ro || Items().IsRoot(s));
    // Without the exists test, no selection and no favourites root could both be NoNode and
    // compare equal.
    m.DelFavoriteShown =
        exists && tree_.GetRootOf(s) == tree_.FindRoot(TPlayListTree::FavoritesGroupId);
    m.DelFavoriteEnabled = m.DelFavoriteShown && tree_.IsEditable(s);
    return m;
}

NodeHandle TTreeEditor::AddChild(NodeHandle parent, int position, const TNodeFields& fields, int id)
{
    TTreeCore::Branch branch;
    branch.Add(-1, fields, id);
    return Items().Attach(parent, position, std::move(branch));
}

// ---- groups

void TTreeEditor::AddGroup(const std::string& caption)
{
    if (merging_ || Trim(caption).empty()) return;
    TTreeCore& t = Items();
    const NodeHandle s = Selected();
    // The group dialog stays open while the selection moves: a read-only group takes nothing.
    if (t.Exists(s) && tree_.IsReadOnlyRoot(s)) return;
    // An unloaded root has no child nodes in memory, so its flag tells whether it counts as having
    // children.
    const bool collapsedRootWithChildren =
        t.Exists(s) && t.IsRoot(s) && !t.Expanded(s) &&
        (t.ChildCount(s) > 0 || (!t.Loaded(s) && t.HasChildrenFlag(s)));
    // The selection decides the place. A station, or a closed sub-group with children, gets the
    // new group at its own row; an open or childless group gets it inside; no selection, or a
    // closed root with children, leads to a new user root.
    if (t.Exists(s) && !collapsedRootWithChildren) {
        // The stored nodes have to be in memory before a new one joins them.
        tree_.EnsureGroupLoaded(tree_.GetRootOf(s));
        TNodeFields f;
        f.Caption = caption;
        f.ImageIndex = f.SelectedIndex = 1;
        if (tree_.IsStation(s)) {
            AddChild(t.Parent(s), t.Row(s), f, TPlayListTree::SubGroupId);
        } else if (t.Expanded(s)) {
            AddChild(s, -1, f, TPlayListTree::SubGroupId);
        } else if (t.ChildCount(s) == 0) {
            t.SetSelected(AddChild(s, -1, f, TPlayListTree::SubGroupId));
            // The parent had no children until now, so its flag must be raised along with the
            // first one.
            t.SetHasChildrenFlag(s, true);
        } else {
            AddChild(t.Parent(s), t.Row(s), f, TPlayListTree::SubGroupId);
        }
    } else {
        TNodeFields f;
        f.Caption = RootCaption(caption);
        f.ImageIndex = f.SelectedIndex = tree_.NextRootImageIndex();
        TTreeCore::Branch branch;
        branch.Add(-1, f, TPlayListTree::UserGroupId);
        branch.SetRootText(
            0, RootText(IntToStr(TPlayListTree::UserGroupId), tree_.NewUserGroupFileName()));
        const NodeHandle root = t.Attach(NoNode, t.Exists(s) ? t.Row(s) : -1, std::move(branch));
        // The new root has no stored nodes to read, so it counts as loaded; otherwise expanding it
        // would try to read its group file.
        t.SetLoaded(root, true);
        t.SetHasChildrenFlag(root, false);
    }
    tree_.MarkTreeChanged();
}

void TTreeEditor::RenameGroup(const std::string& caption)
{
    if (merging_ || Trim(caption).empty()) return;
    const NodeHandle s = Selected();
    if (!tree_.IsEditable(s) || tree_.IsStation(s)) return;
    // Root captions go into a list that ends a caption at "=", so they are made fit for it; a
    // sub-group keeps the text as typed.
    Items().SetCaption(s, Items().IsRoot(s) ? RootCaption(caption) : caption);
    tree_.MarkTreeChanged();
}

// ---- clipboard

void TTreeEditor::nCutClick()
{
    if (merging_ || !CanDelete(Selected())) return;
    // Cutting only remembers the node. It stays in the tree until a paste or merge has copied it.
    clipboard_ = Selected();
    cut_ = true;
}

void TTreeEditor::nCopyClick()
{
    // The cut mark stays: a Copy after an unpasted Cut still moves.
    if (merging_ || !Items().Exists(Selected())) return;
    clipboard_ = Selected();
}

void TTreeEditor::nPasteClick()
{
    const NodeHandle source = Clipboard();
    if (merging_ || source == NoNode) return;
    if (Items().Exists(Selected()) && tree_.IsReadOnlyRoot(Selected())) return;
    // The copy is made before the source is deleted, so when no copy results, the source, the
    // clipboard and the cut mark all stay as they were.
    const NodeHandle copy = tree_.CopySubtree(source, Selected());
    if (copy == NoNode) return;
    // Asked anew because the answer may have changed since the cut, or a later Copy may have put a
    // read-only node on the clipboard while the cut mark stayed. The paste then leaves the source
    // in place.
    if (cut_ && CanDelete(source)) {
        DeleteNode(source);
        clipboard_ = NoNode;
    }
    // Cleared even when the source stays, so pasting the same node again is a plain copy.
    cut_ = false;
    tree_.MarkTreeChanged();
    Items().SetSelected(copy);
}

void TTreeEditor::nIncorporateClick()
{
    const NodeHandle source = Clipboard();
    const NodeHandle target = Selected();
    if (merging_ || source == NoNode || tree_.IsReadOnlyRoot(target)) return;
    if (!MergeGroup(source, target)) return;
    // The source may have been deleted by a message handled during the merge, so its existence is
    // tested first.
    if (cut_ && Items().Exists(source) && CanDelete(source)) {
        DeleteNode(source);
        clipboard_ = NoNode;
    }
    cut_ = false;
    tree_.MarkTreeChanged();
}

bool TTreeEditor::MergeGroup(NodeHandle source, NodeHandle target)
{
    TTreeCore& t = Items();
    if (merging_ || !t.Exists(source) || !t.Exists(target)) return false;
    // A group cannot be merged into itself or into its own branch, and a station cannot take
    // children.
    if (t.InBranch(target, source) || tree_.IsStation(target)) return false;
    tree_.EnsureGroupLoaded(tree_.GetRootOf(source));
    tree_.EnsureGroupLoaded(tree_.GetRootOf(target));
    // Taken after both groups are loaded, so that it holds the stored nodes too, and before the
    // first copy is placed.
    const auto nodes = Snapshot(t, source);
    merging_ = true;
    abort_ = false;
    std::vector<NodeHandle> copyAt{target};  // the copy of the parent at each depth
    for (const auto& n : nodes) {
        if (ProcessMessages) ProcessMessages();
        // Handling messages may have set the abort flag or deleted the target, so both are checked
        // before each node.
        if (abort_ || !t.Exists(target)) break;
        // Entry d holds the copy that receives nodes of depth d + 1. For depths 1, 2, 2, 1 the
        // list is cut to 1, 2, 2 and 1 entries in turn: the second node of depth 2 lands beside
        // the first, and the last node goes under the target again.
        copyAt.resize(n.Depth);
        const NodeHandle parent = copyAt[n.Depth - 1];
        if (!t.Exists(parent)) break;
        NodeHandle same = NoNode;
        for (int i = 0; i < t.ChildCount(parent) && same == NoNode; ++i) {
            const NodeHandle c = t.Child(parent, i);
            // Sub-groups can share an id, so the caption must match as well. A matching group is
            // reused and its contents merged; copies placed earlier in this run are matched too,
            // so twins in the source end up as one.
            if (GetNodeID(t, c) == n.Id && t.Caption(c) == n.Fields.Caption) same = c;
        }
        if (same == NoNode) {
            TNodeFields f = n.Fields;
            f.SelectedIndex = f.ImageIndex;
            same = AddChild(parent, -1, f, n.Id);
            t.SetHasChildrenFlag(parent, true);
        }
        copyAt.push_back(same);
    }
    abort_ = false;
    merging_ = false;
    return true;
}

// ---- deleting

void TTreeEditor::DeleteNode(NodeHandle node)
{
    TTreeCore& t = Items();
    if (!t.Exists(node)) return;
    // The handles are dropped while the branch still exists, because InBranch could not place them
    // in it afterwards.
    if (t.InBranch(found_, node)) SetFound(NoNode);
    if (t.InBranch(clipboard_, node)) {
        clipboard_ = NoNode;
        // The cut mark goes with its node; left set, it would turn the next copy and paste into a
        // move.
        cut_ = false;
    }
    tree_.DeleteNode(node);
}

void TTreeEditor::nDelClick()
{
    const NodeHandle s = Selected();
    if (merging_ || Items().Count() == 0 || !CanDelete(s)) return;
    DeleteNode(s);
    tree_.MarkTreeChanged();
}

// ---- search

void TTreeEditor::SetFound(NodeHandle node)
{
    // Read before found_ changes, since both the row losing the colours and the row gaining them
    // need redrawing. A deleted node comes back as NoNode.
    const NodeHandle old = FoundNode();
    found_ = node;
    if (old != node) {
        Items().Refresh(old);
        Items().Refresh(node);
    }
}

void TTreeEditor::ResetFind()
{
    SetFound(NoNode);
}

bool TTreeEditor::FindNode(const std::string& text, int direction, bool highlight, bool matchCase,
                           int mode)
{
    if (merging_) return false;
    TTreeCore& t = Items();
    const NodeHandle s = t.Exists(Selected()) ? Selected() : NoNode;
    const bool down = direction != 0;
    const std::string wanted = matchCase ? text : UpperCase(text);
    const auto matches = [&](NodeHandle n) {
        const std::string caption = matchCase ? t.Caption(n) : UpperCase(t.Caption(n));
        // Without matchCase, mode 1 finds "Jazz" for "jazz" but not "Jazz FM"; any other mode
        // finds both.
        return mode == 1 ? caption == wanted : Contains(caption, wanted);
    };
    NodeHandle cur;
    if (s != NoNode) {
        tree_.EnsureGroupLoaded(s);
        // Starting one step beyond the selection lets a repeated search move on to the next hit.
        // The walk ends at NoNode and does not wrap round.
        cur = down ? tree_.NextLoading(s) : tree_.PrevLoading(s);
    } else {
        cur = down ? t.First() : tree_.LastNodeLoading();
    }
    NodeHandle hit = NoNode;
    while (cur != NoNode) {
        tree_.EnsureGroupLoaded(cur);
        if (matches(cur)) {
            hit = cur;
            break;
        }
        cur = down ? tree_.NextLoading(cur) : tree_.PrevLoading(cur);
    }
    if (hit != NoNode) {
        // A hit inside closed groups has no visible row, so its parents are opened up to the root
        // before it is scrolled to.
        for (NodeHandle p = t.Parent(hit); p != NoNode; p = t.Parent(p)) tree_.SetExpanded(p, true);
        t.SetSelected(hit);
        t.MakeVisible(hit);
    }
    // A highlighted search without a hit clears the earlier mark; one without highlight leaves
    // that mark alone.
    if (highlight) SetFound(hit);
    return hit != NoNode;
}

// ---- the station editor's routines

NodeHandle TTreeEditor::FindStationNode(NodeHandle parent, int id, const std::string& caption) const
{
    const TTreeCore& t = Items();
    for (int i = 0; i < t.ChildCount(parent); ++i) {
        const NodeHandle c = t.Child(parent, i);
        // Top-level nodes carry a root id instead of a node id. Only direct children are compared,
        // not deeper levels.
        const int cid = parent == NoNode ? GetRootID(t, c) : GetNodeID(t, c);
        if (cid == id && t.Caption(c) == caption) return c;
    }
    return NoNode;
}

bool TTreeEditor::AddStation(int id, const std::string& caption)
{
    TTreeCore& t = Items();
    const NodeHandle s = Selected();
    // Without a selection there is no group to put it in: a top-level node needs a group file.
    if (merging_ || !t.Exists(s) || tree_.IsReadOnlyRoot(s)) return false;
    TNodeFields f;
    f.Caption = caption;
    f.ImageIndex = f.SelectedIndex = 0;
    NodeHandle added = NoNode;
    // On a station the new one takes its row in the same group; on a group it becomes a child. If
    // the id and caption are already there together, the call returns false and nothing is changed
    // or saved.
    if (tree_.IsStation(s)) {
        if (FindStationNode(t.Parent(s), id, caption) == NoNode)
            added = AddChild(t.Parent(s), t.Row(s), f, id);
    } else {
        // Loaded first so that the duplicate test sees the stored stations as well.
        tree_.EnsureGroupLoaded(s);
        if (FindStationNode(s, id, caption) == NoNode) {
            added = AddChild(s, -1, f, id);
            t.SetHasChildrenFlag(s, true);
        }
    }
    if (added == NoNode) return false;
    t.SetSelected(added);
    tree_.MarkTreeChanged();
    tree_.SaveTree();
    return true;
}

void TTreeEditor::RenameStationNodes(int id, const std::string& caption)
{
    tree_.LoadEditableGroups();
    TTreeCore& t = Items();
    for (int i = 0; i < t.ChildCount(NoNode); ++i) {
        t.VisitBranch(t.Child(NoNode, i), [&](NodeHandle n, int depth) {
            // Depth 0 is the root, whose id is not a station's. Read-only groups already in memory
            // are renamed too, unlike in DeleteStationsById, which passes them over.
            if (depth > 0 && GetNodeID(t, n) == id) t.SetCaption(n, caption);
        });
    }
    tree_.MarkTreeChanged();
    tree_.SaveTree();
}

void TTreeEditor::DeleteStationsById(int id)
{
    tree_.LoadEditableGroups();
    TTreeCore& t = Items();
    // Collected first, since deleting during the visit would change the branch being walked.
    std::vector<NodeHandle> doomed;
    for (int i = 0; i < t.ChildCount(NoNode); ++i) {
        const NodeHandle root = t.Child(NoNode, i);
        if (tree_.IsReadOnlyRoot(root)) continue;
        t.VisitBranch(root, [&](NodeHandle n, int depth) {
            if (depth > 0 && GetNodeID(t, n) == id) doomed.push_back(n);
        });
    }
    for (NodeHandle n : doomed) {
        if (!t.Exists(n)) continue;  // inside a branch already deleted
        DeleteNode(n);
        tree_.MarkTreeChanged();
    }
    tree_.SaveTree();
}

// ---- dragging

bool TTreeEditor::DragNode(NodeHandle source, NodeHandle target)
{
    TTreeCore& t = Items();
    if (merging_ || !t.Exists(source) || source == target) return false;
    if (target != NoNode && (!t.Exists(target) || t.InBranch(target, source))) return false;
    // Roots can only change places among themselves. Move's last argument is the node to stand
    // before, so a root dropped on another goes in front of it, and NoNode puts it last.
    if (t.IsRoot(source)) {
        if (target == NoNode) {
            t.Move(source, NoNode, NoNode);
        } else if (t.IsRoot(target)) {
            t.Move(source, NoNode, target);
        } else {
            return false;
        }
        tree_.MarkTreeChanged();
        return true;
    }
    if (tree_.IsReadOnlyRoot(source)) return false;
    if (target == NoNode) {
        // Below the last row a node becomes a group of its own, with its own file.
        tree_.EnsureGroupLoaded(tree_.GetRootOf(source));
        t.Move(source, NoNode, NoNode);
        // Called after the move because it expects a node that already stands at the top level.
        tree_.MakeUserRoot(source);
        tree_.MarkTreeChanged();
        return true;
    }
    if (tree_.IsReadOnlyRoot(target)) return false;
    tree_.EnsureGroupLoaded(tree_.GetRootOf(source));
    tree_.EnsureGroupLoaded(tree_.GetRootOf(target));
    // Kept now, because after the move Parent(source) is the new parent.
    const NodeHandle oldParent = t.Parent(source);
    // A root, or an open or childless group, takes the node as its last child. On a station, or a
    // closed group with children, the node goes in front of the target as its sibling.
    if (t.IsRoot(target)) {
        t.Move(source, target, NoNode);
    } else if (tree_.IsStation(target)) {
        t.Move(source, t.Parent(target), target);
    } else if (t.ChildCount(target) > 0 && !t.Expanded(target)) {
        t.Move(source, t.Parent(target), target);
    } else {
        t.Move(source, target, NoNode);
    }
    t.SetHasChildrenFlag(t.Parent(source), true);
    // A group that lost its last child must drop the flag, or StationTreeModel::hasChildren would
    // still report children.
    if (oldParent != NoNode) t.SetHasChildrenFlag(oldParent, t.ChildCount(oldParent) > 0);
    tree_.MarkTreeChanged();
    return true;
}

// ---- view commands

void TTreeEditor::SortChildren(NodeHandle parent)
{
    TTreeCore& t = Items();
    std::vector<NodeHandle> kids;
    for (int i = 0; i < t.ChildCount(parent); ++i) kids.push_back(t.Child(parent, i));
    // Names sort as a reader of the language expects: "ČRo" among the C's, not after "triple j".
    QCollator collator(LocaleOfLanguage(CurrentLanguage));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<NodeHandle> sorted = kids;
    // The stable sort leaves captions that compare equal in their present order, so sorting again
    // changes nothing.
    std::stable_sort(sorted.begin(), sorted.end(), [&](NodeHandle a, NodeHandle b) {
        return collator.compare(QString::fromStdString(t.Caption(a)),
                                QString::fromStdString(t.Caption(b))) < 0;
    });
    // Otherwise nodes move one at a time. Children C, A, B should become A, B, C: A goes before C,
    // giving A, C, B; then B goes before C, and C needs no move.
    if (sorted == kids) return;
    // Each node goes before the one that must follow it; the last stays where the others left.
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
        if (t.Child(parent, static_cast<int>(i)) != sorted[i])
            t.Move(sorted[i], parent, t.Child(parent, static_cast<int>(i)));
}

void TTreeEditor::nSortClick()
{
    const NodeHandle s = Selected();
    if (merging_ || !Items().Exists(s)) return;
    tree_.EnsureGroupLoaded(s);
    SortChildren(s);
    // A read-only group is sorted in memory only, without marking the tree changed.
    if (!tree_.IsReadOnlyRoot(s)) tree_.MarkTreeChanged();
}

void TTreeEditor::nSortSubtreeClick()
{
    const NodeHandle s = Selected();
    if (merging_ || !Items().Exists(s)) return;
    tree_.EnsureGroupLoaded(s);
    // The groups are listed before any is sorted, because sorting moves nodes the visit would
    // still be walking over.
    std::vector<NodeHandle> groups;
    Items().VisitBranch(s, [&](NodeHandle n, int) {
        if (Items().ChildCount(n) > 1) groups.push_back(n);
    });
    for (NodeHandle g : groups) SortChildren(g);
    // Saved like the other sorts: a sorted group that came back unsorted would look broken.
    if (!tree_.IsReadOnlyRoot(s)) tree_.MarkTreeChanged();
}

void TTreeEditor::nSortAllClick()
{
    if (merging_) return;
    // No group is loaded here: the roots are sorted, then the groups already in memory.
    SortChildren(NoNode);
    std::vector<NodeHandle> groups;
    for (int i = 0; i < Items().ChildCount(NoNode); ++i)
        Items().VisitBranch(Items().Child(NoNode, i), [&](NodeHandle n, int) {
            if (Items().ChildCount(n) > 1) groups.push_back(n);
        });
    for (NodeHandle g : groups) SortChildren(g);
    if (!tree_.IsReadOnlyRoot(Selected())) tree_.MarkTreeChanged();
}

void TTreeEditor::ExpandSubtree(NodeHandle node, bool expand)
{
    if (merging_ || !Items().Exists(node)) return;
    // Closing needs no load, since an unloaded group has nothing in memory to close.
    if (expand) tree_.EnsureGroupLoaded(node);
    std::vector<NodeHandle> groups;
    Items().VisitBranch(node, [&](NodeHandle n, int) {
        if (Items().ChildCount(n) > 0) groups.push_back(n);
    });
    for (NodeHandle g : groups) tree_.SetExpanded(g, expand);
}

void TTreeEditor::ExpandAll(bool expand)
{
    if (merging_) return;
    if (expand) tree_.LoadAllGroups();
    for (int i = 0; i < Items().ChildCount(NoNode); ++i)
        ExpandSubtree(Items().Child(NoNode, i), expand);
}

}  // namespace sorvel
