#include "ui/main/frmMainU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/video/VideoController.h"

namespace sorvel {

TfrmMain* frmMain = nullptr;

namespace {

constexpr int kVolumeStep = 10;
constexpr int kMinListWidth = 320, kMinListHeight = 420;

TBounds ToBounds(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

std::vector<TBounds> ScreenAreas()
{
    std::vector<TBounds> areas;
    for (const QScreen* s : QGuiApplication::screens()) areas.push_back(ToBounds(s->geometry()));
    return areas;
}

TBounds PrimaryWorkArea()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? ToBounds(s->availableGeometry()) : TBounds{0, 0, 1024, 768};
}

// The application's hint switch: while it is off, no widget's hint appears.
class THintFilter final : public QObject {
public:
    THintFilter(const bool& enabled, QObject* parent) : QObject(parent), enabled_(enabled) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::ToolTip && !enabled_;
    }

private:
    const bool& enabled_;
};

// The first start makes the user's settings from the shipped ones; a read-only copy would be
// unwritable, so the copy is made writable for its owner.
void SeedUserIni()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path user = GetUserIniFileName();
    if (fs::exists(user, ec)) return;
    if (!fs::copy_file(GetIniFileName(), user, fs::copy_options::overwrite_existing, ec)) return;
    fs::permissions(user, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    ec);
}

}  // namespace

TfrmMain::TfrmMain(TMainServices services, TPartnersFactory makePartners, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), makePartners_(std::move(makePartners))
{
    setObjectName("frmMain");
    setWindowTitle("Sorvel");
    BuildWindow();
}

TfrmMain::~TfrmMain()
{
    // The video window goes first: its engines may still report to the controller.
    partners_.Video = nullptr;
    partners_.VideoWindow.reset();
    partners_.PlayList.reset();
    partners_.Links.reset();
    GlobalRegistry.reset();
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::BuildWindow()
{
    lblRadioName_ = new QLabel(this);
    lblRadioName_->setObjectName("slblRadioName");
    QFont bold = lblRadioName_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblRadioName_->setFont(bold);
    lblRadioName_->setTextFormat(Qt::PlainText);
    lblState_ = new QLabel(this);
    lblState_->setObjectName("slblState");
    lblVolume_ = new QLabel(this);
    lblVolume_->setObjectName("slblVolume");

    auto button = [this](const char* name, const char* text, void (TfrmMain::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* row = new QHBoxLayout;
    row->addWidget(button("btnPrevious", "Previous", &TfrmMain::nPreviewClick));
    row->addWidget(button("btnPlay", "Play", &TfrmMain::nPlayClick));
    row->addWidget(button("btnPause", "Pause", &TfrmMain::nPauseClick));
    row->addWidget(button("btnStop", "Stop", &TfrmMain::nStopClick));
    row->addWidget(button("btnNext", "Next", &TfrmMain::nNextClick));
    btnMute_ = button("btnMute", "Mute", &TfrmMain::nMuteClick);
    btnMute_->setCheckable(true);
    row->addWidget(btnMute_);
    sldVolume_ = new QSlider(Qt::Horizontal, this);
    sldVolume_->setObjectName("sldVolume");
    sldVolume_->setRange(0, 100);
    sldVolume_->setMinimumWidth(80);
    connect(sldVolume_, &QSlider::valueChanged, this, [this](int v) {
        if (partners_.Video && partners_.Video->Volume() != v) {
            partners_.Video->SetVolume(v);
            UpdateVolumeLabel();
        }
    });
    row->addWidget(sldVolume_);
    row->addWidget(button("btnPlayList", "Play List", &TfrmMain::nShowTreeClick));

    BuildMainMenu();
    auto* menuButton = new QPushButton("Menu", this);
    menuButton->setObjectName("btnMenu");
    menuButton->setAutoDefault(false);
    connect(menuButton, &QPushButton::clicked, this, [this, menuButton] {
        pmMainMenu_->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    row->addWidget(menuButton);

    auto* info = new QHBoxLayout;
    info->addWidget(lblState_, 1);
    info->addWidget(lblVolume_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRadioName_);
    layout->addLayout(info);
    layout->addLayout(row);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmMainMenu_->popup(mapToGlobal(p)); });

    tmrCheck_ = new QTimer(this);
    tmrCheck_->setObjectName("tmrCheck");
    connect(tmrCheck_, &QTimer::timeout, this, &TfrmMain::tmrCheckTimer);
    adjustSize();
}

void TfrmMain::BuildMainMenu()
{
    pmMainMenu_ = new QMenu(this);
    pmMainMenu_->setObjectName("pmMainMenu");
    auto action = [this](QMenu* menu, const char* name, const char* text,
                         void (TfrmMain::*slot)()) {
        auto* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    nShowTree_ = action(pmMainMenu_, "nShowTree", "Show Play&List", &TfrmMain::nShowTreeClick);
    nShowTree_->setCheckable(true);
    pmMainMenu_->addSeparator();
    QMenu* control = pmMainMenu_->addMenu("Play &Control");
    control->setObjectName("nPlayControl");
    nMute_ = action(control, "nMute", "&Mute", &TfrmMain::nMuteClick);
    nMute_->setCheckable(true);
    action(control, "nIncVol", "&Increase Volume", nullptr);
    action(control, "nDecVol", "&Decrease Volume", nullptr);
    connect(control->findChild<QAction*>("nIncVol"), &QAction::triggered, this,
            [this] { ChangeVolume(kVolumeStep); });
    connect(control->findChild<QAction*>("nDecVol"), &QAction::triggered, this,
            [this] { ChangeVolume(-kVolumeStep); });
    control->addSeparator();
    action(control, "nPreview", "P&revious", &TfrmMain::nPreviewClick);
    action(control, "nPlay", "&Play", &TfrmMain::nPlayClick);
    action(control, "nPause", "P&ause", &TfrmMain::nPauseClick);
    action(control, "nStop", "&Stop", &TfrmMain::nStopClick);
    action(control, "nNext", "&Next", &TfrmMain::nNextClick);
    pmMainMenu_->addSeparator();
    nAlwaysOnTop_ = action(pmMainMenu_, "nAlwaysOnTop", "Always &on top", nullptr);
    nAlwaysOnTop_->setCheckable(true);
    connect(nAlwaysOnTop_, &QAction::triggered, this, [this](bool on) { SetAlwaysOnTop(on); });
    pmMainMenu_->addSeparator();
    nLanguage_ = pmMainMenu_->addMenu("&Language");
    nLanguage_->setObjectName("nLanguage");
    pmMainMenu_->addSeparator();
    nHide_ = action(pmMainMenu_, "nHide", "&Hide", &TfrmMain::nHideClick);
    nShow_ = action(pmMainMenu_, "nShow", "&Show", &TfrmMain::nShowClick);
    nShow_->setVisible(false);
    pmMainMenu_->addSeparator();
    action(pmMainMenu_, "nExit", "E&xit", &TfrmMain::nExitClick);
    connect(pmMainMenu_, &QMenu::aboutToShow, this, &TfrmMain::pmMainMenuPopup);
}

void TfrmMain::pmMainMenuPopup()
{
    BuildLanguageMenu();
    nShowTree_->setChecked(partners_.PlayList && partners_.PlayList->isVisible());
    nMute_->setChecked(partners_.Video && partners_.Video->Mute());
}

void TfrmMain::BuildLanguageMenu()
{
    nLanguage_->clear();
    languageCodes_.clear();
    for (const auto& item : ListLanguages(GetLanguagePath(), CurrentLanguage)) {
        const int tag = static_cast<int>(languageCodes_.size());
        languageCodes_.push_back(item.Code);
        QAction* a = nLanguage_->addAction(QString::fromStdString(item.Name));
        a->setCheckable(true);
        a->setChecked(item.Checked);
        connect(a, &QAction::triggered, this,
                [this, tag] { SwitchLanguage(languageCodes_.at(tag)); });
    }
}

std::string TfrmMain::CurrentSystemLocale() const
{
    const QLocale l = QLocale::system();
    return (QLocale::languageToCode(l.language()) + "_" + QLocale::scriptToCode(l.script()) + "_" +
            QLocale::territoryToCode(l.territory()))
        .toStdString();
}

void TfrmMain::SetApplicationTitle()
{
    // The caption names the program only on the tray icon: as Qt's display name it would be
    // appended to every other window's caption on X11 ("Sorvel - Play List — Sorvel").
    services_.Tray->SetHint(windowTitle().toStdString());
}

void TfrmMain::ApplyTranslation()
{
    ApplyLanguage(this);  // the pop-up menu is the window's own, translated with it
}

void TfrmMain::FormCreate()
{
    SeedUserIni();
    ChooseLanguage(IniFile(GetUserIniFileName()), CurrentSystemLocale());
    LoadLanguageStrings();
    ApplyTranslation();
    SetApplicationTitle();

    GlobalRegistry = std::make_unique<Registry>(Registry::DefaultStoreFile());

    partners_ = makePartners_();
    // The other windows show the language's texts from the start, not only after a switch.
    ApplyLanguage(partners_.PlayList.get());
    ApplyLanguage(partners_.VideoWindow.get());
    // Addresses and files dropped on the main or playlist window play like those dropped on the
    // video window.
    auto onDrop = [this](const TDroppedData& d) {
        if (partners_.Video) partners_.Video->dropUrlFilesDrop(d);
    };
    services_.MainDropTarget->Register(onDrop);
    services_.PlayListDropTarget->Register(onDrop);
    LoadSettings();
}

void TfrmMain::LoadSettings()
{
    const IniFile shipped(GetIniFileName());
    IniFile user(GetUserIniFileName());
    try {
        TMainSettings::CopyUpdateKeys(shipped, user, CurrentLanguage);
    } catch (const std::exception&) {
        // A settings file that cannot be written leaves the update keys to their defaults.
    }
    if (TVideoController* video = partners_.Video) {
        settings_.Player.Volume = video->Volume();
        settings_.Player.Balance = video->Balance();
    }
    settings_.Load(user, PrimaryWorkArea(), frameGeometry().width(), frameGeometry().height(),
                   partners_.Video ? partners_.Video->Options : playbackWithoutVideo_);
    try {
        ApplySettings();
    } catch (const std::exception& e) {
        // The program always starts; what was applied before the failure stays.
        LogE("LoadSettings", e);
    }

    const auto& o = settings_.Options;
    TfrmPlayList* list = partners_.PlayList.get();
    if (list &&
        list->ReloadTree(settings_.Player.RootNodeIndex, settings_.Player.SelectNodeIndex) < 2)
        services_.Updates->StartDataJob();
    services_.LocalList->LoadMusicList(settings_.Player.SelectItemIndex);
    if (o.EnabledHotkeys) services_.Hotkeys->RegisterHotkeys();
    if (list) list->SetTreeVisible(settings_.PlayList.TreeVisible);

    // Without a skin nothing can be shown; AutoHide starts in the tray.
    if (skinLoaded_ && !o.AutoHide) {
        show();
        if (list) list->setVisible(playListVisible_);
    } else if (list) {
        list->hide();
    }
    services_.Channels->ShowChannelPage(1);
    services_.Channels->RefreshChannelLabels();
    // The first update check comes about 2 seconds after start.
    services_.Scheduler->Start(NowLocal() - 0.5 + EncodeTime(0, 0, 2));
    tmrCheck_->start(1000);
}

void TfrmMain::ApplySettings()
{
    const auto& o = settings_.Options;
    if (TVideoController* video = partners_.Video) {
        video->CurrentStation = settings_.Player.CurPlayID;
        video->SetUserUrl(settings_.Player.CurUserUrl);
        video->SetVolume(settings_.Player.Volume);
        video->SetBalance(settings_.Player.Balance);
        sldVolume_->setValue(video->Volume());
        UpdateVolumeLabel();
    }
    nAlwaysOnTop_->setChecked(o.AlwaysOnTop);
    SetShowHint(o.ShowHint);
    services_.Tray->SetAnimateEnabled(o.EnabledAnimate);
    services_.Tray->SetVisible(o.TrayIconVisible);

    std::string loaded;
    skinLoaded_ = services_.Skin->ApplySkin(settings_.SkinName, loaded);
    CurrentSkin = loaded;
    ApplyWindowPlaces();
    playListVisible_ = settings_.PlayList.Visible;
    if (TfrmPlayList* list = partners_.PlayList.get())
        list->SetClickMode(settings_.PlayList.ClickMode);
    services_.Hotkeys->LoadHotkeys();
}

void TfrmMain::ApplyWindowPlaces()
{
    TBounds main = settings_.MainBounds;
    TfrmPlayList* list = partners_.PlayList.get();
    // The plain main window is low; a tree of its height would show three rows.
    TBounds listBounds = settings_.PlayList.Bounds;
    listBounds.Width = std::max(listBounds.Width, kMinListWidth);
    listBounds.Height = std::max(listBounds.Height, kMinListHeight);
    KeepWindowsOnScreen(main, listBounds, ScreenAreas(), PrimaryWorkArea());
    move(main.Left, main.Top);
    if (list) {
        list->move(listBounds.Left, listBounds.Top);
        list->resize(listBounds.Width, listBounds.Height);
    }
}

void TfrmMain::GatherSettings()
{
    settings_.MainBounds = {x(), y(), frameGeometry().width(), frameGeometry().height()};
    if (TfrmPlayList* list = partners_.PlayList.get()) {
        settings_.PlayList.Bounds = {list->x(), list->y(), list->width(), list->height()};
        settings_.PlayList.Visible = list->isVisible();
        settings_.PlayList.TreeVisible = list->IsTreeVisible();
        settings_.PlayList.ClickMode = list->GetClickMode();
        list->GetPlayingNodeIndex(settings_.Player.RootNodeIndex, settings_.Player.SelectNodeIndex);
    }
    settings_.Player.SelectItemIndex = services_.LocalList->GetCurrentListIndex();
    if (TVideoController* video = partners_.Video) {
        settings_.Player.CurPlayID = video->CurrentStation;
        settings_.Player.CurUserUrl = video->GetUserUrl();
        settings_.Player.Volume = video->Volume();
        settings_.Player.Balance = video->Balance();
    }
    settings_.Options.AlwaysOnTop = nAlwaysOnTop_->isChecked();
    settings_.Options.ShowHint = showHint_;
    settings_.SkinName = CurrentSkin;
}

void TfrmMain::SaveSettings()
{
    GatherSettings();
    IniFile user(GetUserIniFileName());
    if (settings_.Save(user, CurrentLanguage,
                       partners_.Video ? partners_.Video->Options : playbackWithoutVideo_))
        services_.Hotkeys->SaveHotkeys();
}

void TfrmMain::CloseDown()
{
    if (closedDown_) return;
    closedDown_ = true;
    if (partners_.VideoWindow) partners_.VideoWindow->close();
    tmrCheck_->stop();
    services_.Hotkeys->UnregisterHotkeys();
    services_.MainDropTarget->Unregister();
    services_.PlayListDropTarget->Unregister();
    services_.Recorder->StopRecording();
    services_.StationTools->StopTools();
    services_.LocalList->SaveMusicList();
    if (partners_.PlayList) partners_.PlayList->SaveTree();
    SaveSettings();
    services_.Tray->Shutdown();
    if (partners_.PlayList) partners_.PlayList->hide();
    hide();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    try {
        CloseDown();
    } catch (const std::exception& e) {
        LogE("CloseDown", e);
    }
    event->accept();
    QCoreApplication::quit();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (nAlwaysOnTop_->isChecked() && !(windowFlags() & Qt::WindowStaysOnTopHint))
        SetAlwaysOnTop(true);
}

void TfrmMain::SetAlwaysOnTop(bool value)
{
    nAlwaysOnTop_->setChecked(value);
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == value) return;
    // Changing the flags re-creates the native window, which hides it.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, value);
    if (wasVisible) show();
}

void TfrmMain::SetShowHint(bool value)
{
    showHint_ = value;
    if (!hintFilter_) {
        hintFilter_ = new THintFilter(showHint_, this);
        qApp->installEventFilter(hintFilter_);
    }
}

void TfrmMain::ShowMainWindow()
{
    nShowClick();
}

void TfrmMain::SwitchLanguage(const std::string& code)
{
    if (code == CurrentLanguage) return;
    CurrentLanguage = code;
    LoadLanguageStrings();
    for (QWidget* w : QApplication::topLevelWidgets()) ApplyLanguage(w);
    SetApplicationTitle();
    UpdateVolumeLabel();  // a text of the program, not of the window's design
    if (partners_.PlayList && partners_.PlayList->ReloadTree(-1, -1) < 2) {
        services_.Scheduler->DataJobStarted(NowLocal());
        services_.Updates->StartDataJob();
    }
}

void TfrmMain::tmrCheckTimer()
{
    // The state and title arrive from the controller's display; mute and volume may change from
    // other windows.
    TVideoController* video = partners_.Video;
    if (!video) return;
    btnMute_->setChecked(video->Mute());
    if (sldVolume_->value() != video->Volume()) sldVolume_->setValue(video->Volume());
}

void TfrmMain::ShowStateText(const std::string& text)
{
    lblState_->setText(QString::fromStdString(text));
}

void TfrmMain::ShowStationTitle(const std::string& title, const std::string& hint)
{
    lblRadioName_->setText(QString::fromStdString(title));
    lblRadioName_->setToolTip(QString::fromStdString(hint));
}

void TfrmMain::UpdateVolumeLabel()
{
    if (!partners_.Video) return;
    lblVolume_->setText(QString::fromStdString(UIFormat(26, {int64_t(partners_.Video->Volume())})));
}

void TfrmMain::nPlayClick()
{
    TVideoController* video = partners_.Video;
    if (!video) return;
    if (video->CurrentStation == 0 && video->GetUserUrl().empty()) {
        if (partners_.PlayList) video->CurrentStation = partners_.PlayList->PlayNext(0);
        video->StartPlay();
    } else {
        video->PlayPause();
    }
}

void TfrmMain::nPauseClick()
{
    if (partners_.Video) partners_.Video->Pause();
}

void TfrmMain::nStopClick()
{
    if (partners_.Video) partners_.Video->StopPlay();
}

void TfrmMain::nPreviewClick()
{
    if (partners_.Video) partners_.Video->PlayPrevious();
}

void TfrmMain::nNextClick()
{
    if (partners_.Video) partners_.Video->PlayNext(0);
}

void TfrmMain::nMuteClick()
{
    if (!partners_.Video) return;
    partners_.Video->SetMute(!partners_.Video->Mute());
    btnMute_->setChecked(partners_.Video->Mute());
}

void TfrmMain::ChangeVolume(int delta)
{
    if (!partners_.Video) return;
    partners_.Video->SetVolume(partners_.Video->Volume() + delta);
    sldVolume_->setValue(partners_.Video->Volume());
    UpdateVolumeLabel();
}

void TfrmMain::nShowTreeClick()
{
    if (TfrmPlayList* list = partners_.PlayList.get()) {
        list->setVisible(!list->isVisible());
        playListVisible_ = list->isVisible();
    }
}

void TfrmMain::nHideClick()
{
    nShow_->setVisible(true);
    if (partners_.PlayList) partners_.PlayList->hide();
    // Hidden without an icon to click, the windows could only come back by a second start.
    if (settings_.Options.TrayIconVisible && services_.Tray->IsShown())
        hide();
    else
        showMinimized();
    nHide_->setVisible(false);
}

void TfrmMain::nShowClick()
{
    if (!skinLoaded_) return;
    nHide_->setVisible(true);
    showNormal();
    if (partners_.PlayList) partners_.PlayList->setVisible(playListVisible_);
    if (nAlwaysOnTop_->isChecked()) SetAlwaysOnTop(true);
    raise();
    activateWindow();
    nShow_->setVisible(false);
}

void TfrmMain::nExitClick()
{
    close();
}

}  // namespace sorvel
