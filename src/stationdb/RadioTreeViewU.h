#pragma once
// The station tree and its two text formats. The root list has one line per root:
//   Image/State/ID/Caption=FileName
// and a group file one line per node of a root's subtree, the group itself first and every
// descendant indented by one TAB per level below it:
//   Image/State/ID/Caption
// Number fields that are empty or not numbers read as -1; the caption is the last field, so it
// may hold "/" (but a root caption never holds "=").
#include <functional>
#include <string>
#include <vector>

#include "stationdb/TreeCore.h"

namespace sorvel {

// Node data: a root carries "<id>,<file name>", every other node its integer id.
std::string RootText(const std::string& id, const std::string& fileName);
void SetRootData(TTreeCore& tree, NodeHandle node, const std::string& id,
                 const std::string& fileName);
// The root's id (StrToIntDef of the text before the first ",", -1 when there is none) and its
// file name (the text after it, or the whole text).
int GetRootInfo(const TTreeCore& tree, NodeHandle node, std::string& fileName);
int GetRootID(const TTreeCore& tree, NodeHandle node);
void SetNodeID(TTreeCore& tree, NodeHandle node, int id);
// The node's id; -1 for a root or a node that carries none.
int GetNodeID(const TTreeCore& tree, NodeHandle node);

// MinPos, MaxPos, CurPos for the owner's own scroll bar: MaxPos is the last position at which
// the bottom row is visible, 0 when there is no row to measure.
using TVertScrollEvent = std::function<void(int minPos, int maxPos, int curPos)>;

class TRadioTreeView {
public:
    TTreeCore& Items() { return tree_; }
    const TTreeCore& Items() const { return tree_; }

    // Clears the tree, then one root per line, each showing an expand button.
    void LoadRoots(const std::vector<std::string>& lines);
    // One root-list line per root, in order; nothing for an empty tree.
    void SaveRoots(std::vector<std::string>& lines) const;
    // Builds node's subtree from group-file lines; the first line describes node itself. The
    // new nodes appear in one step, after every line was read.
    void LoadChildren(const std::vector<std::string>& lines, NodeHandle node);
    // The group-file lines of node and its branch.
    void SaveSubtree(std::vector<std::string>& lines, NodeHandle node) const;
    // The file must exist (EFileError otherwise); codePage decodes a file that is not UTF-8.
    void LoadChildrenFromFile(const std::string& fileName, NodeHandle node,
                              const std::string& codePage);
    void SaveSubtreeToFile(const std::string& fileName, NodeHandle node) const;

    TVertScrollEvent OnVertScroll;
    // Called by the view after it repainted: scroll range and position, the visible height and
    // the first row's height (0 when the tree is empty).
    void VertScrolled(int min, int max, int pos, int clientHeight, int rowHeight);

private:
    TTreeCore tree_;
};

}  // namespace sorvel
