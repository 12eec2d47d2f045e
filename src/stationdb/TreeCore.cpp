/*
 * Keeps an ordered forest under one hidden top node, with a hash map leading from handle to node.
 * Callers pass handles, which are looked up, and get handles back, where NoNode stands for the
 * hidden top or for nothing. New nodes are built in a Branch without handles, and Attach then
 * registers and links them. A structural change sends one notice before and one after; between the
 * two, child vectors, cached rows, map and generation count must be brought back into step.
 */
#include "stationdb/TreeCore.h"

#include <algorithm>
#include <stdexcept>

namespace sorvel {

// Owned by its parent's children vector, or by a Branch until attached; unique_ptr keeps the
// address fixed while vectors grow, so raw pointers stay usable.
struct TTreeCore::Node {
    NodeHandle handle = NoNode;
    Node* parent = nullptr;
    // Must equal the index in the parent's children, because Delete, Move, Next and Prev use it
    // without searching; Renumber restores it after an insert or erase.
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
    TNodeFields fields;
    std::optional<std::string> rootText;
    // Excludes rootText: setting one resets the other. After a plain Insert both are empty.
    std::optional<int> nodeValue;
    bool hasChildrenFlag = false;
    bool loaded = false;
    bool expanded = false;
};

// Each of the three characters becomes one space, so the length stays the same and CR LF gives two
// spaces.
std::string CleanCaption(std::string_view caption)
{
    std::string s(caption);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

// ---- Branch

TTreeCore::Branch::Branch() = default;
// Defined here because destroying the unique_ptr<Node> members needs the complete Node, which the
// header only declares.
TTreeCore::Branch::~Branch() = default;
TTreeCore::Branch::Branch(Branch&&) noexcept = default;
TTreeCore::Branch& TTreeCore::Branch::operator=(Branch&&) noexcept = default;

// Indexes count in order of adding, whatever the depth: two calls with parent -1 return 0 and 1,
// and a call with parent 0 then returns 2, at row 0 below the first top. An index not yet returned
// makes at() throw.
int TTreeCore::Branch::Add(int parent, const TNodeFields& fields, int nodeId)
{
    auto node = std::make_unique<Node>();
    node->fields = fields;
    node->fields.Caption = CleanCaption(fields.Caption);
    node->nodeValue = nodeId;
    node->loaded = true;
    Node* raw = node.get();
    if (parent < 0) {
        raw->row = static_cast<int>(tops_.size());
        tops_.push_back(std::move(node));
    } else {
        Node* p = all_.at(parent);
        raw->parent = p;
        raw->row = static_cast<int>(p->children.size());
        p->children.push_back(std::move(node));
    }
    all_.push_back(raw);
    parents_.push_back(parent);
    return static_cast<int>(all_.size()) - 1;
}

void TTreeCore::Branch::SetRootText(int index, std::string text)
{
    Node* n = all_.at(index);
    n->nodeValue.reset();
    n->rootText = std::move(text);
}

void TTreeCore::Branch::MarkUnloaded(int index)
{
    Node* n = all_.at(index);
    n->loaded = false;
    n->hasChildrenFlag = true;
}

// ---- TTreeCore

TTreeCore::TTreeCore() : top_(std::make_unique<Node>()) {}
TTreeCore::~TTreeCore() = default;

void TTreeCore::AddObserver(ITreeObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TTreeCore::RemoveObserver(ITreeObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

template <typename F>
void TTreeCore::Notify(F&& f)
{
    // A copy: an observer may detach itself while it is told.
    const auto observers = observers_;
    for (ITreeObserver* o : observers) f(*o);
}

TTreeCore::Node* TTreeCore::Find(NodeHandle node) const
{
    if (node == NoNode) return nullptr;
    auto it = nodes_.find(node);
    return it == nodes_.end() ? nullptr : it->second;
}

TTreeCore::Node& TTreeCore::Get(NodeHandle node) const
{
    Node* n = Find(node);
    if (!n) throw std::out_of_range("tree node " + std::to_string(node) + " does not exist");
    return *n;
}

// NoNode means the hidden top here, while an unknown handle throws through Get.
TTreeCore::Node* TTreeCore::ParentNode(NodeHandle parent) const
{
    return parent == NoNode ? top_.get() : &Get(parent);
}

NodeHandle TTreeCore::HandleOf(const Node* node) const
{
    return node == nullptr || node == top_.get() ? NoNode : node->handle;
}

// Numbers a parent before its children. Neither Delete nor Clear turns the counter back, which is
// why an old handle cannot find a newer node.
void TTreeCore::Register(Node* node)
{
    node->handle = nextHandle_++;
    nodes_.emplace(node->handle, node);
    for (auto& c : node->children) Register(c.get());
}

// Drops only the map entries and the selection, without a SelectionChanged notice. It walks live
// nodes, so it must run before the caller erases the branch from its parent, which frees it.
void TTreeCore::Unregister(Node* node)
{
    // Iterative: a deep or wide branch must not exhaust the stack.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->handle == selected_) selected_ = NoNode;
        nodes_.erase(n->handle);
        for (auto& c : n->children) stack.push_back(c.get());
    }
}

void TTreeCore::Renumber(Node* parent, int from)
{
    for (int i = from; i < static_cast<int>(parent->children.size()); ++i)
        parent->children[i]->row = i;
}

NodeHandle TTreeCore::Insert(NodeHandle parent, int position, const TNodeFields& fields)
{
    Branch b;
    b.Add(-1, fields, -1);
    // Add requires an id, so the filler -1 is taken out again before any observer can read it.
    b.all_[0]->nodeValue.reset();
    return Attach(parent, position, std::move(b));
}

NodeHandle TTreeCore::Attach(NodeHandle parent, int position, Branch&& branch)
{
    Node* p = ParentNode(parent);
    // There is no row range to announce for an empty branch. An unknown parent has already thrown
    // by then.
    if (branch.tops_.empty()) return NoNode;
    const int size = static_cast<int>(p->children.size());
    if (position < 0 || position > size) position = size;
    const int count = static_cast<int>(branch.tops_.size());
    // With 3 children, position 1 and 2 top nodes, both notices name rows 1 to 2, and Renumber
    // sets rows 1 to 4.
    Notify(
        [&](ITreeObserver& o) { o.RowsAboutToBeInserted(parent, position, position + count - 1); });
    for (auto& t : branch.tops_) {
        t->parent = p;
        Register(t.get());
    }
    p->children.insert(p->children.begin() + position,
                       std::make_move_iterator(branch.tops_.begin()),
                       std::make_move_iterator(branch.tops_.end()));
    // The moved-from tops are null and all_ points at nodes the tree now owns, so the branch lets
    // go of them.
    branch.tops_.clear();
    branch.all_.clear();
    branch.parents_.clear();
    Renumber(p, position);
    ++generation_;
    Notify([&](ITreeObserver& o) { o.RowsInserted(parent, position, position + count - 1); });
    return p->children[position]->handle;
}

void TTreeCore::Delete(NodeHandle node)
{
    Node& n = Get(node);
    Node* p = n.parent;
    // Parent and row are copied first, as the erase destroys n and the closing notice still needs
    // them.
    const NodeHandle parent = HandleOf(p);
    const int row = n.row;
    Notify([&](ITreeObserver& o) { o.RowsAboutToBeRemoved(parent, row, row); });
    Unregister(&n);
    p->children.erase(p->children.begin() + row);
    Renumber(p, row);
    ++generation_;
    Notify([&](ITreeObserver& o) { o.RowsRemoved(parent, row, row); });
}

void TTreeCore::Move(NodeHandle node, NodeHandle parent, NodeHandle before)
{
    Node& n = Get(node);
    Node* target = ParentNode(parent);
    // Climbs from the new parent to the hidden top; meeting the node there would make it its own
    // ancestor and cut the branch off. Both checks come before the first notice, so a refused move
    // changes nothing.
    for (const Node* a = target; a != nullptr; a = a->parent)
        if (a == &n) throw std::invalid_argument("a node cannot move into its own branch");
    if (before != NoNode && (before == node || Get(before).parent != target))
        throw std::invalid_argument("the place to move to is not a child of the new parent");

    // A view may move its own selection while the row is away.
    const NodeHandle wasSelected = selected_;
    Node* old = n.parent;
    const NodeHandle oldParent = HandleOf(old);
    const int row = n.row;
    Notify([&](ITreeObserver& o) { o.RowsAboutToBeRemoved(oldParent, row, row); });
    // Out of its parent's vector, the node still has its map entry, so its handle resolves while
    // the row is away.
    std::unique_ptr<Node> held = std::move(old->children[row]);
    old->children.erase(old->children.begin() + row);
    Renumber(old, row);
    ++generation_;
    Notify([&](ITreeObserver& o) { o.RowsRemoved(oldParent, row, row); });

    // Read after the removal, which may shift the sibling: with children A, B, C, moving A before
    // C finds C at row 1 and gives B, A, C.
    const int position =
        before == NoNode ? static_cast<int>(target->children.size()) : Get(before).row;
    Notify([&](ITreeObserver& o) { o.RowsAboutToBeInserted(parent, position, position); });
    held->parent = target;
    target->children.insert(target->children.begin() + position, std::move(held));
    Renumber(target, position);
    ++generation_;
    Notify([&](ITreeObserver& o) { o.RowsInserted(parent, position, position); });

    // A view shows re-inserted rows closed and unselected: tell it the branch's own state.
    VisitBranch(node, [&](NodeHandle h, int) {
        // SetExpanded would return early because the flag is already set, so the notice is sent
        // directly.
        if (Get(h).expanded) Notify([&](ITreeObserver& o) { o.ExpandedChanged(h, true); });
    });
    if (InBranch(wasSelected, node)) {
        // Assigned directly, since SetSelected stays silent when the selection already has this
        // value.
        selected_ = wasSelected;
        Notify([&](ITreeObserver& o) { o.SelectionChanged(wasSelected); });
    }
}

void TTreeCore::Clear()
{
    Notify([](ITreeObserver& o) { o.TreeAboutToReset(); });
    // Freeing the roots frees their branches too, so the map holds dangling pointers until the
    // next line empties it.
    top_->children.clear();
    nodes_.clear();
    selected_ = NoNode;
    ++generation_;
    Notify([](ITreeObserver& o) { o.TreeReset(); });
}

bool TTreeCore::Exists(NodeHandle node) const
{
    return Find(node) != nullptr;
}

NodeHandle TTreeCore::Parent(NodeHandle node) const
{
    Node* n = Find(node);
    return n ? HandleOf(n->parent) : NoNode;
}

int TTreeCore::Row(NodeHandle node) const
{
    Node* n = Find(node);
    return n ? n->row : -1;
}

int TTreeCore::ChildCount(NodeHandle parent) const
{
    Node* p = parent == NoNode ? top_.get() : Find(parent);
    return p ? static_cast<int>(p->children.size()) : 0;
}

NodeHandle TTreeCore::Child(NodeHandle parent, int row) const
{
    Node* p = parent == NoNode ? top_.get() : Find(parent);
    if (!p || row < 0 || row >= static_cast<int>(p->children.size())) return NoNode;
    return p->children[row]->handle;
}

int TTreeCore::Level(NodeHandle node) const
{
    int level = 0;
    for (Node* n = Get(node).parent; n != top_.get(); n = n->parent) ++level;
    return level;
}

bool TTreeCore::IsRoot(NodeHandle node) const
{
    Node* n = Find(node);
    return n && n->parent == top_.get();
}

NodeHandle TTreeCore::RootOf(NodeHandle node) const
{
    Node* n = Find(node);
    if (!n) return NoNode;
    while (n->parent != top_.get()) n = n->parent;
    return n->handle;
}

bool TTreeCore::InBranch(NodeHandle node, NodeHandle top) const
{
    Node* t = Find(top);
    if (!t) return false;
    for (Node* n = Find(node); n && n != top_.get(); n = n->parent)
        if (n == t) return true;
    return false;
}

NodeHandle TTreeCore::First() const
{
    return top_->children.empty() ? NoNode : top_->children.front()->handle;
}

NodeHandle TTreeCore::Last() const
{
    return top_->children.empty() ? NoNode : LastDescendant(top_->children.back()->handle);
}

NodeHandle TTreeCore::Next(NodeHandle node) const
{
    Node* n = Find(node);
    if (!n) return NoNode;
    if (!n->children.empty()) return n->children.front()->handle;
    // A leaf climbs until it or an ancestor has a next sibling: with roots A and C and B below A,
    // Next(B) climbs to A and returns C. Reaching the hidden top means the end.
    while (n != top_.get()) {
        Node* p = n->parent;
        if (n->row + 1 < static_cast<int>(p->children.size()))
            return p->children[n->row + 1]->handle;
        n = p;
    }
    return NoNode;
}

NodeHandle TTreeCore::Prev(NodeHandle node) const
{
    Node* n = Find(node);
    if (!n) return NoNode;
    // Mirrors Next: the deepest last node below the previous sibling comes just before this one. A
    // first child goes to its parent, and the first root gives NoNode.
    if (n->row > 0) return LastDescendant(n->parent->children[n->row - 1]->handle);
    return HandleOf(n->parent);
}

NodeHandle TTreeCore::LastDescendant(NodeHandle node) const
{
    Node* n = &Get(node);
    while (!n->children.empty()) n = n->children.back().get();
    return n->handle;
}

int TTreeCore::AbsoluteIndex(NodeHandle node) const
{
    if (!Exists(node)) return -1;
    int index = 0;
    for (NodeHandle n = First(); n != NoNode; n = Next(n), ++index)
        if (n == node) return index;
    return -1;
}

NodeHandle TTreeCore::NodeAt(int absoluteIndex) const
{
    if (absoluteIndex < 0) return NoNode;
    NodeHandle n = First();
    for (int i = 0; i < absoluteIndex && n != NoNode; ++i) n = Next(n);
    return n;
}

void TTreeCore::VisitBranch(NodeHandle top, const std::function<void(NodeHandle, int)>& visit) const
{
    struct Item {
        const Node* node;
        int depth;
    };
    // A node's children are read after visit returns, so visit must not delete that node or one
    // still waiting on the stack.
    std::vector<Item> stack{{&Get(top), 0}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        visit(it.node->handle, it.depth);
        // Pushed last to first, so the first child is popped next: with children B and C, all of
        // B's branch comes before C.
        for (auto c = it.node->children.rbegin(); c != it.node->children.rend(); ++c)
            stack.push_back({c->get(), it.depth + 1});
    }
}

const TNodeFields& TTreeCore::Fields(NodeHandle node) const
{
    return Get(node).fields;
}

void TTreeCore::SetFields(NodeHandle node, const TNodeFields& fields)
{
    Node& n = Get(node);
    n.fields = fields;
    n.fields.Caption = CleanCaption(fields.Caption);
    ++generation_;
    Notify([&](ITreeObserver& o) { o.NodeChanged(node); });
}

void TTreeCore::SetCaption(NodeHandle node, std::string_view caption)
{
    // Works on a copy so that the image indexes survive; SetFields then cleans the caption and
    // sends the notice.
    TNodeFields f = Fields(node);
    f.Caption = std::string(caption);
    SetFields(node, f);
}

// Raises the generation count but, unlike SetFields, sends no notice.
void TTreeCore::SetRootText(NodeHandle node, std::string text)
{
    Node& n = Get(node);
    n.nodeValue.reset();
    n.rootText = std::move(text);
    ++generation_;
}

const std::string* TTreeCore::RootText(NodeHandle node) const
{
    const Node& n = Get(node);
    return n.rootText ? &*n.rootText : nullptr;
}

void TTreeCore::SetNodeValue(NodeHandle node, int id)
{
    Node& n = Get(node);
    n.rootText.reset();
    n.nodeValue = id;
    ++generation_;
}

std::optional<int> TTreeCore::NodeValue(NodeHandle node) const
{
    return Get(node).nodeValue;
}

bool TTreeCore::HasChildrenFlag(NodeHandle node) const
{
    return Get(node).hasChildrenFlag;
}

void TTreeCore::SetHasChildrenFlag(NodeHandle node, bool value)
{
    Node& n = Get(node);
    if (n.hasChildrenFlag == value) return;
    n.hasChildrenFlag = value;
    Notify([&](ITreeObserver& o) { o.NodeChanged(node); });
}

bool TTreeCore::Loaded(NodeHandle node) const
{
    return Get(node).loaded;
}
void TTreeCore::SetLoaded(NodeHandle node, bool value)
{
    Get(node).loaded = value;
}
bool TTreeCore::Expanded(NodeHandle node) const
{
    return Get(node).expanded;
}

void TTreeCore::SetExpanded(NodeHandle node, bool value)
{
    Node& n = Get(node);
    if (n.expanded == value) return;
    n.expanded = value;
    Notify([&](ITreeObserver& o) { o.ExpandedChanged(node, value); });
}

void TTreeCore::SetSelected(NodeHandle node)
{
    // A handle whose node is gone clears the selection instead of throwing.
    if (node != NoNode && !Exists(node)) node = NoNode;
    if (selected_ == node) return;
    selected_ = node;
    Notify([&](ITreeObserver& o) { o.SelectionChanged(node); });
}

void TTreeCore::MakeVisible(NodeHandle node)
{
    if (Exists(node)) Notify([&](ITreeObserver& o) { o.MakeVisible(node); });
}

void TTreeCore::Refresh(NodeHandle node)
{
    // The generation count stays as it is, since nothing in the tree changed; a missing node is
    // ignored.
    if (Exists(node)) Notify([&](ITreeObserver& o) { o.NodeChanged(node); });
}

}  // namespace sorvel
