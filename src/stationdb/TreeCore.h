#pragma once
// The station tree as plain data: nodes with captions, image indexes and the per-node data the
// tree files carry, addressed by handles that stay valid while their node lives and never name
// another node afterwards. Observers hear every change in the shape a view model needs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvel {

using NodeHandle = std::uint64_t;
inline constexpr NodeHandle NoNode = 0;

struct TNodeFields {
    std::string Caption;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1;
};

// Change notices. A parent of NoNode means the top level (the roots).
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void TreeAboutToReset() {}
    virtual void TreeReset() {}
    virtual void RowsAboutToBeInserted(NodeHandle /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsInserted(NodeHandle /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsAboutToBeRemoved(NodeHandle /*parent*/, int /*first*/, int /*last*/) {}
    virtual void RowsRemoved(NodeHandle /*parent*/, int /*first*/, int /*last*/) {}
    virtual void NodeChanged(NodeHandle /*node*/) {}
    virtual void ExpandedChanged(NodeHandle /*node*/, bool /*expanded*/) {}
    virtual void SelectionChanged(NodeHandle /*node*/) {}
    virtual void MakeVisible(NodeHandle /*node*/) {}
};

// Captions never carry TAB, CR or LF: the tree files are line- and TAB-structured.
std::string CleanCaption(std::string_view caption);

class TTreeCore {
    struct Node;

public:
    // A subtree built away from the tree and attached in one step, so a large group appears in
    // one notice and a failed load leaves nothing behind.
    class Branch {
    public:
        Branch();
        ~Branch();
        Branch(Branch&&) noexcept;
        Branch& operator=(Branch&&) noexcept;
        // Adds a last child of `parent` (an index Add returned, or -1 for a top node of the
        // branch) and returns the new node's index.
        int Add(int parent, const TNodeFields& fields, int nodeId);
        // A node attached as a root carries its root text and is shown with an expand button
        // and unloaded from the start, so an observer never sees a half-made root.
        void SetRootText(int index, std::string text);
        void MarkUnloaded(int index);
        int Size() const { return static_cast<int>(all_.size()); }
        int ParentOf(int index) const { return parents_[index]; }

    private:
        friend class TTreeCore;
        std::vector<std::unique_ptr<Node>> tops_;
        std::vector<Node*> all_;
        std::vector<int> parents_;
    };

    TTreeCore();
    ~TTreeCore();
    TTreeCore(const TTreeCore&) = delete;
    TTreeCore& operator=(const TTreeCore&) = delete;

    void AddObserver(ITreeObserver* observer);
    void RemoveObserver(ITreeObserver* observer);

    // Structure. position -1 (or past the end) appends.
    NodeHandle Insert(NodeHandle parent, int position, const TNodeFields& fields);
    // Attaches the branch's top nodes at position under parent; returns the first of them.
    NodeHandle Attach(NodeHandle parent, int position, Branch&& branch);
    void Delete(NodeHandle node);  // with its branch
    // Moves node with its branch under parent, before the sibling `before` (NoNode: appended).
    // The nodes keep their handles and state. Throws std::invalid_argument when parent lies in
    // node's branch or before is not a child of parent.
    void Move(NodeHandle node, NodeHandle parent, NodeHandle before);
    void Clear();

    bool Exists(NodeHandle node) const;
    int Count() const { return static_cast<int>(nodes_.size()); }
    NodeHandle Parent(NodeHandle node) const;  // NoNode for a root
    int Row(NodeHandle node) const;            // position among its siblings, -1 when missing
    int ChildCount(NodeHandle parent) const;   // NoNode: the number of roots
    NodeHandle Child(NodeHandle parent, int row) const;
    int Level(NodeHandle node) const;  // a root is level 0
    bool IsRoot(NodeHandle node) const;
    NodeHandle RootOf(NodeHandle node) const;
    // True when node is top or lies below it.
    bool InBranch(NodeHandle node, NodeHandle top) const;

    // Tree order: parent before children, depth first.
    NodeHandle First() const;
    NodeHandle Last() const;
    NodeHandle Next(NodeHandle node) const;
    NodeHandle Prev(NodeHandle node) const;
    NodeHandle LastDescendant(NodeHandle node) const;  // node itself when it has no children
    // Position in tree order over all nodes, and its inverse.
    int AbsoluteIndex(NodeHandle node) const;
    NodeHandle NodeAt(int absoluteIndex) const;
    // Calls visit(node, depth below top) for top and every node of its branch, in tree order.
    void VisitBranch(NodeHandle top, const std::function<void(NodeHandle, int)>& visit) const;

    // Display fields.
    const TNodeFields& Fields(NodeHandle node) const;
    void SetFields(NodeHandle node, const TNodeFields& fields);
    const std::string& Caption(NodeHandle node) const { return Fields(node).Caption; }
    void SetCaption(NodeHandle node, std::string_view caption);

    // Node data: a root carries "<id>,<file name>", any other node an integer id.
    void SetRootText(NodeHandle node, std::string text);
    const std::string* RootText(NodeHandle node) const;  // null when none was set
    void SetNodeValue(NodeHandle node, int id);
    std::optional<int> NodeValue(NodeHandle node) const;

    // The expand button shown before a group is loaded, and whether its group was loaded.
    bool HasChildrenFlag(NodeHandle node) const;
    void SetHasChildrenFlag(NodeHandle node, bool value);
    bool Loaded(NodeHandle node) const;
    void SetLoaded(NodeHandle node, bool value);
    bool Expanded(NodeHandle node) const;
    void SetExpanded(NodeHandle node, bool value);

    NodeHandle Selected() const { return selected_; }
    void SetSelected(NodeHandle node);
    void MakeVisible(NodeHandle node);
    // Tells the observers to redraw a node whose look depends on state kept outside the tree.
    void Refresh(NodeHandle node);

    // Counts every change of shape or text; a copy of the tree built at one count is current
    // while the count stays the same.
    std::uint64_t Generation() const { return generation_; }

private:
    Node* Find(NodeHandle node) const;
    Node& Get(NodeHandle node) const;  // throws std::out_of_range for a missing node
    Node* ParentNode(NodeHandle parent) const;
    NodeHandle HandleOf(const Node* node) const;
    void Register(Node* node);
    void Unregister(Node* node);
    void Renumber(Node* parent, int from);
    template <typename F>
    void Notify(F&& f);

    std::unique_ptr<Node> top_;  // invisible parent of the roots
    std::unordered_map<NodeHandle, Node*> nodes_;
    std::vector<ITreeObserver*> observers_;
    NodeHandle nextHandle_ = 1;
    NodeHandle selected_ = NoNode;
    std::uint64_t generation_ = 0;
};

}  // namespace sorvel
