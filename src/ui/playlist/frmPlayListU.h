#pragma once
// The playlist window's tree side: the station tree in a QTreeView over the tree logic. The
// window only forwards: clicks, expansion and selection go to TPlayListTree, and the core's
// notices come back through the model.
//
// The class is implemented by concern: frmPlayListU.cpp makes the views and serves the tree,
// frmPlayListMenus.cpp builds the pop-up menus, frmPlayListCommands.cpp holds the tree's and the
// list's commands, frmPlayListDrops.cpp takes drops and frmPlayListFrame.cpp draws and drives the
// skinned frame.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ui/controls/MyListBox.h"
#include "ui/dialogs/frmFindU.h"
#include "ui/dialogs/frmGroupU.h"
#include "ui/dialogs/frmRenameU.h"
#include "ui/dialogs/frmSetChannelU.h"
#include "ui/playlist/LocalPlayList.h"
#include "ui/playlist/PlayListFrame.h"
#include "ui/playlist/PlayListTree.h"
#include "ui/playlist/TreeEditor.h"
#include "ui/seams/StationToolsSeam.h"
#include "ui/video/VideoInterfaces.h"

class QAbstractItemView;
class QAction;
class QDropEvent;
class QListView;
class QMenu;
class QTimer;
class QTreeView;
class QVBoxLayout;

namespace sorvel {

class StationTreeModel;
class TLocalListModel;
class TSlideBox;
struct TSkinState;

class TfrmPlayList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPlayList(std::unique_ptr<TPlayListTree> tree, QWidget* parent = nullptr);
    TfrmPlayList();  // the program's own data folder and language
    ~TfrmPlayList() override;

    TPlayListTree& Tree() { return *tree_; }
    TTreeEditor& Editor() { return *editor_; }
    TLocalPlayList& List() { return *list_; }
    QTreeView* rtvRadio() const { return rtvRadio_; }
    QListView* lstMusic() const { return lstMusic_; }
    StationTreeModel& Model() { return *model_; }
    QMenu* pmTreeMenu() const { return pmTreeMenu_; }
    QMenu* pmListMenu() const { return pmListMenu_; }

    // Plays the local play list's current entry (the controller's PlayPlayListItem).
    void SetListPlayer(std::function<void()> play) { playListItem_ = std::move(play); }
    // User.ini, the main window's channel labels to refresh after a Set, and what the channel
    // group binds while User.ini has no channels of its own.
    void SetChannelBinding(std::function<std::string()> userIni,
                           std::function<void()> refreshLabels,
                           std::function<std::vector<std::string>()> groupChannels);

    // The local play list's commands the main window calls.
    bool OpenFiles();
    void AddFile(const std::string& item, int position) { list_->AddFile(item, position); }
    // Something dropped on the playlist window, over row of the list (-1: below the rows).
    void DropOnList(const TDroppedData& data, int row);
    // The window's drop handler: data's point (window coordinates, -1: none) picks the list's
    // row, or over the tree the station a dropped address is based on.
    void dropUrlFilesDrop(const TDroppedData& data);

    // ---- the skinned frame
    // The loaded skin, owned by the main window (null: none loaded yet, the window keeps the
    // desktop's frame). ApplySkin dresses the window after every skin load.
    void SetSkinSource(std::function<const TSkinState*()> skin) { skin_ = std::move(skin); }
    void ApplySkin();
    bool Skinned() const { return skinned_; }
    // The main window this one snaps to, travels with under the lock and passes keys to.
    void SetMainWindow(QWidget* main) { mainWindow_ = main; }
    // The windows of later parts the buttons open; unset, the log says they are missing.
    std::function<void(bool add)> OnEditStation;
    // A new station from a dropped link, based on the selected station.
    std::function<void(const std::string& title, const std::string& url)> OnDropStation;
    // The file information window with file: opened (open), or else only reloaded when shown.
    std::function<void(const std::string& file, bool open)> OnFileInformation;
    // A station chosen in the tree, for the open windows that follow the selection.
    std::function<void(int id, const std::string& caption)> OnStationSelected;
    // Places the nine buttons for the current size.
    void UpdateSkinLayout();
    // Places the scroll thumb's column for the current size and has the shown view report.
    void PositionSlider();
    // What a released button does, by the side shown.
    void SkinButtonAction(int index);
    const std::array<TRect, kPlayListButtonCount>& ButtonPlaces() const { return buttonPlaces_; }
    int PlayListButtonIndex() const { return buttons_->Index(); }
    QWidget* pnlStretch() const { return pnlStretch_; }
    QWidget* pbSlide() const;
    QWidget* lblResize() const { return lblResize_; }

    // The dialogs, made on first use (null before).
    TfrmGroup* frmGroup() const { return frmGroup_; }
    TfrmFind* frmFind() const { return frmFind_; }
    TfrmRename* frmRename() const { return frmRename_; }
    TfrmSetChannel* frmSetChannel() const { return frmSetChannel_; }

    // Tree commands of the pop-up menu.
    void nAddGroupClick();
    void nModifyGroupClick();
    void nSetChannelClick();
    void nFindClick();
    void nFindNextClick();
    // List commands of its pop-up menu.
    void nPlay_LBClick();
    void nAddFiles_LBClick();
    // The media files the user picks in the open dialog; none when cancelled.
    std::vector<std::string> AskMediaFiles();
    void nAddFolder_LBClick();
    // The focused entry (else the current one) in the file information window.
    void nFileInfomation_LBClick();
    void nDelete_LBClick();
    void nRenameClick();

    void SetStationPlayer(IStationPlayer* player) { tree_->SetStationPlayer(player); }
    // The station tools the menu's editor, tester, generator and data entries open (borrowed).
    void SetStationToolMenu(IStationToolMenu* tools) { toolMenu_ = tools; }
    // Opens a station's programme page; the desktop's handler unless replaced.
    void SetUrlOpener(std::function<void(const std::string&)> opener)
    {
        openUrl_ = std::move(opener);
    }

    // The tree services other windows call.
    int ReloadTree(int rootIndex, int nodeIndex);
    void SaveTree() { tree_->SaveTree(); }
    int SelectStation(int mode) { return tree_->SelectStation(mode); }
    // The tree's next or previous station; with the list in use, its next or previous entry
    // and -1.
    int PlayNext(int currentId);
    int PlayPrevious();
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wire();
    const TSkinState* Skin() const { return skin_ ? skin_() : nullptr; }
    // How much larger than its face the window is.
    int Dx() const;
    int Dy() const;
    void PaintFrame(QPainter& painter, const TSkinState& skin);
    // Rebuilt from what is painted whenever the size changed since the last build.
    void UpdateRegion();
    void ReportTreeScroll();
    // A scroll report of the shown view places the thumb.
    void VertScroll(int minPos, int maxPos, int curPos);
    QAbstractItemView* ShownView() const;
    // A view's whole range (rows - 1), the height of a page and of a row.
    void ViewMeasures(const QAbstractItemView* view, int& max, int& clientHeight,
                      int& rowHeight) const;
    void ThumbTo(int top);
    void ScrollLines(int lines);
    void TrackClick(int y);
    void MoveStep(const QPoint& to);
    QRect MainRect() const;
    TButtonContext ButtonContext() const;
    void RunCommand(TPlayListCommand command);
    void BuildTreeMenu();
    void BuildToolMenu();
    void BuildListMenu();
    void pmTreeMenuPopup();
    // The open dialogs follow the tree's selection.
    void SelectionFollowers();
    TfrmGroup& GroupDialog();  // made on first use
    void InOneUpdate(const std::function<void()>& change);
    bool RunFind(const TFindRequest& request);
    void TreeDrop(QDropEvent* event);
    // A drop a view took itself, its point in the view's viewport.
    void DropOnView(const QAbstractItemView& view, TDroppedData data);
    QAction* AddAction(QWidget* owner, QMenu* menu, const char* name, const char* text,
                       const QList<QKeySequence>& keys, std::function<void()> click);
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
    std::unique_ptr<TTreeEditor> editor_;
    std::unique_ptr<StationTreeModel> model_;
    std::unique_ptr<TLocalPlayList> list_;
    std::unique_ptr<TLocalListModel> listModel_;
    QTreeView* rtvRadio_;   // child widget
    TMyListBox* lstMusic_;  // child widget
    QWidget* pnlStretch_;   // holds the tree and the list; the skin places it
    QVBoxLayout* frameLayout_;
    TSlideBox* pbSlide_;
    QWidget* lblResize_;
    std::function<const TSkinState*()> skin_;
    bool skinned_ = false;
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<IRepeatTimer> repeatTimer_;
    QTimer* recentSave_;  // child
    std::unique_ptr<TPlayListButtons> buttons_;
    std::array<TRect, kPlayListButtonCount> buttonPlaces_{};
    QSize regionSize_;  // the size the region was last built for
    // The pointer's work between press and release.
    enum class TDrag { None, Button, Move, Size, Grip, Thumb } drag_ = TDrag::None;
    QPoint pressGlobal_;
    QRect pressGeometry_;
    bool touchedAtPress_ = false;
    TFrameHit sizingHit_ = TFrameHit::None;
    int thumbPressTop_ = 0;
    bool suppressScrollReport_ = false;
    bool forwardingKey_ = false;
    QMenu* pmTreeMenu_ = nullptr;
    QMenu* pmListMenu_ = nullptr;
    std::vector<std::pair<QAction*, bool TTreeMenuState::*>> menuRules_;
    QPointer<TfrmGroup> frmGroup_;
    QPointer<TfrmFind> frmFind_;
    QPointer<TfrmRename> frmRename_;
    QPointer<TfrmSetChannel> frmSetChannel_;
    std::function<void()> playListItem_;
    std::function<std::string()> userIni_;
    std::function<void()> refreshLabels_;
    std::function<std::vector<std::string>()> groupChannels_;
    bool clickMode_ = false;
    QAction* nAddFavorite_ = nullptr;
    QAction* nDelFavorite_ = nullptr;
    std::function<void(const std::string&)> openUrl_;
    IStationToolMenu* toolMenu_ = nullptr;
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

// The local play list as the main logic and the controller see it: the window's own list, while
// the window exists.
class TPlayListLocalList final : public ILocalPlayList {
public:
    explicit TPlayListLocalList(TfrmPlayList& window) : window_(&window) {}
    void LoadMusicList(int index) override;
    void SaveMusicList() override;
    int GetCurrentListIndex() const override;
    std::string GetListItem() override;
    int ListCount() override;
    void ClearList() override;
    int AddFiles(const std::vector<std::string>& files, int position) override;
    int SelectListItem(int index) override;

private:
    QPointer<TfrmPlayList> window_;
};

}  // namespace sorvel
