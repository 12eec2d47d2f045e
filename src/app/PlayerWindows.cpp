#include "app/PlayerWindows.h"

#include <QCoreApplication>
#include <QPointer>

#include "engines/EngineFactory.h"
#include "engines/StreamUrlParserUnit.h"
#include "ui/main/PlayerDisplay.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/video/VideoSounds.h"
#include "ui/video/frmVideoU.h"

namespace sorvel {

namespace {

// The station the tree chose goes to the controller, while the video window exists.
class TControllerStationPlayer final : public IStationPlayer {
public:
    void SetWindow(TfrmSorvelVideo* window) { window_ = window; }
    void PlayStation(int id) override
    {
        if (window_) window_->Controller().PlayStation(id);
    }

private:
    QPointer<TfrmSorvelVideo> window_;
};

// Skins go onto the main window, which owns the loaded skin; the playlist window then docks to
// it. Should not even the compiled-in skin load, the windows show plainly: never an invisible
// program.
class TMainSkinService final : public ISkinService {
public:
    explicit TMainSkinService(TfrmMain& main) : main_(main) {}
    bool ApplySkin(const std::string& name, std::string& loadedName) override
    {
        loadedName = main_.ApplySkin(name);
        if (loadedName.empty()) loadedName = name;
        main_.DockPlayListWindow();
        return true;
    }

private:
    TfrmMain& main_;
};

struct TPlayerLinks final : TPartnerLinks {
    TPlayerLinks(TfrmMain& main, IAudioDevices& audio)
        : sounds(audio), display(main, main.Logic().Services().Tray, sounds)
    {
    }
    TVideoSounds sounds;  // the player exists while [Options] EnableSound is on
    TPlayerDisplay display;
    TControllerStationPlayer stationPlayer;
    TRadioTableStationStore treeStore;
    std::unique_ptr<TPlayListServices> playListServices;
};

// The services of later subsystems, bound as soon as the windows they need exist; each one not
// bound stays the do-nothing version TMainServices starts with (ui/seams/<Name>Seam.h).

// Those that need only the playlist window. The local play list is bound before the video
// window is made, which is handed the same instance.
//   LocalList          - ILocalPlayList (LocalPlayListSeam.h), over list
//   Channels           - IChannelService (ChannelSeam.h), over list.Tree()
//   PlayListDropTarget - IUrlDropTarget (DropTargetSeam.h), on list
//   Updates            - IUpdateService (UpdateSeam.h); also the tree's manual update:
//                        list.Tree().SetUpdateDataStarter(services.Updates.get())
void BindPlayListServices(TMainServices& services, TfrmPlayList& list)
{
    (void)services;
    (void)list;
}

// Those that need the controller or the main window as well.
//   Skin           - ISkinService (SkinSeam.h), onto main and p.PlayList
//   Hotkeys        - IHotkeyService (HotkeySeam.h), sending commands to main.Logic()
//   Tray           - ITrayService (TraySeam.h), with main's menu
//   Recorder       - IRecorderService (RecorderSeam.h), recording what p.Video plays
//   StationTools   - IStationTools (StationToolsSeam.h)
//   Scheduler      - IScheduler (SchedulerSeam.h), over main.Logic() and its Settings()
//   MainDropTarget - IUrlDropTarget (DropTargetSeam.h), on main
// The video window's own services (engines, sounds, open-location dialog, its drop target) are
// handed to it in MakePlayerWindows.
void BindServices(TMainServices& services, TfrmMain& main, TMainPartners& p)
{
    services.Skin = std::make_unique<TMainSkinService>(main);
    (void)p;
}

}  // namespace

TMainPartners MakePlayerWindows(TfrmMain& main, IDispatcher& dispatcher, IAudioDevices& audio,
                                const WmpControlOptions& engineOptions)
{
    TMainServices& bound = main.Logic().Services();
    TMainPartners p;
    auto links = std::make_unique<TPlayerLinks>(main, audio);
    p.PlayList = std::make_unique<TfrmPlayList>();
    links->playListServices = std::make_unique<TPlayListServices>(*p.PlayList);
    BindPlayListServices(bound, *p.PlayList);

    TVideoWindowServices services;
    services.display = &links->display;
    services.sounds = &links->sounds;
    services.playList = links->playListServices.get();
    services.localList = bound.LocalList.get();
    services.engines = VideoEngineFactoryMaker(engineOptions);
    // A "cf=" page is fetched on the main thread; timers and engine reports go on meanwhile.
    // Input and the exit signal's notifier wait, so nothing can close the windows mid-fetch.
    services.pageFetcher = TimedUrlTextFetcher(kPageFetchMs, [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    });
    auto video = std::make_unique<TfrmSorvelVideo>(dispatcher, std::move(services));
    video->setObjectName("frmSorvelVideo");
    frmSorvelVideo = video.get();

    links->display.SetVideoWindow(video.get());
    links->stationPlayer.SetWindow(video.get());
    p.PlayList->SetStationPlayer(&links->stationPlayer);
    p.PlayList->Tree().SetStationStore(&links->treeStore);
    p.Video = &video->Controller();
    p.VideoWindow = std::move(video);
    p.Links = std::move(links);

    BindServices(bound, main, p);
    return p;
}

}  // namespace sorvel
