#pragma once
// The playlist window's tree side: the station tree in a QTreeView over the tree logic. The
// window only forwards: clicks, expansion and selection go to TPlayListTree, and the core's
// notices come back through the model.
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/playlist/PlayListTree.h"
#include "ui/video/VideoInterfaces.h"

class QAction;
class QMenu;
class QTreeView;

namespace sorvel {

class StationTreeModel;

class TfrmPlayList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPlayList(std::unique_ptr<TPlayListTree> tree, QWidget* parent = nullptr);
    TfrmPlayList();  // the program's own data folder and language
    ~TfrmPlayList() override;

    TPlayListTree& Tree() { return *tree_; }
    QTreeView* rtvRadio() const { return rtvRadio_; }
    StationTreeModel& Model() { return *model_; }

    void SetStationPlayer(IStationPlayer* player) { tree_->SetStationPlayer(player); }
    // Opens a station's programme page; the desktop's handler unless replaced.
    void SetUrlOpener(std::function<void(const std::string&)> opener)
    {
        openUrl_ = std::move(opener);
    }

    // The tree services other windows call.
    int ReloadTree(int rootIndex, int nodeIndex);
    void SaveTree() { tree_->SaveTree(); }
    int SelectStation(int mode) { return tree_->SelectStation(mode); }
    int PlayNext(int currentId) { return tree_->PlayNext(currentId); }
    int PlayPrevious() { return tree_->PlayPrevious(); }
    std::string NewUserGroupFileName() const { return tree_->NewUserGroupFileName(); }
    void GetPlayingNodeIndex(int& rootIndex, int& nodeIndex) const
    {
        tree_->GetPlayingNodeIndex(rootIndex, nodeIndex);
    }
    bool IsTreeVisible() const { return tree_->IsTreeVisible(); }
    void SetTreeVisible(bool visible);
    bool GetClickMode() const { return clickMode_; }
    void SetClickMode(bool on);
    void ClearUpdateMark() { tree_->ClearUpdateMark(); }
    // Fills menu with a copy of the tree; clicking a station calls onClick with its id. The copy
    // is rebuilt only when the tree changed since it was made.
    void GetRadioMenu(QMenu* menu, std::function<void(int)> onClick);
    // The skin's [Tree] colours: the playing station's text, and the selected row.
    void SetTreeColors(const QColor& playingFont, const QColor& selectedBack,
                       const QColor& selectedFont);

private:
    void Wire();
    void rtvRadioDblClick(const QModelIndex& index);
    void rtvRadioClick(const QModelIndex& index);
    // The tree's commands on the selected node, with the keys the tree answers to.
    QAction* AddTreeAction(const char* name, const QList<QKeySequence>& keys,
                           void (TfrmPlayList::*click)());
    void nPlayClick();
    void nAddFavoriteClick();
    void nDelFavoriteClick();
    void nProgramListClick();
    // Offers removing for a node of the favourites, adding for any other.
    void UpdateFavoriteActions();

    // The model observes the tree, so it goes first; the view (a child widget) is told when
    // its model is gone.
    std::unique_ptr<TPlayListTree> tree_;
    std::unique_ptr<StationTreeModel> model_;
    QTreeView* rtvRadio_;  // child widget
    bool clickMode_ = false;
    QAction* nAddFavorite_ = nullptr;
    QAction* nDelFavorite_ = nullptr;
    std::function<void(const std::string&)> openUrl_;
    TRadioMenu menuCopy_;
    QMenu* menuFilled_ = nullptr;
};

// The playlist window's tree as the playback controller sees it.
class TPlayListServices final : public IPlayListServices {
public:
    explicit TPlayListServices(TfrmPlayList& window) : window_(window) {}
    int PlayNext(int currentId) override { return window_.PlayNext(currentId); }
    int PlayPrevious() override { return window_.PlayPrevious(); }
    std::string StationInfoText(const TStationRecord& fields) override;
    void SetTreeVisible(bool visible) override { window_.SetTreeVisible(visible); }

private:
    TfrmPlayList& window_;
};

}  // namespace sorvel
