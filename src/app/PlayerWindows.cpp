#include "app/PlayerWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include "app/PlayerUpdates.h"
#include "app/RecorderService.h"
#include "engines/EngineFactory.h"
#include "engines/FlvPlayerU.h"
#include "engines/PlayerU.h"
#include "engines/StreamUrlParserUnit.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "network/ThreadsManagerU.h"
#include "network/UpdateThreadUnit.h"
#include "platform/clockset/ClockSetter.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "tools/StationTools.h"
#include "ui/channels/Channels.h"
#include "ui/clock/TalkingClockService.h"
#include "ui/clock/WaveVoicePlayer.h"
#include "ui/clock/frmAdjustTimeU.h"
#include "ui/dialogs/frmAboutU.h"
#include "ui/dialogs/frmCloseU.h"
#include "ui/dialogs/frmFileInfoU.h"
#include "ui/dialogs/frmOpenUrlU.h"
#include "ui/droptarget/UrlFilesDropTarget.h"
#include "ui/hotkeys/HeldHotkeysNotice.h"
#include "ui/hotkeys/HotkeyKeyFilter.h"
#include "ui/hotkeys/HotkeyService.h"
#include "ui/hotkeys/MainHotkeyCommands.h"
#include "ui/main/MainController.h"
#include "ui/main/PlayerDisplay.h"
#include "ui/options/frmOptionsU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/schedule/frmTaskU.h"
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
    bool IsStationActive(int id) const override
    {
        if (!window_) return false;
        const TVideoController& c = window_->Controller();
        const TPlayer* engine = c.Engine();
        if (c.CurrentStation != id || !engine || c.StoppedByUser()) return false;
        // psNone: opened a moment ago, its first report still on the way.
        switch (engine->State) {
            case psNone:
            case psWaiting:
            case psOpening:
            case psConnecting:
            case psBuffering:
            case psMediaOpen:
            case psVideoSize:
            case psPlaying:
                return true;
            default:
                return false;
        }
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
        const int loads = main_.SkinLoads();
        loadedName = main_.ApplySkin(name);
        if (loadedName.empty()) loadedName = name;
        // The playlist window takes its new face and size before it is docked.
        TfrmPlayList* list = main_.PlayList();
        if (list && main_.SkinLoads() != loads) list->ApplySkin();
        main_.DockPlayListWindow();
        return true;
    }

private:
    TfrmMain& main_;
};

// The countdowns the playback moves: the next notice of the info bar and the scheduler's
// working-set trim, through whichever services are bound when they are asked.
class TServiceCountdowns final : public IDisplayCountdowns {
public:
    explicit TServiceCountdowns(TMainServices& services) : services_(services) {}
    int NoticeCountdown() const override { return services_.UpdateResults->NoticeCountdown(); }
    void SetNoticeCountdown(int seconds) override
    {
        services_.UpdateResults->SetNoticeCountdown(seconds);
    }
    void SetWorkingSetCountdown(int seconds) override
    {
        services_.Scheduler->TrimWorkingSetIn(seconds);
    }

private:
    TMainServices& services_;
};

// The windows the main menu opens: the options dialog and the task editor (kept by the main
// window once made), the clock adjustment (made on first use and kept), the about box, the
// open-location dialog and the close choice (modal, made for each question).
class TProgramDialogs final : public IMainDialogs {
public:
    explicit TProgramDialogs(TfrmMain& main) : main_(main) {}
    // page -1 keeps the page last shown; the "Use proxy" command asks for the player page.
    void OpenOptions(int page) override { ShowOptionsDialog(main_, page); }
    void OpenTasks() override { ShowTaskEditor(main_); }
    void OpenAdjustTime() override
    {
        if (!adjustTime_) {
            clockSetter_ = CreateSystemClockSetter();
            adjustTime_ = std::make_unique<TfrmAdjustTime>(*clockSetter_);
            ApplyLanguage(adjustTime_.get());
        }
        adjustTime_->show();
        adjustTime_->raise();
    }
    void OpenAbout() override
    {
        TfrmAbout about(&main_);
        about.exec();
    }
    std::optional<TLocation> AskLocation() override
    {
        const auto choice = TOpenUrlDialog(&main_).Ask({});
        if (!choice) return std::nullopt;
        return TLocation{choice->address, choice->kind};
    }
    bool AskCloseChoice(bool& notShowAgain, bool& closeToTray) override
    {
        const auto choice = AskCloseOptions(closeToTray, &main_);
        if (!choice) return false;
        notShowAgain = choice->NotShowCloseForm;
        closeToTray = choice->CloseToTray;
        return true;
    }

private:
    TfrmMain& main_;
    std::unique_ptr<ISystemClockSetter> clockSetter_;
    std::unique_ptr<TfrmAdjustTime> adjustTime_;  // freed before the setter it uses
};

struct TPlayerLinks final : TPartnerLinks {
    TPlayerLinks(TfrmMain& main, IAudioDevices& audio)
        : sounds(audio),
          countdowns(main.Logic().Services()),
          display(main, main.Logic().Services().Tray, sounds)
    {
        display.SetCountdowns(&countdowns);
    }
    TVideoSounds sounds;  // the player exists while [Options] EnableSound is on
    TServiceCountdowns countdowns;
    TPlayerDisplay display;
    TControllerStationPlayer stationPlayer;
    TRadioTableStationStore treeStore;
    // Asked by the video window's drop handler and open commands; centred on the screen, since
    // the windows it could sit over may be hidden.
    TOpenUrlDialog openUrl;
    std::unique_ptr<TPlayListServices> playListServices;
    // Asked by the first Flash engine whose control is missing or too old, once a run.
    TFlashPackRequest flashPack{[] {
        if (TThreadsManager* jobs = ThreadsManager()) jobs->StartJob(umFlashPack, true);
    }};
};

// The services of later subsystems, bound as soon as the windows they need exist; each one not
// bound stays the do-nothing version TMainServices starts with (ui/seams/<Name>Seam.h).

// Those that need only the playlist window. The local play list is bound before the video
// window is made, which is handed the same instance.
//   LocalList          - ILocalPlayList (LocalPlayListSeam.h), over list
//   PlayListDropTarget - IUrlDropTarget (DropTargetSeam.h), on list
//   Updates            - IUpdateService (UpdateSeam.h); also the tree's manual update:
//                        list.Tree().SetUpdateDataStarter(services.Updates.get())
void BindPlayListServices(TMainServices& services, TfrmPlayList& list)
{
    services.LocalList = std::make_unique<TPlayListLocalList>(list);
}

// The channel labels of the main window over the tree's channel group and User.ini; a label
// plays through the controller, or the local play list while that is shown.
void BindChannels(TMainServices& services, TfrmMain& main, TMainPartners& p)
{
    QPointer<TfrmPlayList> list = p.PlayList.get();
    QPointer<QWidget> videoWindow = p.VideoWindow.get();
    TVideoController* video = p.Video;
    const auto controller = [videoWindow, video]() -> TVideoController* {
        return videoWindow ? video : nullptr;
    };
    TChannelPlayer player;
    player.ListShown = [list] { return list && !list->IsTreeVisible(); };
    player.SelectListItem = [list](int n) { return list ? list->List().SelectListItem(n) : -1; };
    player.PlayPlayListItem = [controller] {
        if (auto* c = controller()) c->PlayPlayListItem();
    };
    player.PlayStation = [controller](int id) {
        if (auto* c = controller()) c->PlayStation(id);
    };
    auto service = std::make_unique<TChannelService>(
        main.ChannelView(), [] { return GetUserIniFileName(); },
        [list]() -> TPlayListTree* { return list ? &list->Tree() : nullptr; }, std::move(player));
    TChannelService* channels = service.get();
    services.Channels = std::move(service);
    p.PlayList->SetChannelBinding([] { return GetUserIniFileName(); },
                                  [channels] { channels->RefreshChannelLabels(); },
                                  [channels] { return channels->GroupChannels(); });
    p.PlayList->SetListPlayer([controller] {
        if (auto* c = controller()) c->PlayPlayListItem();
    });
}

// The recorder window records from the program's sound devices what the video window plays; the
// main window shows while it records.
void BindRecorder(TMainServices& services, TfrmMain& main, TMainPartners& p, IAudioDevices& audio)
{
    services.Recorder = std::make_unique<TRecorderService>(
        &main, audio, static_cast<TfrmSorvelVideo*>(p.VideoWindow.get()),
        [&main](bool recording) { main.DrawStateIcon(recording ? 6 : 7); });
}

// Those that need the controller or the main window as well.
//   Skin           - ISkinService (SkinSeam.h), onto main and p.PlayList
//   Hotkeys        - IHotkeyService (HotkeySeam.h), sending commands to main.Logic()
//   Tray           - ITrayService (TraySeam.h), with main's menu
//   Recorder       - IRecorderService (RecorderSeam.h), recording what p.Video plays
//   StationTools   - IStationTools (StationToolsSeam.h)
//   MainDropTarget - IUrlDropTarget (DropTargetSeam.h), on main
//   Channels       - IChannelService (ChannelSeam.h): BindChannels, over main's labels
// The video window's own services (engines, sounds, open-location dialog, its drop target) are
// handed to it in MakePlayerWindows.
//   TalkingClock   - ITalkingClock (TalkingClockSeam.h), muting through main.Logic()
// The global hotkeys on the desktop's X server (refused without one); their commands go to the
// main logic. The same keys with Ctrl alone act in the main and playlist windows.
void BindHotkeys(TMainServices& services, TfrmMain& main, TMainPartners& p)
{
    auto hotkeys = std::make_unique<THotkeyService>(
        CreateGlobalHotkeys(), std::make_unique<TMainHotkeyCommands>(main.Logic()),
        main.Logic().Settings().Options.EnabledHotkeys);
    // Combinations another program holds do not work here: the user is told which once the
    // windows are up, and not again while the same ones are held.
    hotkeys->OnRegistered = [window = QPointer<TfrmMain>(&main),
                             notice = std::make_shared<THeldHotkeysNotice>(GetUserIniFileName())](
                                const std::vector<int>& rows) {
        const std::optional<std::string> text = notice->Check(rows);
        if (!text) return;
        QMetaObject::invokeMethod(
            qApp,
            [window, text = *text] {
                if (window) ShowInfo(text, window);
            },
            Qt::QueuedConnection);
    };
    auto* filter = new THotkeyKeyFilter(*hotkeys, {&main, p.PlayList.get()}, &main);
    qApp->installEventFilter(filter);
    services.Hotkeys = std::move(hotkeys);
}

// The talking clock speaks through a wave-out of its own, made for each announcement.
class TControllerMute final : public IPlayerMute {
public:
    explicit TControllerMute(TMainController& main) : main_(main) {}
    bool Mute() const override { return main_.Video() && main_.Video()->Mute(); }
    void SetMute(bool mute) override
    {
        if (main_.Video()) main_.Video()->SetMute(mute);
    }

private:
    TMainController& main_;
};

void BindTalkingClock(TMainServices& services, TfrmMain& main, IAudioDevices& audio,
                      IDispatcher& dispatcher)
{
    TTalkingClockService::TParts parts;
    parts.makePlayer = [&audio, &dispatcher]() -> std::unique_ptr<IVoicePlayer> {
        return std::make_unique<TWaveVoicePlayer>(dispatcher, audio);
    };
    parts.mute = std::make_unique<TControllerMute>(main.Logic());
    parts.muteTalkClock = &main.Logic().Settings().Options.MuteTalkClock;
    parts.startSoundPackJob = [] {
        if (TThreadsManager* jobs = ThreadsManager()) jobs->StartJob(umSoundPack, true);
    };
    parts.showInfo = [&main](const std::string& text) { ShowInfo(text, &main); };
    services.TalkingClock = std::make_unique<TTalkingClockService>(dispatcher, std::move(parts));
}

void BindServices(TMainServices& services, TfrmMain& main, TMainPartners& p, IAudioDevices& audio,
                  IDispatcher& dispatcher)
{
    services.Skin = std::make_unique<TMainSkinService>(main);
    services.Dialogs = std::make_unique<TProgramDialogs>(main);
    main.BindTrayIcon();
    BindRecorder(services, main, p, audio);
    BindHotkeys(services, main, p);
    BindTalkingClock(services, main, audio, dispatcher);
}

// The one-second scheduler, over main.Logic().Settings(), the controller, the playlist window,
// the update jobs and the system's clock and power-off.
void BindScheduler(TMainServices& services, TfrmMain& main, TMainPartners& p,
                   const TSystemServices& system)
{
    services.Scheduler = MakeProgramScheduler(main, p, system);
}

// Addresses, links and files dropped on the main window (links only) and on the playlist window
// (copies and links, to the playlist window's own handler); the tree and the list take drags of
// their own, so they hand drags from elsewhere to their window's target. The video window makes
// its own.
void BindDropTargets(TMainServices& services, TfrmMain& main, TfrmPlayList& list)
{
    auto listTarget = std::make_unique<TUrlFilesDropTarget>(&list, TDragTypes(dtCopy | dtLink));
    for (QAbstractItemView* view : list.findChildren<QAbstractItemView*>())
        listTarget->AddChildView(view);
    services.PlayListDropTarget = std::move(listTarget);
    services.MainDropTarget = std::make_unique<TUrlFilesDropTarget>(&main, dtLink);
}

// The playlist window's frame: it snaps to the main window, travels with it under the skin's
// lock and passes it the keys it leaves. The skin it wears is the main window's: once the main
// window owns the loaded skin, list.SetSkinSource(...) hands it over here, and every skin load
// ends with list.ApplySkin().
void BindPlayListFrame(TfrmMain& main, TfrmPlayList& list)
{
    list.SetMainWindow(&main);
    // The main window loaded its first skin before this window existed.
    list.SetSkinSource([&main] { return &main.Skin(); });
    list.ApplySkin();
    // An open task editor takes the station chosen in the tree.
    list.OnStationSelected = [&main](int id, const std::string& caption) {
        auto* tasks = main.findChild<TfrmTask*>("frmTask", Qt::FindDirectChildrenOnly);
        if (tasks && tasks->isVisible()) tasks->SetStation(id, QString::fromStdString(caption));
    };
    list.OnFileInformation = [](const std::string& file, bool open) {
        if (open) return ShowFileInfo(file);
        // Reloaded in place: the list keeps the keyboard while the user steps through it.
        if (TfrmFileInfo* info = FileInfoWindow(); info && info->isVisible()) {
            info->SetFileName(file);
            info->btnUpdoClick();
        }
    };
}

// The station data tools the tree's menu opens, stopped at close, with their say on deleting tree
// nodes; the manual data update of the tree's update-data node and the forced data job.
//   StationTools - IStationTools (StationToolsSeam.h), over list; also list's tool menu
//   Updates      - IUpdateService (UpdateSeam.h); also list.Tree().SetUpdateDataStarter
void BindStationTools(TMainServices& services, TfrmMain& main, TfrmPlayList& list,
                      TEngineFactoryMaker engines, IDispatcher& dispatcher)
{
    auto tools = std::make_unique<TStationToolsHost>(list, std::move(engines), dispatcher);
    list.SetStationToolMenu(tools.get());
    list.OnEditStation = [host = tools.get()](bool add) {
        host->RunToolCommand(add ? TStationToolCommand::AddRadio : TStationToolCommand::EditRadio);
    };
    list.OnDropStation = [host = tools.get()](const std::string& title, const std::string& url) {
        host->NewStationFromLink(title, url);
    };
    services.StationTools = std::move(tools);
    services.Updates = std::make_unique<TUpdateService>(&main);
    list.Tree().SetUpdateDataStarter(services.Updates.get());
}

}  // namespace

TMainPartners MakePlayerWindows(TfrmMain& main, IDispatcher& dispatcher, IAudioDevices& audio,
                                const WmpControlOptions& engineOptions,
                                const TSystemServices& system)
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
    services.openUrl = &links->openUrl;
    services.engines = VideoEngineFactoryMaker(engineOptions, &links->flashPack);
    TFlashPackRequest* flashPack = &links->flashPack;
    // A "cf=" page is fetched on the main thread; timers and engine reports go on meanwhile.
    // Input and the exit signal's notifier wait, so nothing can close the windows mid-fetch.
    services.pageFetcher = TimedUrlTextFetcher(kPageFetchMs, [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    });
    services.firstPlace = [&main](const QSize& size) {
        const TBounds place = main.Logic().VideoWindowPlace(size.width(), size.height());
        return QPoint(place.Left, place.Top);
    };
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

    BindServices(bound, main, p, audio, dispatcher);
    BindChannels(bound, main, p);
    BindScheduler(bound, main, p, system);
    BindDropTargets(bound, main, *p.PlayList);
    BindUpdateResults(main, *p.PlayList);
    BindPlayListFrame(main, *p.PlayList);
    // The tools try stations and never show a picture: their engines decode it into no window,
    // so a tool window that closes never takes a window from under a player.
    WmpControlOptions toolEngines = engineOptions;
    if (toolEngines.vo.empty()) toolEngines.vo = "null";
    BindStationTools(bound, main, *p.PlayList, VideoEngineFactoryMaker(toolEngines, flashPack),
                     dispatcher);
    return p;
}

}  // namespace sorvel
