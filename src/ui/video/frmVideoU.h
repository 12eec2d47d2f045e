#pragma once
// The video window: a borderless tool window whose stretch panel holds the current engine's
// frame. It owns the playback controller and wires it to the real station tables and timer; the
// engine factory, the state display, the sounds, the playlist window's services, the local play
// list, the open-location dialog and the drop target are handed in (do-nothing versions, and
// today's engines, until they are).
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "engines/EngineFactory.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "ui/video/VideoController.h"
#include "ui/video/VideoInterfaces.h"

namespace sorvel {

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
};

class TfrmSorvelVideo : public QWidget {
public:
    explicit TfrmSorvelVideo(IDispatcher& dispatcher, TVideoWindowServices services = {},
                             QWidget* parent = nullptr);
    ~TfrmSorvelVideo() override;

    // Every play, pause, stop, seek, volume and mute request goes through the controller.
    TVideoController& Controller() { return *controller_; }
    QWidget* pnlTitle = nullptr;
    QWidget* pnlStretch = nullptr;  // the engine's host panel

private:
    NullVideoDisplay nullDisplay_;
    NullVideoSounds nullSounds_;
    NullPlayListServices nullPlayList_;
    NullLocalPlayList nullLocalList_;
    NullOpenUrlDialog nullOpenUrl_;
    std::unique_ptr<IUrlDropTarget> ownDropTarget_;
    IUrlDropTarget* dropUrlFiles_;
    SteadyClock clock_;
    TRadioTableStationStore store_;
    std::unique_ptr<IEngineFactory> engines_;
    std::unique_ptr<TQtCheckTimer> tmrCheck_;
    std::unique_ptr<TVideoController> controller_;
};

// The program's video window, set by the main window that makes it.
extern TfrmSorvelVideo* frmSorvelVideo;

}  // namespace sorvel
