#pragma once
// The video window: a borderless, topmost tool window whose title bar shows the playing title
// and whose stretch panel holds the current engine's frame. It appears only while a stream with
// wanted video plays; it resizes from its edges, moves by its title, and offers full screen and
// the video's own sizes. It owns the playback controller and wires it to the real station tables
// and timer; the engine factory, the state display, the sounds, the playlist window's services,
// the local play list, the open-location dialog and the drop target are handed in (do-nothing
// versions, and today's engines, until they are).
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "engines/EngineFactory.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "ui/video/VideoController.h"
#include "ui/video/VideoInterfaces.h"

class QAction;
class QMenu;
class QToolButton;

namespace sorvel {

class TScrollLabel;

// The one-second check timer as a Qt timer.
class TQtCheckTimer final : public ICheckTimer {
public:
    explicit TQtCheckTimer(std::function<void()> onTick);
    void SetEnabled(bool on) override;
    bool Enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// The collaborators the window does not make itself; any left null gets a do-nothing version.
struct TVideoWindowServices {
    IVideoDisplay* display = nullptr;
    IVideoSounds* sounds = nullptr;
    IPlayListServices* playList = nullptr;
    ILocalPlayList* localList = nullptr;
    IOpenUrlDialog* openUrl = nullptr;
    // Null: the window's own, for dropped addresses and files.
    IUrlDropTarget* dropTarget = nullptr;
    TEngineFactoryMaker engines;  // empty: today's engines with libmpv's default outputs
    UrlTextFetcher pageFetcher;   // the "cf=" page fetch; empty: DefaultUrlTextFetcher
    // Where the window shows the first time, for its size; empty: where the desktop puts it.
    std::function<QPoint(const QSize& size)> firstPlace;
};

// The resize edge of a borderless window of size w x h under the point (x, y): 12-pixel corners
// first, then 8-pixel edges; none inside.
Qt::Edges VideoHitTest(int x, int y, int w, int h);

class TfrmSorvelVideo : public QWidget {
public:
    explicit TfrmSorvelVideo(IDispatcher& dispatcher, TVideoWindowServices services = {},
                             QWidget* parent = nullptr);
    ~TfrmSorvelVideo() override;

    // Every play, pause, stop, seek, volume and mute request goes through the controller.
    TVideoController& Controller() { return *controller_; }
    IVideoSounds& Sounds() { return *sounds_; }

    void SetTitle(const std::string& title);
    // Shown exactly while the engine has video and video is wanted.
    void UpdateVideoVisibility(TPlayer* engine, bool videoWanted);
    // The skin's move style: 1 lets the desktop move the window when its title is dragged.
    void SetMoveResizeStyle(int style) { moveResizeStyle_ = style; }
    int MoveResizeStyle() const { return moveResizeStyle_; }

    void nFullScreenClick();
    void nCancelFullScreenClick();
    void nOriginalSizeClick() { SetVideoSize(1); }
    void nDoubleSizeClick() { SetVideoSize(2); }
    void pmMenuPopup();

    QWidget* pnlTitle = nullptr;
    TScrollLabel* slblTitle = nullptr;
    QWidget* pnlBtns = nullptr;
    QWidget* pnlStretch = nullptr;  // the engine's host panel
    QMenu* pmMenu = nullptr;
    bool FullScreenWanted = false;
    int SavedWidth = 285;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void BuildWindow();
    void SetVideoSize(int factor);
    // The window at factor times the picture's size; false while that size is unknown.
    bool FitVideo(TPlayer& engine, int factor);
    bool AppMessage(QObject* watched, QEvent* event);
    bool TitleMouse(QEvent* event);
    bool StartEdgeResize(const QPoint& globalPos);

    NullVideoDisplay nullDisplay_;
    NullVideoSounds nullSounds_;
    NullPlayListServices nullPlayList_;
    NullLocalPlayList nullLocalList_;
    NullOpenUrlDialog nullOpenUrl_;
    std::unique_ptr<IUrlDropTarget> ownDropTarget_;
    IUrlDropTarget* dropUrlFiles_;
    IVideoSounds* sounds_;
    SteadyClock clock_;
    TRadioTableStationStore store_;
    std::unique_ptr<IEngineFactory> engines_;
    std::unique_ptr<TQtCheckTimer> tmrCheck_;
    std::unique_ptr<TVideoController> controller_;
    QAction* nFullScreen_ = nullptr;
    QAction* nCancelFullScreen_ = nullptr;
    std::function<QPoint(const QSize&)> firstPlace_;  // emptied once used
    bool hookInstalled_ = false;
    bool titleDragging_ = false;
    QPoint dragStart_;
    int moveResizeStyle_ = 0;
};

// The program's video window, set by the main window that makes it.
extern TfrmSorvelVideo* frmSorvelVideo;

}  // namespace sorvel
