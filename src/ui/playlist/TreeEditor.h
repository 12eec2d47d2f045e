#pragma once
// Editing the station tree: groups added and renamed, nodes cut, copied, pasted, merged,
// deleted, dragged and sorted, the tree search, and the routines the station editor calls to
// keep the tree in step with the user station table. Plain C++ over TPlayListTree; the playlist
// window's menu, keys, drags and dialogs forward here.
#include <functional>
#include <string>

#include "ui/playlist/PlayListTree.h"

namespace sorvel {

// Which pop-up menu items the selected node allows.
struct TTreeMenuState {
    bool AddRadio = false;   // also add group, import and export
    bool EditRadio = false;  // also set channel
    bool ModifyGroup = false;
    bool Cut = false;  // also delete
    bool Paste = false;
    bool Incorporate = false;
    bool TestRadio = false;         // also the tree generator
    bool DelFavoriteShown = false;  // in the favourites: remove offered instead of add
    bool DelFavoriteEnabled = false;
};

class TTreeEditor {
public:
    explicit TTreeEditor(TPlayListTree& tree) : tree_(tree) {}

    // The open station tools are asked before a node goes; all agree unless set.
    std::function<bool(NodeHandle)> ToolsAgree;
    // Runs pending window messages between the steps of a merge, so Esc can stop it.
    std::function<void()> ProcessMessages;

    TTreeMenuState MenuState() const;
    bool CanDelete(NodeHandle node) const;
    // While a merge runs every tree command waits; only Esc (Abort) is heard.
    bool Busy() const { return merging_; }
    void Abort() { abort_ = true; }

    // Groups (the group dialog). "A" adds, "M" renames the selected group.
    void AddGroup(const std::string& caption);
    void RenameGroup(const std::string& caption);

    // Clipboard.
    void nCutClick();
    void nCopyClick();
    void nPasteClick();
    void nIncorporateClick();
    NodeHandle Clipboard() const;
    bool CutMark() const { return cut_; }

    // Delete (and Ctrl+Delete): the selected node with its branch, when it may go.
    void nDelClick();
    void DeleteNode(NodeHandle node);
    bool MergeGroup(NodeHandle source, NodeHandle target);

    // direction 0 up, 1 down; mode 0 vague (contains), 1 exact.
    bool FindNode(const std::string& text, int direction, bool highlight, bool matchCase, int mode);
    NodeHandle FoundNode() const;
    void ResetFind();

    // The station editor's routines.
    bool AddStation(int id, const std::string& caption);
    void RenameStationNodes(int id, const std::string& caption);
    void DeleteStationsById(int id);
    NodeHandle FindStationNode(NodeHandle parent, int id, const std::string& caption) const;

    // A drag inside the tree: source dropped on target (NoNode: below the last row). True when
    // something moved.
    bool DragNode(NodeHandle source, NodeHandle target);

    // The view sub-menu.
    void nSortClick();
    void nSortSubtreeClick();
    void nSortAllClick();
    void ExpandSubtree(NodeHandle node, bool expand);
    void ExpandAll(bool expand);

private:
    TTreeCore& Items() { return tree_.Items(); }
    const TTreeCore& Items() const { return tree_.Items(); }
    NodeHandle Selected() const { return Items().Selected(); }
    NodeHandle AddChild(NodeHandle parent, int position, const TNodeFields& fields, int id);
    void SortChildren(NodeHandle parent);
    void SetFound(NodeHandle node);

    TPlayListTree& tree_;
    NodeHandle clipboard_ = NoNode;
    bool cut_ = false;
    NodeHandle found_ = NoNode;
    bool merging_ = false;
    bool abort_ = false;
};

}  // namespace sorvel
