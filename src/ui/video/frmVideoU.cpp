#include "ui/video/frmVideoU.h"

#include <QVBoxLayout>

#include <exception>

#include "foundation/LogU.h"
#include "ui/droptarget/UrlFilesDropTarget.h"

namespace sorvel {

TfrmSorvelVideo* frmSorvelVideo = nullptr;

// ---- timer ----

TQtCheckTimer::TQtCheckTimer(std::function<void()> onTick)
{
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(onTick)] { tick(); });
}

void TQtCheckTimer::SetEnabled(bool on)
{
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

// ---- window ----

TfrmSorvelVideo::TfrmSorvelVideo(IDispatcher& dispatcher, TVideoWindowServices services,
                                 QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      dropUrlFiles_(services.dropTarget)
{
    if (!dropUrlFiles_) {
        ownDropTarget_ = std::make_unique<TUrlFilesDropTarget>(this, TDragTypes(dtCopy | dtLink));
        dropUrlFiles_ = ownDropTarget_.get();
    }
    setWindowTitle("Video");
    resize(285, 259);
    setStyleSheet("background-color: black;");
    auto* layout = new QVBoxLayout(this);  // owned by the window
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    pnlTitle = new QWidget(this);
    pnlTitle->setFixedHeight(23);
    pnlTitle->setStyleSheet("background-color: silver;");
    pnlStretch = new QWidget(this);
    layout->addWidget(pnlTitle);
    layout->addWidget(pnlStretch, 1);

    engines_ = services.engines ? services.engines(*pnlStretch, dispatcher)
                                : VideoEngineFactoryMaker()(*pnlStretch, dispatcher);
    tmrCheck_ = std::make_unique<TQtCheckTimer>([this] {
        try {
            controller_->tmrCheckTimer();
        } catch (const std::exception& e) {
            LogE("TfrmVideo.tmrCheckTimer", e);
        }
    });
    controller_ = std::make_unique<TVideoController>(TVideoController::Services{
        store_, *engines_, dispatcher, clock_, *tmrCheck_,
        services.display ? *services.display : nullDisplay_,
        services.sounds ? *services.sounds : nullSounds_,
        services.playList ? *services.playList : nullPlayList_,
        services.localList ? *services.localList : nullLocalList_,
        services.openUrl ? *services.openUrl : nullOpenUrl_, std::move(services.pageFetcher)});
    dropUrlFiles_->Register([this](const TDroppedData& d) { controller_->dropUrlFilesDrop(d); });
}

TfrmSorvelVideo::~TfrmSorvelVideo()
{
    dropUrlFiles_->Unregister();
    ownDropTarget_.reset();
    // The controller frees the engine (a child of pnlStretch) before the panels go.
    controller_.reset();
    tmrCheck_.reset();
    if (frmSorvelVideo == this) frmSorvelVideo = nullptr;
}

}  // namespace sorvel
