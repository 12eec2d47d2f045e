/*
 * Holds the playlist tree's behaviour: it reads the root lists and group files, walks the tree for
 * the next station to play, edits it, and writes it back. Roots come first and a group's stations
 * are read when something needs them, so code that looks below a root must load the group
 * beforehand. Edits change the tree in memory and raise flags, and SaveTree turns those flags into
 * one commit of group files, root lists and file removals. An import also keeps a journal, which
 * the next LoadTree uses to restore stations that a stopped import left out of the tree.
 */
#include "ui/playlist/PlayListTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/Exception.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"
#include "stationdb/TreeFiles.h"
#include "ui/playlist/PlayListStationInfo.h"
#include "ui/schedule/PlanListU.h"

namespace sorvel {

namespace {

// StageTreeRoots splits the roots by id: ids below -100 go to the user list, the others to the
// system list. The old single list is read by MigrateTreeFile and removed once its lines are
// written elsewhere.
constexpr const char* TreeSysFile = "treesys.dat";
constexpr const char* TreeUserFile = "treeuser.dat";
constexpr const char* OldTreeFile = "tree.dat";
// Added to the update node's caption while its job runs. The caption itself is the running flag:
// OpenUpdateData looks for this text and ClearUpdateMark strips it.
constexpr const char* UpdateMark = "......";

// The id field of a root-list line; a missing or non-numeric field counts as a user root.
int RootLineId(const std::string& line)
{
    // The id is the third field, so "11/-1/-120/Jazz=a.dat" gives -120, while "11/-1" has two
    // fields and gives UserGroupId.
    const auto fields = SplitString(line, "/");
    return fields.size() > 2 ? StrToIntDef(fields[2], TPlayListTree::UserGroupId)
                             : TPlayListTree::UserGroupId;
}

// Runs one step of a load or save; a failure is logged and the caller goes on without it.
template <typename F>
bool Logged(const char* where, F&& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        LogE(where, e);
        return false;
    }
}

}  // namespace

std::string RootCaption(std::string_view caption)
{
    // A root-list line is "caption=file": an "=" in the caption would cut it short.
    return StringReplaceAll(caption, "=", "-");
}

// Folder and language are passed as functions and asked again at each use, so CodePage() follows a
// language change while the program runs.
TPlayListTree::TPlayListTree()
    : TPlayListTree(TOptions{[] { return GetDataPath(); }, [] { return CurrentLanguage; }, 12})
{
}

TPlayListTree::TPlayListTree(TOptions options) : options_(std::move(options)) {}

std::string TPlayListTree::DataPath() const
{
    return IncludeTrailingPathDelimiter(options_.DataPath ? options_.DataPath() : GetDataPath());
}

std::string TPlayListTree::CodePage() const
{
    return CodePageForLanguage(options_.Language ? options_.Language() : CurrentLanguage);
}

// LoadTree fixes the folder and code page of the loaded tree. Later group reads and saves use
// these, so a change of language or folder cannot mix two trees; before the first load the current
// settings stand in.
std::string TPlayListTree::TreeFolder() const
{
    return treeFolder_.empty() ? DataPath() : treeFolder_;
}

std::string TPlayListTree::TreeCodePage() const
{
    return treeCodePage_.empty() ? CodePage() : treeCodePage_;
}

// ---- node tests

int TPlayListTree::IdOf(NodeHandle node) const
{
    if (!Items().Exists(node)) return -1;
    return Items().IsRoot(node) ? GetRootID(Items(), node) : GetNodeID(Items(), node);
}

bool TPlayListTree::IsStation(NodeHandle node) const
{
    return Items().Exists(node) && !Items().IsRoot(node) && GetNodeID(Items(), node) >= 0;
}

bool TPlayListTree::IsSubGroup(NodeHandle node) const
{
    return Items().Exists(node) && !Items().IsRoot(node) && GetNodeID(Items(), node) < 0;
}

// Takes any node and judges it by its root. Ids -49 to -11 count, both ends included; SaveTree
// does not rewrite such groups when treeChanged_ is set.
bool TPlayListTree::IsReadOnlyRoot(NodeHandle node) const
{
    const NodeHandle root = GetRootOf(node);
    if (root == NoNode) return false;
    const int id = GetRootID(Items(), root);
    return id >= -49 && id <= -11;
}

// Under a root with an id from -99 to -51 the contents may be edited but not the root itself;
// below -100 the root may be edited too. For id -60 a station passes and its root does not, while
// -100 fits neither range.
bool TPlayListTree::IsEditable(NodeHandle node) const
{
    const NodeHandle root = GetRootOf(node);
    if (root == NoNode) return false;
    const int id = GetRootID(Items(), root);
    return (id >= -99 && id <= -51 && node != root) || id < -100;
}

NodeHandle TPlayListTree::FindRoot(int rootId) const
{
    for (int i = 0; i < Items().ChildCount(NoNode); ++i) {
        const NodeHandle root = Items().Child(NoNode, i);
        if (GetRootID(Items(), root) == rootId) return root;
    }
    return NoNode;
}

// ---- files

std::optional<std::string> TPlayListTree::GroupFile(NodeHandle root) const
{
    std::string name;
    GetRootInfo(Items(), root, name);
    // A name from the root list stays inside the data folder; an empty one names no file.
    if (!IsSafeRelativeName(name)) return std::nullopt;
    return ResolveName(TreeFolder(), name);
}

// If the system list already exists, just the user lines (ids below -100) are taken from the old
// file. Otherwise the whole old list becomes the system list, user roots included; LoadTree reads
// them from there all the same, and the next save of the root lists moves them to the user list.
void TPlayListTree::MigrateTreeFile()
{
    const std::string dir = DataPath();
    const std::string oldFile = dir + OldTreeFile;
    if (!TreeFileExists(oldFile)) return;
    try {
        auto lines = ReadTreeLines(oldFile, CodePage());
        if (TreeFileExists(dir + TreeSysFile)) {
            std::erase_if(lines, [](const std::string& line) { return RootLineId(line) >= -100; });
            if (!lines.empty()) WriteTreeLines(dir + TreeUserFile, lines);
        } else {
            // Through the tree's own writer: the old file goes next, so the copy must be whole
            // and on disk first.
            WriteTreeLines(dir + TreeSysFile, lines);
        }
        std::remove(oldFile.c_str());
    } catch (const std::exception& e) {
        // The old file stays, so the next start tries again.
        LogE("MigrateTreeFile", e);
    }
}

void TPlayListTree::LoadTree()
{
    treeFolder_ = DataPath();
    treeCodePage_ = CodePage();
    // Names entered here keep StageTreeRoots from overwriting a list whose roots are not in
    // memory. The set describes this load alone, so it starts empty.
    unreadRootLists_.clear();
    RecoverTreeFiles(treeFolder_);
    std::vector<std::string> lines;
    for (const char* name : {TreeSysFile, TreeUserFile}) {
        const std::string file = DataPath() + name;
        if (!TreeFileExists(file)) continue;
        // One unreadable root list must not hide the other one's roots.
        const bool read = Logged("LoadTree", [&] {
            auto more = ReadTreeLines(file, CodePage());
            lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
        });
        if (!read) unreadRootLists_.insert(name);
    }
    // The update root is made up at load time and belongs to no list on disk. StageTreeRoots
    // leaves it out by its id, otherwise each save and load would add another one.
    if ((options_.Language ? options_.Language() : CurrentLanguage) == "chs")
        lines.push_back("11/-1/" + IntToStr(UpdateDataNodeId) + "/" + UIStr[144] + "=");
    // The order matters: the file check needs the roots in place, and the import journal is
    // matched against the roots that remain. The last step may itself call SaveTree, so a load can
    // write to disk.
    view_.LoadRoots(lines);
    LeaveOutUserRootsWithoutFiles();
    AdoptImportedRecords();
}

void TPlayListTree::LeaveOutUserRootsWithoutFiles()
{
    // Every save writes a user root's file before the root list that names it, so a user root
    // without its file was never saved whole; its stations are still where they were before.
    for (int i = Items().ChildCount(NoNode) - 1; i >= 0; --i) {
        const NodeHandle root = Items().Child(NoNode, i);
        if (GetRootID(Items(), root) >= -100) continue;
        const auto file = GroupFile(root);
        if (!file || TreeFileExists(*file)) continue;
        LogE("LoadTree", EFileError("The group \"" + Items().Caption(root) +
                                    "\" is left out: its file is missing"));
        Items().Delete(root);
    }
}

// Saves, loads everything again and restores the playing station from the two numbers
// GetPlayingNodeIndex gives. All node handles held before the call are void afterwards, hence
// playing_ and updateDataNode_ are reset first.
int TPlayListTree::ReloadTree(int rootIndex, int nodeIndex)
{
    SaveTree();
    playing_ = NoNode;
    updateDataNode_ = NoNode;
    Items().Clear();
    LoadTree();

    // Positions count the nodes as they stand right after loading the one group, whatever a
    // view may have loaded since: the group by its place among the roots, the station by its
    // place inside that group.
    const NodeHandle root = Items().Child(NoNode, rootIndex);
    if (rootIndex >= 0 && root != NoNode) {
        LoadGroupLogged(root);
        // The counter gives the root -1 and the first node below it 0. With rootIndex 2 and
        // nodeIndex 5, inGroup is 2, which is the third node below the root. A place that holds no
        // station leaves nothing playing.
        const int inGroup = nodeIndex - rootIndex - 1;
        NodeHandle node = NoNode;
        int position = -1;
        Items().VisitBranch(root, [&](NodeHandle n, int) {
            if (position++ == inGroup) node = n;
        });
        if (nodeIndex >= 0 && IsStation(node)) {
            playing_ = node;
            ExpandParentsOf(node);
            Items().SetSelected(node);
            Items().MakeVisible(node);
        }
    }
    return Items().Count();
}

// Gives the roots in the order the next load will produce: system list, user list, then the update
// root. On screen they may be mixed: a user root shown above a system root comes after it here.
std::vector<NodeHandle> TPlayListTree::SavedRootOrder() const
{
    std::vector<NodeHandle> system, user, rest;
    for (int i = 0; i < Items().ChildCount(NoNode); ++i) {
        const NodeHandle root = Items().Child(NoNode, i);
        const int id = GetRootID(Items(), root);
        (id == UpdateDataNodeId ? rest : id < -100 ? user : system).push_back(root);
    }
    system.insert(system.end(), user.begin(), user.end());
    system.insert(system.end(), rest.begin(), rest.end());
    return system;
}

// Returns false when a list was held back because it could not be read at load time; SaveTree then
// keeps the files of deleted roots. An empty system list is skipped but counts as success, while
// an empty user list is written, so that deleting the last user root reaches the disk.
bool TPlayListTree::StageTreeRoots(TTreeFileSave& save)
{
    std::vector<std::string> lines, systemLines, userLines;
    view_.SaveRoots(lines);
    for (auto& line : lines) {
        const int id = RootLineId(line);
        if (id == UpdateDataNodeId) continue;
        (id < -100 ? userLines : systemLines).push_back(std::move(line));
    }
    const auto stage = [&](const char* name, const std::vector<std::string>& list) {
        if (unreadRootLists_.count(name)) return false;
        save.WriteRootList(TreeFolder() + name, list);
        return true;
    };
    // Without system roots the tree did not load; writing would wipe the shipped root list.
    const bool system = systemLines.empty() || stage(TreeSysFile, systemLines);
    const bool user = stage(TreeUserFile, userLines);
    return system && user;
}

// The commit runs even if one list was held back, so the other is still saved. True means that the
// commit succeeded and no list was held back.
bool TPlayListTree::SaveTreeRoots()
{
    TTreeFileSave save(TreeFolder());
    const bool staged = StageTreeRoots(save);
    return Logged("SaveTreeRoots", [&] { save.Commit(); }) && staged;
}

bool TPlayListTree::SaveTree()
{
    // One save for the user: the group files, the root lists naming them and the removal of
    // deleted roots' files reach the disk together or not at all.
    TTreeFileSave save(TreeFolder());
    for (int i = 0; i < Items().ChildCount(NoNode); ++i) {
        const NodeHandle root = Items().Child(NoNode, i);
        const int id = GetRootID(Items(), root);
        // The recent and favorites groups have flags of their own, so playing a station rewrites
        // one small group instead of the whole tree. treeChanged_ covers each root that is not
        // read-only; StageGroup then drops those that were not loaded.
        const bool write = (id == RecentGroupId && recentChanged_) ||
                           (id == FavoritesGroupId && favoritesChanged_) ||
                           (treeChanged_ && !IsReadOnlyRoot(root));
        if (write) StageGroup(save, root);
    }
    // While a root list on disk may still name a deleted root, its file stays.
    const bool rootsStaged = treeChanged_ && StageTreeRoots(save);
    if (rootsStaged) {
        // A name that a root still carries (a reused or shared file) is that root's data now.
        const auto named = GroupFileNames();
        for (const auto& name : groupFilesToDelete_)
            if (!named.count(LowerCase(name)))
                if (auto file = ResolveName(TreeFolder(), name)) save.Remove(*file);
    }
    const bool saved = Logged("SaveTree", [&] { save.Commit(); });
    // The names stay queued if the commit failed or a root list was held back, so a later save
    // that stages the root lists can still remove the files.
    if (saved && rootsStaged) groupFilesToDelete_.clear();
    treeChanged_ = recentChanged_ = favoritesChanged_ = false;
    return saved;
}

// A missing file counts as an empty group that is loaded. If reading throws, the loaded mark is
// not set, so StageGroup will not write over the file and a later call tries again.
void TPlayListTree::LoadGroup(NodeHandle root)
{
    if (!Items().IsRoot(root) || Items().Loaded(root)) return;
    const auto file = GroupFile(root);
    if (file && TreeFileExists(*file)) view_.LoadChildrenFromFile(*file, root, TreeCodePage());
    Items().SetLoaded(root, true);
    Items().SetHasChildrenFlag(root, Items().ChildCount(root) > 0);
}

void TPlayListTree::EnsureGroupLoaded(NodeHandle node)
{
    if (Items().IsRoot(node) && !Items().Loaded(node)) LoadGroup(node);
}

// Gives false just for a failed read; a node that is no root, or is loaded already, gives true.
// Callers that must not go on without the contents test the result, while the walks ignore it.
bool TPlayListTree::LoadGroupLogged(NodeHandle node)
{
    return Logged("LoadGroup", [&] { EnsureGroupLoaded(node); });
}

void TPlayListTree::LoadAllGroups()
{
    for (int i = 0; i < Items().ChildCount(NoNode); ++i)
        EnsureGroupLoaded(Items().Child(NoNode, i));
}

void TPlayListTree::LoadEditableGroups()
{
    for (int i = 0; i < Items().ChildCount(NoNode); ++i) {
        const NodeHandle root = Items().Child(NoNode, i);
        if (!IsReadOnlyRoot(root)) EnsureGroupLoaded(root);
    }
}

void TPlayListTree::StageGroup(TTreeFileSave& save, NodeHandle root) const
{
    // An unloaded group holds only its root: writing it would empty the file.
    if (!Items().IsRoot(root) || !Items().Loaded(root)) return;
    const auto file = GroupFile(root);
    if (!file) return;
    std::vector<std::string> lines;
    view_.SaveSubtree(lines, root);
    save.WriteGroup(*file, lines);
}

// Unlike SaveTree and SaveRecent, this lets a failed commit reach the caller as an exception. It
// also leaves the change flags as they are.
void TPlayListTree::SaveGroup(NodeHandle root)
{
    TTreeFileSave save(TreeFolder());
    StageGroup(save, root);
    save.Commit();
}

void TPlayListTree::SaveGroupOfNode(NodeHandle node)
{
    SaveGroup(GetRootOf(node));
}

// Names are lowered so that two spellings differing in case count as one file. Look-ups must lower
// their side too, as SaveTree does.
std::set<std::string> TPlayListTree::GroupFileNames() const
{
    std::set<std::string> names;
    for (int i = 0; i < Items().ChildCount(NoNode); ++i) {
        std::string name;
        GetRootInfo(Items(), Items().Child(NoNode, i), name);
        names.insert(LowerCase(name));
    }
    return names;
}

// Takes the lowest free number: with tree_user1.dat and tree_user3.dat in use it gives
// tree_user2.dat. Only names carried by present roots count, so a deleted root's name can be given
// out while it is still queued for removal; SaveTree checks for that.
std::string TPlayListTree::NewUserGroupFileName() const
{
    const auto used = GroupFileNames();
    for (int n = 1;; ++n) {
        std::string name = "tree_user" + IntToStr(n) + ".dat";
        if (!used.count(name)) return name;
    }
}

// One above the highest image in use, held at the last image. With 12 images, a highest of 5 gives
// 6 and a highest of 11 stays 11.
int TPlayListTree::NextRootImageIndex() const
{
    const int roots = Items().ChildCount(NoNode);
    if (roots == 0) return std::min(1, options_.ImageCount - 1);
    int highest = -1;
    for (int i = 0; i < roots; ++i)
        highest = std::max(highest, Items().Fields(Items().Child(NoNode, i)).ImageIndex);
    return std::min(highest + 1, options_.ImageCount - 1);
}

void TPlayListTree::SetExpanded(NodeHandle node, bool expanded)
{
    if (!Items().Exists(node)) return;
    // Loading comes first and may throw; the node then stays as it was instead of opening on an
    // empty group.
    if (expanded) EnsureGroupLoaded(node);
    Items().SetExpanded(node, expanded);
}

// ---- playing

void TPlayListTree::ExpandParentsOf(NodeHandle node)
{
    std::vector<NodeHandle> parents;
    for (NodeHandle p = Items().Parent(node); p != NoNode; p = Items().Parent(p))
        parents.push_back(p);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) Items().SetExpanded(*it, true);
}

NodeHandle TPlayListTree::NextLoading(NodeHandle node)
{
    // The group must be read before asking for the next node, or the step would go past its
    // stations.
    LoadGroupLogged(node);  // the walk passes over a group it cannot read
    return Items().Next(node);
}

// The last node of n's branch, loading each group on the way down, so that a backward walk
// continues from a group's last node rather than from the group itself.
NodeHandle TPlayListTree::LastLoading(NodeHandle n)
{
    for (;;) {
        LoadGroupLogged(n);
        const int count = Items().ChildCount(n);
        if (count == 0) return n;
        n = Items().Child(n, count - 1);
    }
}

// The node before a first child is its parent; otherwise it is the last node inside the previous
// sibling. For row 3 the search goes down into row 2. The first root gives NoNode, which tells
// SelectStation to wrap.
NodeHandle TPlayListTree::PrevLoading(NodeHandle node)
{
    const NodeHandle parent = Items().Parent(node);
    const int row = Items().Row(node);
    return row <= 0 ? parent : LastLoading(Items().Child(parent, row - 1));
}

NodeHandle TPlayListTree::LastNodeLoading()
{
    const int roots = Items().ChildCount(NoNode);
    return roots == 0 ? NoNode : LastLoading(Items().Child(NoNode, roots - 1));
}

// Mode 0 takes the selected node, 1 walks forward and 2 backward; any other mode clears the
// playing node. Returns the station's id, or 0 when no station was reached. In mode 0 a selected
// group still becomes playing_, and the next walk starts inside it.
int TPlayListTree::SelectStation(int mode)
{
    TTreeCore& t = Items();
    NodeHandle reached = NoNode;
    if (!t.Exists(playing_)) playing_ = NoNode;

    if (mode == 0) {
        reached = t.Selected();
    } else if (mode == 1 || mode == 2) {
        const bool forward = mode == 1;
        NodeHandle start;
        // With nothing playing, or at the end of the tree in the walking direction, the walk
        // starts from the opposite end. A group as the playing node is itself the start, so the
        // first step forward enters it.
        if (playing_ == NoNode || playing_ == (forward ? t.Last() : t.First())) {
            start = forward ? t.First() : LastNodeLoading();
        } else if (!IsStation(playing_)) {
            LoadGroupLogged(playing_);
            t.SetExpanded(playing_, true);
            start = playing_;
        } else {
            start = forward ? NextLoading(playing_) : PrevLoading(playing_);
        }
        // One full cycle at most: the walk wraps at the end of the tree and stops when it
        // comes back to where it began.
        for (NodeHandle cur = start; cur != NoNode;) {
            // If the playing station is the only one in the tree, the walk wraps round and picks
            // it again.
            if (IsStation(cur)) {
                reached = cur;
                break;
            }
            NodeHandle step = forward ? NextLoading(cur) : PrevLoading(cur);
            if (t.ChildCount(cur) > 0) t.SetExpanded(cur, true);
            if (step == NoNode) step = forward ? t.First() : LastNodeLoading();
            if (step == start) break;
            cur = step;
        }
    }

    const NodeHandle old = playing_;
    playing_ = reached;
    t.Refresh(old);
    t.Refresh(playing_);
    if (!IsStation(playing_)) return 0;
    ExpandParentsOf(playing_);
    AddToRecent(playing_);
    t.MakeVisible(playing_);
    return GetNodeID(t, playing_);
}

// -1 means that no step was tried, because the tree is hidden or currentId is negative. 0 means
// that the walk found no station.
int TPlayListTree::PlayNext(int currentId)
{
    return treeVisible_ && currentId > -1 ? SelectStation(1) : -1;
}

int TPlayListTree::PlayPrevious()
{
    return treeVisible_ ? SelectStation(2) : -1;
}

// Counts places as ReloadTree will find them: the root's place in SavedRootOrder, plus one, plus
// the nodes of the group before the playing one. For the root at place 1 and its third node,
// before is 2 and nodeIndex is 4. Both are 0 when nothing plays.
void TPlayListTree::GetPlayingNodeIndex(int& rootIndex, int& nodeIndex) const
{
    rootIndex = nodeIndex = 0;
    if (!Items().Exists(playing_)) return;
    const NodeHandle root = GetRootOf(playing_);
    const auto order = SavedRootOrder();
    rootIndex = static_cast<int>(std::find(order.begin(), order.end(), root) - order.begin());
    int before = 0;
    bool found = false;
    Items().VisitBranch(root, [&](NodeHandle n, int depth) {
        if (n == playing_) found = true;
        if (!found && depth > 0) ++before;
    });
    nodeIndex = rootIndex + 1 + before;
}

void TPlayListTree::ActivateNode(NodeHandle underPointer)
{
    const NodeHandle selected = Items().Selected();
    if (Items().Count() == 0 || selected == NoNode) return;
    PlanList().NotifyUserPlay();
    if (underPointer != selected) return;
    if (Items().IsRoot(selected) && GetRootID(Items(), selected) == UpdateDataNodeId)
        OpenUpdateData(NoNode, "");
    else if (IsStation(selected) && !player_->IsStationActive(GetNodeID(Items(), selected)))
        // A double-click in single-click mode activates twice; the station opening from the
        // first must not be opened again.
        player_->PlayStation(SelectStation(0));
}

void TPlayListTree::PlaySelected()
{
    // The test comes before SelectStation, which would otherwise make a selected group the playing
    // node.
    if (IsStation(Items().Selected())) player_->PlayStation(SelectStation(0));
}

// ---- imports

std::string TPlayListTree::ImportJournal() const
{
    return TreeFolder() + "import.jnl";
}

// Writes the journal's two head lines: the root's file name and the rows from the root down to the
// target. For a subgroup at row 0 inside one at row 2, the loop builds "0" and then "2,0"; a root
// as target gives an empty second line. The target must be a node of the tree.
void TPlayListTree::BeginImport(NodeHandle target)
{
    // The target as the next start finds it: its root's file, then the rows down to it.
    std::string file, rows;
    GetRootInfo(Items(), GetRootOf(target), file);
    for (NodeHandle n = target; !Items().IsRoot(n); n = Items().Parent(n))
        rows = IntToStr(Items().Row(n)) + (rows.empty() ? "" : "," + rows);
    std::string error;
    if (!WriteFileAtomic(ImportJournal(), file + "\n" + rows + "\n", error))
        throw EWriteError("Cannot write file \"" + ImportJournal() + "\": " + error);
}

// Appends "id, tab, caption" and waits until it is on disk, so a noted record survives a stop
// right afterwards. The file is opened without being created: BeginImport must have run, otherwise
// this throws. A partly written line counts as a failure too.
void TPlayListTree::NoteImportedRecord(int id, const std::string& caption)
{
    const std::string line = IntToStr(id) + "\t" + CleanCaption(caption) + "\n";
    const int fd = ::open(ImportJournal().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool ok = fd >= 0 &&
                    ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                    ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) throw EWriteError("Cannot write file \"" + ImportJournal() + "\"");
}

void TPlayListTree::EndImport()
{
    std::remove(ImportJournal().c_str());
}

void TPlayListTree::AdoptImportedRecords()
{
    std::ifstream in(ImportJournal(), std::ios::binary);
    if (!in) return;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    NodeHandle target = NoNode;
    for (int i = 0; lines.size() >= 2 && i < Items().ChildCount(NoNode); ++i) {
        std::string file;
        GetRootInfo(Items(), Items().Child(NoNode, i), file);
        if (SameText(file, lines[0])) target = Items().Child(NoNode, i);
    }
    if (target == NoNode) {
        LogE("LoadTree", EFileError("The group of an interrupted import is gone"));
        EndImport();
        return;
    }
    Logged("LoadTree", [&] { LoadAllGroups(); });
    // Follows the saved rows as far as they still lead to groups. If one is gone or now holds a
    // station, the records go into the last group reached.
    for (const std::string& row : SplitString(lines[1], ",")) {
        const NodeHandle child = Items().Child(target, StrToIntDef(row, -1));
        if (child == NoNode || IsStation(child)) break;
        target = child;
    }
    // Stations already in the tree are skipped, so a journal left behind after a successful save
    // does not add them twice.
    std::set<int> named;
    for (NodeHandle n = Items().First(); n != NoNode; n = Items().Next(n))
        if (IsStation(n)) named.insert(GetNodeID(Items(), n));
    bool adopted = false;
    for (size_t i = 2; i < lines.size(); ++i) {
        // A line "100023", tab, "Jazz" gives id 100023 and caption "Jazz". Lines without a tab or
        // with an id of 0 or less are passed over, which covers a line cut off before its tab.
        const size_t tab = lines[i].find('\t');
        const int id = StrToIntDef(lines[i].substr(0, tab), -1);
        if (tab == std::string::npos || id <= 0 || named.count(id)) continue;
        // A record noted but never written has nothing to adopt.
        TStationRecord record;
        // The record must be readable and carry the same id in its own VID field. Without a store
        // this test is skipped and the line is taken as it stands.
        if (store_ && (!store_->ReadStation(id, record) || StrToIntDef(Trim(record.VID), -1) != id))
            continue;
        TNodeFields f;
        f.Caption = lines[i].substr(tab + 1);
        f.ImageIndex = f.SelectedIndex = 0;
        TTreeCore::Branch branch;
        branch.Add(-1, f, id);
        Items().Attach(target, -1, std::move(branch));
        named.insert(id);
        adopted = true;
    }
    if (adopted) {
        Items().SetHasChildrenFlag(target, true);
        treeChanged_ = true;
        if (!SaveTree()) return;  // the journal stays for the next start
    }
    EndImport();
}

// ---- special groups

void TPlayListTree::AddToRecent(NodeHandle node)
{
    if (!IsStation(node)) return;
    const NodeHandle recent = FindRoot(RecentGroupId);
    // A station played from the recent group leaves the list as it is; moving it to the top would
    // delete the very node that is playing.
    if (recent == NoNode || GetRootOf(node) == recent) return;
    // The group's own entries must be there before the new one goes on top.
    if (!LoadGroupLogged(recent)) return;
    const int id = GetNodeID(Items(), node);
    // Older entries of the same station go first, so each appears once, and the rows are walked
    // backwards because removal shifts them. The copy then goes to row 0 and entries beyond
    // MaxRecent fall off the end.
    for (int i = Items().ChildCount(recent) - 1; i >= 0; --i) {
        const NodeHandle child = Items().Child(recent, i);
        if (GetNodeID(Items(), child) == id) RemoveBranch(child);
    }
    CopyBranch(node, recent, 0, false);
    while (Items().ChildCount(recent) > MaxRecent)
        RemoveBranch(Items().Child(recent, Items().ChildCount(recent) - 1));
    Items().SetHasChildrenFlag(recent, true);
    recentChanged_ = true;
    if (OnRecentChanged) OnRecentChanged();
}

void TPlayListTree::SaveRecent()
{
    if (!recentChanged_) return;
    const NodeHandle recent = FindRoot(RecentGroupId);
    if (recent == NoNode) return;
    TTreeFileSave save(TreeFolder());
    StageGroup(save, recent);
    // The flag is cleared only after a successful commit, so a failed save is tried again on the
    // next call.
    if (Logged("SaveRecent", [&] { save.Commit(); })) recentChanged_ = false;
}

void TPlayListTree::AddFavorite(NodeHandle node)
{
    const NodeHandle favorites = FindRoot(FavoritesGroupId);
    if (favorites == NoNode || !Items().Exists(node) || GetRootOf(node) == favorites) return;
    // Favorites are loaded before the copy goes in, and a failed read throws, so the new entry
    // cannot take the place of stations that were not read. The source is loaded as well because a
    // whole root may be copied.
    EnsureGroupLoaded(favorites);
    EnsureGroupLoaded(node);
    if (IsStation(node) && HasStation(favorites, GetNodeID(Items(), node))) return;
    // Always into the group: placing the copy like a paste could make it a new root instead.
    CopyBranch(node, favorites, -1, false);
    Items().SetHasChildrenFlag(favorites, true);
    favoritesChanged_ = true;
}

// Looks through subgroups too, so a station filed deeper in the favorites still counts as present.
bool TPlayListTree::HasStation(NodeHandle top, int id) const
{
    bool found = false;
    Items().VisitBranch(top, [&](NodeHandle n, int depth) {
        if (depth > 0 && IsStation(n) && GetNodeID(Items(), n) == id) found = true;
    });
    return found;
}

void TPlayListTree::RemoveFavorite(NodeHandle node)
{
    if (!Items().Exists(node) || Items().IsRoot(node)) return;
    if (GetRootID(Items(), GetRootOf(node)) != FavoritesGroupId) return;
    DeleteNode(node);
    favoritesChanged_ = true;
}

void TPlayListTree::OpenUpdateData(NodeHandle node, std::string source)
{
    if (node != NoNode && !Items().Exists(node)) return;
    // Without the update node (only some languages' trees have one) the dialog still opens, for a
    // package dropped on the window; a node whose job runs opens nothing.
    const NodeHandle target = node != NoNode ? node : FindRoot(UpdateDataNodeId);
    if (target != NoNode && Contains(Items().Caption(target), UpdateMark)) return;
    auto asked = updateStarter_->AskSource(source);
    if (!asked) return;  // cancelled
    source = *asked;
    if (source.empty()) return;
    // The dialog runs its own event loop: the tree may have been loaded anew meanwhile.
    const NodeHandle marked = Items().Exists(target) ? target : FindRoot(UpdateDataNodeId);
    if (marked != NoNode) {
        // The mark is set before the job starts, so another call for this node stops at the
        // caption test above.
        Items().SetCaption(marked, Items().Caption(marked) + UpdateMark);
        updateDataNode_ = marked;
    }
    updateStarter_->StartJob(source);
}

void TPlayListTree::ClearUpdateMark()
{
    // The remembered handle may be gone after a reload, so the update root is then looked up by
    // its id.
    NodeHandle node =
        Items().Exists(updateDataNode_) ? updateDataNode_ : FindRoot(UpdateDataNodeId);
    if (node == NoNode) return;
    Items().SetCaption(node, StringReplaceAll(Items().Caption(node), UpdateMark, ""));
    updateDataNode_ = NoNode;
}

// ---- editing

NodeHandle TPlayListTree::CopyBranch(NodeHandle source, NodeHandle parent, int position,
                                     bool asRoot)
{
    // The top node has three forms. A new root gets its own image and file name, a root copied
    // into a group becomes a subgroup with image 1, and anything else keeps its id and image. The
    // caller must have loaded the source, since only nodes in memory are copied.
    TTreeCore& t = Items();
    const TNodeFields& src = t.Fields(source);
    TNodeFields top;
    top.Caption = asRoot ? RootCaption(src.Caption) : src.Caption;
    int topId = SubGroupId;
    std::string fileName;
    if (asRoot) {
        top.ImageIndex = NextRootImageIndex();
        fileName = NewUserGroupFileName();
    } else if (t.IsRoot(source)) {
        top.ImageIndex = 1;
    } else {
        top.ImageIndex = src.ImageIndex;
        topId = GetNodeID(t, source);
    }
    top.SelectedIndex = top.ImageIndex;

    // The whole copy is built apart and attached at the end, so a branch can be copied into itself
    // without the walk meeting its own copies. atDepth holds the latest node at each depth: for
    // depths 0, 1, 2, 1 the fourth node gets atDepth[0], the top, as its parent.
    TTreeCore::Branch branch;
    std::vector<int> atDepth;
    t.VisitBranch(source, [&](NodeHandle n, int depth) {
        atDepth.resize(depth + 1);
        if (depth == 0) {
            atDepth[0] = branch.Add(-1, top, topId);
            if (asRoot) branch.SetRootText(0, RootText(IntToStr(UserGroupId), fileName));
            return;
        }
        TNodeFields f = t.Fields(n);
        f.SelectedIndex = f.ImageIndex;
        atDepth[depth] = branch.Add(atDepth[depth - 1], f, GetNodeID(t, n));
    });
    const NodeHandle copy = t.Attach(parent, position, std::move(branch));
    // Every node of a new root is in memory: its group counts as loaded, so it is saved.
    if (asRoot) {
        t.SetLoaded(copy, true);
        t.SetHasChildrenFlag(copy, t.ChildCount(copy) > 0);
    }
    return copy;
}

// Turns an existing root into a user group with a new file. The loaded mark makes StageGroup write
// its nodes to that file. treeChanged_ is not set here, and without it SaveTree stages neither the
// group nor the root lists.
void TPlayListTree::MakeUserRoot(NodeHandle node)
{
    TTreeCore& t = Items();
    if (!t.IsRoot(node)) return;
    TNodeFields f = t.Fields(node);
    f.Caption = RootCaption(f.Caption);
    f.ImageIndex = f.SelectedIndex = NextRootImageIndex();
    f.StateIndex = -1;
    t.SetFields(node, f);
    t.SetRootText(node, RootText(IntToStr(UserGroupId), NewUserGroupFileName()));
    t.SetLoaded(node, true);
    t.SetHasChildrenFlag(node, t.ChildCount(node) > 0);
}

// The target decides the place. No target gives a new root; a station gives the row before it; an
// open or empty group takes the copy inside; a closed subgroup gets it in front. On a closed root
// with contents, a station goes inside but a group becomes a new user root at that row. NoNode
// means refused: a node is gone, the target lies inside the source, or an open source was dropped
// on itself.
NodeHandle TPlayListTree::CopySubtree(NodeHandle source, NodeHandle target)
{
    TTreeCore& t = Items();
    if (!t.Exists(source)) return NoNode;
    if (target != NoNode) {
        if (!t.Exists(target)) return NoNode;
        if (target != source && t.InBranch(target, source)) return NoNode;
        if (target == source && t.Expanded(source)) return NoNode;
    }
    EnsureGroupLoaded(source);
    if (target != NoNode) EnsureGroupLoaded(target);

    if (target == NoNode) return CopyBranch(source, NoNode, -1, true);
    // Must be worked out after loading: a group not yet read has no children in memory and would
    // pass for empty.
    const bool openOrEmpty = t.Expanded(target) || t.ChildCount(target) == 0;
    if (IsStation(target)) return CopyBranch(source, t.Parent(target), t.Row(target), false);
    if (t.IsRoot(target)) {
        if (openOrEmpty || IsStation(source)) return CopyBranch(source, target, -1, false);
        return CopyBranch(source, NoNode, t.Row(target), true);
    }
    if (openOrEmpty) return CopyBranch(source, target, -1, false);
    return CopyBranch(source, t.Parent(target), t.Row(target), false);
}

// Clears the remembered handles inside the branch before they become void. The selection moves to
// the next sibling, then the previous one, then the parent: deleting row 2 of three selects row 1,
// and deleting an only child selects its parent. The new selection is found before the deletion
// because rows shift afterwards.
void TPlayListTree::RemoveBranch(NodeHandle node)
{
    TTreeCore& t = Items();
    if (t.InBranch(playing_, node)) playing_ = NoNode;
    if (t.InBranch(updateDataNode_, node)) updateDataNode_ = NoNode;
    NodeHandle nextSelected = t.Selected();
    if (t.InBranch(nextSelected, node)) {
        const NodeHandle parent = t.Parent(node);
        const int row = t.Row(node);
        nextSelected = t.Child(parent, row + 1);
        if (nextSelected == NoNode) nextSelected = row > 0 ? t.Child(parent, row - 1) : parent;
    }
    t.Delete(node);
    t.SetSelected(nextSelected);
}

void TPlayListTree::DeleteNode(NodeHandle node)
{
    if (!Items().Exists(node)) return;
    // The file of a deleted root is only queued here. SaveTree removes it together with writing
    // the list that no longer names it, so a failed save leaves the list and file as they were.
    if (Items().IsRoot(node)) {
        std::string name;
        GetRootInfo(Items(), node, name);
        if (IsSafeRelativeName(name)) groupFilesToDelete_.push_back(name);
    }
    RemoveBranch(node);
}

// ---- station texts and menus

std::string TPlayListTree::GetProgramListUrl(NodeHandle node)
{
    // The schedule address is preferred and the home page stands in when it is empty. The result
    // is empty for a node that is no station, without a store, or when the record cannot be read.
    if (!IsStation(node) || store_ == nullptr) return {};
    TStationRecord fields;
    if (!store_->ReadStation(GetNodeID(Items(), node), fields)) return {};
    return ProgramListAddress(fields.VSchedule.empty() ? fields.VHomepage : fields.VSchedule);
}

void TPlayListTree::GetRadioMenu(TRadioMenu& menu) const
{
    // A filled menu is kept as long as the tree's generation is the same; an empty one is built
    // each time. Nothing is loaded here: a root whose group was not read is marked Unloaded.
    if (!menu.Items.empty() && menu.Generation == Items().Generation()) return;
    menu.Items.clear();
    std::vector<std::vector<TRadioMenuItem>*> atDepth;
    for (int i = 0; i < Items().ChildCount(NoNode); ++i) {
        Items().VisitBranch(Items().Child(NoNode, i), [&](NodeHandle n, int depth) {
            atDepth.resize(depth + 1);
            std::vector<TRadioMenuItem>& into = depth == 0 ? menu.Items : *atDepth[depth - 1];
            TRadioMenuItem item;
            item.Caption = Items().Caption(n);
            item.Tag = depth == 0 ? 0 : GetNodeID(Items(), n);
            item.IsStation = IsStation(n);
            item.Unloaded = depth == 0 && !Items().Loaded(n);
            into.push_back(std::move(item));
            // Adding an item can move its siblings in memory, which makes pointers into them
            // stale. The walk goes depth first, so a parent's list stays put while its children
            // are added, and this slot is set anew after each addition.
            atDepth[depth] = &into.back().Items;
        });
    }
    menu.Generation = Items().Generation();
}

}  // namespace sorvel
