#include "ui/video/frmVideoU.h"

#include <QVBoxLayout>

#include <exception>

#include "foundation/LogU.h"
#include "stationdb/RadioTextDB.h"

namespace sorvel {

TfrmSorvelVideo* frmSorvelVideo = nullptr;

namespace {

void CopyFields(const TRadioTable& t, TStationFields& f)
{
    f = {t.VID,        t.VRadioName, t.VGenre,    t.VCountry,  t.VState,
         t.VCity,      t.VLanguage,  t.VFormat,   t.VValidity, t.VSpeed,
         t.VFrequency, t.VProxy,     t.VHomepage, t.VSchedule, t.VStreamURL};
}

void CopyFields(const TStationFields& f, TRadioTable& t)
{
    t.VID = f.VID;
    t.VRadioName = f.VRadioName;
    t.VGenre = f.VGenre;
    t.VCountry = f.VCountry;
    t.VState = f.VState;
    t.VCity = f.VCity;
    t.VLanguage = f.VLanguage;
    t.VFormat = f.VFormat;
    t.VValidity = f.VValidity;
    t.VSpeed = f.VSpeed;
    t.VFrequency = f.VFrequency;
    t.VProxy = f.VProxy;
    t.VHomepage = f.VHomepage;
    t.VSchedule = f.VSchedule;
    t.VStreamURL = f.VStreamURL;
}

}  // namespace

// ---- station store ----

bool TRadioTableStationStore::ReadStation(int id, TStationFields& out)
{
    TRadioTable table;
    table.SelectTableForId(id);
    table.ClearFields();
    table.Open();
    if (!table.Active()) return false;
    table.ReadStationByID(id);
    table.Close();
    CopyFields(table, out);
    return true;
}

bool TRadioTableStationStore::WriteUserStation(int id, const TStationFields& fields)
{
    if (id <= UserStationIdBase) return false;
    try {
        TRadioTable table;
        table.SelectTableForId(id);
        CopyFields(fields, table);
        table.Open();
        const bool written = table.Active() && table.WriteStationByID(id);
        table.Close();
        return written;
    } catch (const std::exception&) {
        // Statistics are a courtesy: a table that cannot be written is left as it is.
        return false;
    }
}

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
      dropUrlFiles_(services.dropTarget ? services.dropTarget : &nullDropTarget_)
{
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
    // The controller frees the engine (a child of pnlStretch) before the panels go.
    controller_.reset();
    tmrCheck_.reset();
    if (frmSorvelVideo == this) frmSorvelVideo = nullptr;
}

}  // namespace sorvel
