#include "app/PlayerWindows.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/PlayerDisplay.h"
#include "engines/StreamUrlParserUnit.h"
#include "ui/playlist/frmPlayListU.h"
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

struct TPlayerLinks final : TPartnerLinks {
    explicit TPlayerLinks(TfrmMain& main) : display(main) {}
    TPlayerDisplay display;
    TControllerStationPlayer stationPlayer;
    TRadioTableStationStore treeStore;
    std::unique_ptr<TPlayListServices> playListServices;
};

}  // namespace

TMainServices MakeMainServices()
{
    return TMainServices{};
}

TMainPartners MakePlayerWindows(TfrmMain& main, IDispatcher& dispatcher,
                                const WmpControlOptions& engineOptions)
{
    TMainPartners p;
    auto links = std::make_unique<TPlayerLinks>(main);
    p.PlayList = std::make_unique<TfrmPlayList>();
    links->playListServices = std::make_unique<TPlayListServices>(*p.PlayList);

    TVideoWindowServices services;
    services.display = &links->display;
    services.playList = links->playListServices.get();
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
    return p;
}

}  // namespace sorvel
