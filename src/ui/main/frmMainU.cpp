#include "ui/main/frmMainU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/video/VideoController.h"

namespace sorvel {

TfrmMain* frmMain = nullptr;

namespace {

constexpr int kVolumeStep = 10;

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

// The playlist window as the main logic sees it.
class TPlayListWindowView final : public IPlayListWindow {
public:
    explicit TPlayListWindowView(TfrmPlayList& w) : w_(w) {}
    int ReloadTree(int rootIndex, int nodeIndex) override
    {
        return w_.ReloadTree(rootIndex, nodeIndex);
    }
    void SaveTree() override { w_.SaveTree(); }
    int PlayNext(int currentId) override { return w_.PlayNext(currentId); }
    void GetPlayingNodeIndex(int& rootIndex, int& nodeIndex) const override
    {
        w_.GetPlayingNodeIndex(rootIndex, nodeIndex);
    }
    bool IsTreeVisible() const override { return w_.IsTreeVisible(); }
    void SetTreeVisible(bool visible) override { w_.SetTreeVisible(visible); }
    bool GetClickMode() const override { return w_.GetClickMode(); }
    void SetClickMode(bool on) override { w_.SetClickMode(on); }
    TBounds Bounds() const override { return {w_.x(), w_.y(), w_.width(), w_.height()}; }
    void SetBounds(const TBounds& b) override
    {
        w_.move(b.Left, b.Top);
        w_.resize(b.Width, b.Height);
    }
    bool IsShown() const override { return w_.isVisible(); }
    void SetShown(bool shown) override { w_.setVisible(shown); }

private:
    TfrmPlayList& w_;
};

}  // namespace

TfrmMain::TfrmMain(TPartnersFactory makePartners, QWidget* parent)
    : QWidget(parent), makePartners_(std::move(makePartners)), logic_(*this)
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
    playListView_.reset();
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
    lblElapsed_ = new QLabel("00:00:00", this);
    lblElapsed_->setObjectName("slblElapsed");
    lblSpeed_ = new QLabel(this);
    lblSpeed_->setObjectName("slblSpeed");
    pbProgress_ = new QProgressBar(this);
    pbProgress_->setObjectName("pbProgress");
    pbProgress_->setRange(0, 1000);
    pbProgress_->setTextVisible(false);
    pbProgress_->setMaximumHeight(6);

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
    connect(sldVolume_, &QSlider::valueChanged, this, [this](int v) { logic_.SetVolume(v); });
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
    info->addWidget(lblSpeed_);
    info->addWidget(lblElapsed_);
    info->addWidget(lblVolume_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRadioName_);
    layout->addLayout(info);
    layout->addWidget(pbProgress_);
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
            [this] { logic_.ChangeVolume(kVolumeStep); });
    connect(control->findChild<QAction*>("nDecVol"), &QAction::triggered, this,
            [this] { logic_.ChangeVolume(-kVolumeStep); });
    control->addSeparator();
    action(control, "nPreview", "P&revious", &TfrmMain::nPreviewClick);
    action(control, "nPlay", "&Play", &TfrmMain::nPlayClick);
    action(control, "nPause", "P&ause", &TfrmMain::nPauseClick);
    action(control, "nStop", "&Stop", &TfrmMain::nStopClick);
    action(control, "nNext", "&Next", &TfrmMain::nNextClick);
    pmMainMenu_->addSeparator();
    nAlwaysOnTop_ = action(pmMainMenu_, "nAlwaysOnTop", "Always &on top", nullptr);
    nAlwaysOnTop_->setCheckable(true);
    connect(nAlwaysOnTop_, &QAction::triggered, this,
            [this](bool on) { logic_.SetAlwaysOnTop(on); });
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
                [this, tag] { logic_.SwitchLanguage(languageCodes_.at(tag)); });
    }
}

std::string TfrmMain::SystemLocale() const
{
    const QLocale l = QLocale::system();
    return (QLocale::languageToCode(l.language()) + "_" + QLocale::scriptToCode(l.script()) + "_" +
            QLocale::territoryToCode(l.territory()))
        .toStdString();
}

std::string TfrmMain::Caption() const
{
    return windowTitle().toStdString();
}

void TfrmMain::TranslateMainWindow()
{
    ApplyLanguage(this);  // the pop-up menu is the window's own, translated with it
}

void TfrmMain::TranslateAllWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) ApplyLanguage(w);
}

TMainPartnerRefs TfrmMain::MakePartners()
{
    partners_ = makePartners_();
    // The other windows show the language's texts from the start, not only after a switch.
    ApplyLanguage(partners_.PlayList.get());
    ApplyLanguage(partners_.VideoWindow.get());
    if (partners_.PlayList)
        playListView_ = std::make_unique<TPlayListWindowView>(*partners_.PlayList);
    return {playListView_.get(), partners_.Video};
}

void TfrmMain::CloseVideoWindow()
{
    if (partners_.VideoWindow) partners_.VideoWindow->close();
}

TBounds TfrmMain::FrameBounds() const
{
    return {x(), y(), frameGeometry().width(), frameGeometry().height()};
}

void TfrmMain::MoveTo(int left, int top)
{
    move(left, top);
}

std::vector<TBounds> TfrmMain::ScreenAreas() const
{
    return sorvel::ScreenAreas();
}

TBounds TfrmMain::PrimaryWorkArea() const
{
    return sorvel::PrimaryWorkArea();
}

void TfrmMain::RaiseAndActivate()
{
    raise();
    activateWindow();
}

void TfrmMain::SetAlwaysOnTop(bool on)
{
    nAlwaysOnTop_->setChecked(on);
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
    // Changing the flags re-creates the native window, which hides it.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (wasVisible) show();
}

void TfrmMain::SetShowHint(bool on)
{
    showHint_ = on;
    if (!hintFilter_) {
        hintFilter_ = new THintFilter(showHint_, this);
        qApp->installEventFilter(hintFilter_);
    }
}

void TfrmMain::ShowHiddenState(bool hidden)
{
    nShow_->setVisible(hidden);
    nHide_->setVisible(!hidden);
}

void TfrmMain::ShowVolume(int volume, const std::string& label)
{
    if (sldVolume_->value() != volume) sldVolume_->setValue(volume);
    lblVolume_->setText(QString::fromStdString(label));
}

void TfrmMain::ShowMute(bool mute)
{
    btnMute_->setChecked(mute);
}

void TfrmMain::SetCheckTimer(bool on)
{
    if (on)
        tmrCheck_->start(1000);
    else
        tmrCheck_->stop();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    try {
        logic_.CloseDown();
    } catch (const std::exception& e) {
        LogE("CloseDown", e);
    }
    event->accept();
    QCoreApplication::quit();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (logic_.AlwaysOnTop() && !(windowFlags() & Qt::WindowStaysOnTopHint)) SetAlwaysOnTop(true);
}

void TfrmMain::ShowStateText(const std::string& text)
{
    lblState_->setText(QString::fromStdString(text));
}

void TfrmMain::DrawStateIcon(int index)
{
    if (index >= 0 && index <= 3) rememberedStateIcon_ = index;
}

void TfrmMain::ShowElapsed(const std::string& text)
{
    lblElapsed_->setText(QString::fromStdString(text));
}

void TfrmMain::ShowSpeed(const std::string& text)
{
    lblSpeed_->setText(QString::fromStdString(text));
}

void TfrmMain::SetProgressPosition(double fraction)
{
    pbProgress_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
}

void TfrmMain::ShowStationTitle(const std::string& title, const std::string& hint)
{
    lblRadioName_->setText(QString::fromStdString(title));
    lblRadioName_->setToolTip(QString::fromStdString(hint));
}

void TfrmMain::nExitClick()
{
    close();
}

}  // namespace sorvel
