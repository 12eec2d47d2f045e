#pragma once
// The playlist window's station tree: which files hold the tree, lazy loading of the groups,
// saving what changed, choosing the station to play (selected, next, previous), the special
// groups (recently played, favourites, the update-data node) and the menu copy of the tree.
// Plain C++: the window shows the core through a view model and forwards user actions here.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "stationdb/RadioTextDB.h"
#include "stationdb/RadioTreeViewU.h"
#include "stationdb/TreeFiles.h"
#include "ui/seams/UpdateSeam.h"
#include "ui/video/VideoInterfaces.h"

namespace sorvel {

// Plays a station chosen in the tree (the playback controller).
class IStationPlayer {
public:
    virtual ~IStationPlayer() = default;
    virtual void PlayStation(int id) = 0;
    // The station is opening or playing now (a second activation must not restart it).
    virtual bool IsStationActive(int id) const
    {
        (void)id;
        return false;
    }
};

class NullStationPlayer final : public IStationPlayer {
public:
    void PlayStation(int) override {}
};

// A caption fit for a root: the root lists end a caption at "=".
std::string RootCaption(std::string_view caption);

// A copy of the tree for the station menus of other windows.
struct TRadioMenuItem {
    std::string Caption;
    int Tag = 0;             // the node id, 0 for a root
    bool IsStation = false;  // only stations play when clicked
    bool Unloaded = false;   // a root whose group has not been read yet
    std::vector<TRadioMenuItem> Items;
};

struct TRadioMenu {
    std::vector<TRadioMenuItem> Items;
    std::uint64_t Generation = 0;  // the tree's generation the copy was built from
};

class TPlayListTree {
public:
    static constexpr int SubGroupId = sorvel::SubGroupId;
    static constexpr int ChannelGroupId = sorvel::ChannelGroupId;
    static constexpr int UpdateDataNodeId = sorvel::UpdateDataNodeId;
    static constexpr int RecentGroupId = sorvel::RecentGroupId;
    static constexpr int FavoritesGroupId = sorvel::FavoritesGroupId;
    static constexpr int UserGroupId = sorvel::UserGroupId;
    static constexpr int MaxRecent = 100;

    struct TOptions {
        std::function<std::string()> DataPath;  // the data folder, with a trailing "/"
        std::function<std::string()> Language;  // CurrentLanguage
        int ImageCount = 12;                    // images of the tree's icon list
    };

    // Default options read the program's data folder and language.
    TPlayListTree();
    explicit TPlayListTree(TOptions options);

    TRadioTreeView& View() { return view_; }
    TTreeCore& Items() { return view_.Items(); }
    const TTreeCore& Items() const { return view_.Items(); }

    void SetStationPlayer(IStationPlayer* player) { player_ = player; }
    void SetUpdateDataStarter(IUpdateService* starter) { updateStarter_ = starter; }
    void SetStationStore(IStationStore* store) { store_ = store; }

    // Node tests. A station has a parent and an id >= 0, a sub-group a parent and an id < 0.
    bool IsStation(NodeHandle node) const;
    bool IsSubGroup(NodeHandle node) const;
    bool IsReadOnlyRoot(NodeHandle node) const;  // node's root is one of -49..-11
    bool IsEditable(NodeHandle node) const;
    NodeHandle GetRootOf(NodeHandle node) const { return Items().RootOf(node); }
    // The id a node carries: the root id for a root, the node id otherwise.
    int IdOf(NodeHandle node) const;
    NodeHandle FindRoot(int rootId) const;

    // Files.
    void MigrateTreeFile();
    void LoadTree();
    // Saves pending changes, rebuilds the tree from the files, opens the group at rootIndex and
    // marks the station at nodeIndex as playing. Returns the node count.
    int ReloadTree(int rootIndex, int nodeIndex);
    // False when a file could not be written (logged).
    bool SaveTree();
    // Writes both root lists; false when one of them could not be written (logged) or was left
    // as it is because it could not be read.
    bool SaveTreeRoots();
    // Loads a root's group file. A read failure leaves the root unloaded and passes on.
    void LoadGroup(NodeHandle root);
    void EnsureGroupLoaded(NodeHandle node);
    // EnsureGroupLoaded with a read failure logged: false when the group stays unloaded.
    bool LoadGroupLogged(NodeHandle node);
    void LoadAllGroups();
    void LoadEditableGroups();
    void SaveGroup(NodeHandle root);
    void SaveGroupOfNode(NodeHandle node);
    std::string NewUserGroupFileName() const;
    int NextRootImageIndex() const;
    // The user expanded or collapsed a node; expanding a root loads its group first.
    void SetExpanded(NodeHandle node, bool expanded);

    // Playing.
    int SelectStation(int mode);  // 0 selected, 1 next, 2 previous
    // The next or previous station of the tree while the tree shows and something plays from
    // it; -1 otherwise (the local play list moves instead).
    int PlayNext(int currentId);
    int PlayPrevious();
    bool IsTreeVisible() const { return treeVisible_; }
    void SetTreeVisible(bool visible) { treeVisible_ = visible; }
    NodeHandle PlayingNode() const { return playing_; }
    // Where the playing station is, in the order ReloadTree will see the roots.
    void GetPlayingNodeIndex(int& rootIndex, int& nodeIndex) const;
    // A double-click (or a click in single-click mode) on the node under the pointer.
    void ActivateNode(NodeHandle underPointer);
    // The play command of the menu: plays the selected station.
    void PlaySelected();

    // Special groups.
    void AddToRecent(NodeHandle node);
    // Writes the recently-played group alone when it changed since it was last written, so that
    // a session's list outlives a crash. OnRecentChanged tells the owner when to call it.
    void SaveRecent();
    std::function<void()> OnRecentChanged;
    void AddFavorite(NodeHandle node);
    void RemoveFavorite(NodeHandle node);
    void OpenUpdateData(NodeHandle node, std::string source);
    void ClearUpdateMark();

    // Editing operations the groups rely on.
    NodeHandle CopySubtree(NodeHandle source, NodeHandle target);
    void DeleteNode(NodeHandle node);
    // Copies source's branch as the child at position of parent (NoNode: a new user root).
    NodeHandle CopyBranch(NodeHandle source, NodeHandle parent, int position, bool asRoot);
    // Turns a node that now stands at the top level into a user root with a group file of its
    // own, loaded (its nodes are all in memory).
    void MakeUserRoot(NodeHandle node);

    // Tree-order steps that load every group they reach.
    NodeHandle NextLoading(NodeHandle node);
    NodeHandle PrevLoading(NodeHandle node);
    NodeHandle LastLoading(NodeHandle node);
    NodeHandle LastNodeLoading();

    // The schedule address of a station (else its home page), "" for anything else.
    std::string GetProgramListUrl(NodeHandle node);
    void GetRadioMenu(TRadioMenu& menu) const;

    // The code page of the folder the tree was read from, for text that goes into its files.
    std::string TreeCodePage() const;

    // An import of station records into a group: the records reach the user table one by one
    // before the tree that names them is saved, so the import keeps a journal of the records it
    // makes. A start that finds the journal (the import was killed) puts every record of it that
    // no node names into the import's group. Each throws EWriteError when the journal cannot be
    // written.
    void BeginImport(NodeHandle target);
    // Before the record is written.
    void NoteImportedRecord(int id, const std::string& caption);
    // Once the tree that names the records is saved.
    void EndImport();

    bool TreeChanged() const { return treeChanged_; }
    void MarkTreeChanged() { treeChanged_ = true; }
    bool RecentChanged() const { return recentChanged_; }
    bool FavoritesChanged() const { return favoritesChanged_; }

private:
    // The data folder of the current language.
    std::string DataPath() const;
    // The folder the tree was read from: the tree's files go back there even after a language
    // switch moved the data folder, until the tree is loaded anew.
    std::string TreeFolder() const;
    // The group file names the roots carry, lower-cased.
    std::set<std::string> GroupFileNames() const;
    // Adds the root lists to a save; false when one is left out (unread at load).
    bool StageTreeRoots(TTreeFileSave& save);
    // Adds a loaded root's group file to a save.
    void StageGroup(TTreeFileSave& save, NodeHandle root) const;
    void LeaveOutUserRootsWithoutFiles();
    void AdoptImportedRecords();
    std::string ImportJournal() const;
    std::string CodePage() const;  // of the current language
    // The file of a root, when its name is a safe relative name; else nullopt.
    std::optional<std::string> GroupFile(NodeHandle root) const;
    // Roots in the order the root lists are written and read back: system roots, then user
    // roots; the update-data node (never written) last.
    std::vector<NodeHandle> SavedRootOrder() const;
    void RemoveBranch(NodeHandle node);
    void ExpandParentsOf(NodeHandle node);
    // A station of this id somewhere under top.
    bool HasStation(NodeHandle top, int id) const;

    TOptions options_;
    TRadioTreeView view_;
    NullStationPlayer nullPlayer_;
    NullUpdateService nullStarter_;
    IStationPlayer* player_ = &nullPlayer_;
    IUpdateService* updateStarter_ = &nullStarter_;
    IStationStore* store_ = nullptr;

    NodeHandle playing_ = NoNode;
    NodeHandle updateDataNode_ = NoNode;
    bool treeChanged_ = false;
    bool recentChanged_ = false;
    bool favoritesChanged_ = false;
    bool treeVisible_ = true;
    std::vector<std::string> groupFilesToDelete_;
    std::string treeFolder_;
    std::string treeCodePage_;
    // Root lists that exist but could not be read at the last load: rewriting one with the roots
    // that did load would drop every root it names.
    std::set<std::string> unreadRootLists_;
};

}  // namespace sorvel
