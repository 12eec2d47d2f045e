#include "stationdb/RadioTreeViewU.h"

#include <string_view>

#include "platform/PascalStr.h"
#include "stationdb/TreeFiles.h"

namespace sorvel {

namespace {

// Cuts the text before the next "/" off rest; the whole rest when there is none.
std::string_view CutField(std::string_view& rest)
{
    const size_t slash = rest.find('/');
    std::string_view field = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    return field;
}

int NumberField(std::string_view& rest)
{
    return StrToIntDef(CutField(rest), -1);
}

struct TLine {
    TNodeFields fields;
    std::string idText;
};

// Image/State/ID/<rest>; the rest is left in `rest`.
TLine CutLine(std::string_view& rest)
{
    TLine line;
    line.fields.ImageIndex = NumberField(rest);
    line.fields.SelectedIndex = line.fields.ImageIndex;
    line.fields.StateIndex = NumberField(rest);
    line.idText = std::string(CutField(rest));
    return line;
}

std::string FormatLine(const TNodeFields& f, int id)
{
    return IntToStr(f.ImageIndex) + "/" + IntToStr(f.StateIndex) + "/" + IntToStr(id) + "/" +
           f.Caption;
}

int IndentOf(std::string_view line)
{
    size_t n = 0;
    while (n < line.size() && (line[n] == '\t' || line[n] == ' ')) ++n;
    return static_cast<int>(n);
}

}  // namespace

std::string RootText(const std::string& id, const std::string& fileName)
{
    return id + "," + fileName;
}

void SetRootData(TTreeCore& tree, NodeHandle node, const std::string& id,
                 const std::string& fileName)
{
    tree.SetRootText(node, RootText(id, fileName));
}

int GetRootInfo(const TTreeCore& tree, NodeHandle node, std::string& fileName)
{
    const std::string* text = tree.RootText(node);
    if (!text) {
        fileName.clear();
        return -1;
    }
    const size_t comma = text->find(',');
    if (comma == std::string::npos) {
        fileName = *text;
        return -1;
    }
    fileName = text->substr(comma + 1);
    return StrToIntDef(std::string_view(*text).substr(0, comma), -1);
}

int GetRootID(const TTreeCore& tree, NodeHandle node)
{
    std::string ignored;
    return GetRootInfo(tree, node, ignored);
}

void SetNodeID(TTreeCore& tree, NodeHandle node, int id)
{
    tree.SetNodeValue(node, id);
}

int GetNodeID(const TTreeCore& tree, NodeHandle node)
{
    return tree.NodeValue(node).value_or(-1);
}

void TRadioTreeView::LoadRoots(const std::vector<std::string>& lines)
{
    tree_.Clear();
    if (lines.empty()) return;
    TTreeCore::Branch roots;
    for (const auto& text : lines) {
        // A blank line (an extra line end at the end of the file) names no root.
        if (Trim(text).empty()) continue;
        std::string_view rest = text;
        TLine line = CutLine(rest);
        const size_t eq = rest.find('=');
        // A line without "=" has no caption: all of the rest names the file.
        std::string_view caption =
            eq == std::string_view::npos ? std::string_view{} : rest.substr(0, eq);
        std::string_view file = eq == std::string_view::npos ? rest : rest.substr(eq + 1);
        line.fields.Caption = std::string(caption);
        const int root = roots.Add(-1, line.fields, -1);
        roots.SetRootText(root, RootText(line.idText, std::string(file)));
        roots.MarkUnloaded(root);
    }
    tree_.Attach(NoNode, -1, std::move(roots));
}

void TRadioTreeView::SaveRoots(std::vector<std::string>& lines) const
{
    for (int i = 0; i < tree_.ChildCount(NoNode); ++i) {
        const NodeHandle root = tree_.Child(NoNode, i);
        std::string file;
        const int id = GetRootInfo(tree_, root, file);
        TNodeFields f = tree_.Fields(root);
        // "=" ends the caption when the line is read back.
        f.Caption = StringReplaceAll(f.Caption, "=", "-");
        lines.push_back(FormatLine(f, id) + "=" + file);
    }
}

void TRadioTreeView::LoadChildren(const std::vector<std::string>& lines, NodeHandle node)
{
    const int nodeLevel = tree_.Level(node);
    TTreeCore::Branch branch;
    std::vector<int> levels;  // absolute level of each branch node
    bool first = true;
    int prev = -1;  // branch index of the previous node; -1 is node itself
    int prevLevel = nodeLevel;

    for (const auto& text : lines) {
        const int indent = IndentOf(text);
        std::string_view rest = std::string_view(text).substr(indent);
        // A blank line describes no node, not even the group itself.
        if (rest.empty()) continue;
        if (first) {
            first = false;
            TLine line = CutLine(rest);
            TNodeFields f = tree_.Fields(node);
            f.ImageIndex = f.SelectedIndex = line.fields.ImageIndex;
            f.StateIndex = line.fields.StateIndex;
            tree_.SetFields(node, f);
            if (!tree_.IsRoot(node)) SetNodeID(tree_, node, StrToIntDef(line.idText, -1));
            continue;
        }
        const int level = indent + nodeLevel;
        // Lines at or above the group's own level and lines that jump more than one level
        // deeper would place a node outside the group or nowhere: they are skipped.
        if (level <= nodeLevel || level > prevLevel + 1) continue;

        int parent;
        if (level == prevLevel + 1) {
            parent = prev;
        } else {
            int ancestor = prev;
            while (levels[ancestor] > level) ancestor = branch.ParentOf(ancestor);
            parent = branch.ParentOf(ancestor);
        }
        TLine line = CutLine(rest);
        line.fields.Caption = std::string(rest);
        prev = branch.Add(parent, line.fields, StrToIntDef(line.idText, -1));
        levels.push_back(level);
        prevLevel = level;
    }
    if (branch.Size() > 0) {
        // Only the top nodes of the branch go in as rows of node; their descendants come along.
        tree_.Attach(node, -1, std::move(branch));
    }
}

void TRadioTreeView::SaveSubtree(std::vector<std::string>& lines, NodeHandle node) const
{
    if (tree_.Count() == 0) return;
    const bool isRoot = tree_.IsRoot(node);
    tree_.VisitBranch(node, [&](NodeHandle n, int depth) {
        const int id = depth == 0 && isRoot ? GetRootID(tree_, n) : GetNodeID(tree_, n);
        lines.push_back(std::string(depth, '\t') + FormatLine(tree_.Fields(n), id));
    });
}

void TRadioTreeView::LoadChildrenFromFile(const std::string& fileName, NodeHandle node,
                                          const std::string& codePage)
{
    LoadChildren(ReadTreeLines(fileName, codePage), node);
}

void TRadioTreeView::SaveSubtreeToFile(const std::string& fileName, NodeHandle node) const
{
    std::vector<std::string> lines;
    SaveSubtree(lines, node);
    WriteTreeLines(fileName, lines);
}

void TRadioTreeView::VertScrolled(int min, int max, int pos, int clientHeight, int rowHeight)
{
    if (!OnVertScroll) return;
    const int maxPos = tree_.Count() > 0 && rowHeight != 0 ? max - clientHeight / rowHeight + 1 : 0;
    OnVertScroll(min, maxPos, pos);
}

}  // namespace sorvel
