#include "ui/main/frmMainU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/main/TrayIcon.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/video/VideoController.h"

namespace sorvel {

TfrmMain* frmMain = nullptr;

namespace {

constexpr int kEstimatedTitleBar = 32, kEstimatedBorder = 2;

TBounds ToBounds(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

std::vector<TBounds> ScreenAreas()
{
    std::vector<TBounds> areas;
    // Work areas: a title bar under a panel can not be grabbed either.
    for (const QScreen* s : QGuiApplication::screens())
        areas.push_back(ToBounds(s->availableGeometry()));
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
    TBounds OuterBounds() const override { return ToBounds(w_.frameGeometry()); }
    TBounds ContentBounds() const override
    {
        const QWidget* content = w_.pnlStretch();
        return ToBounds(QRect(content->mapToGlobal(QPoint(0, 0)), content->size()));
    }
    bool IsShown() const override { return w_.isVisible(); }
    void SetShown(bool shown) override { w_.setVisible(shown); }
    void DropData(const TDroppedData& data) override { w_.dropUrlFilesDrop(data); }

private:
    TfrmPlayList& w_;
};

}  // namespace

TfrmMain::TfrmMain(TPartnersFactory makePartners, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      makePartners_(std::move(makePartners)),
      logic_(*this)
{
    setObjectName("frmMain");
    setWindowTitle("Sorvel");
    setMouseTracking(true);
    BuildWindow();
    // The window has the user's face from the start: its size places the windows.
    ApplySkin(IniFile(GetUserIniFileName()).ReadString("Skin", "SkinName", "Default"));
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
    auto label = [this](const char* name) {
        auto* l = new TScrollLabel(this);
        l->setObjectName(name);
        l->SetTransparent(true);
        l->SetLayout(tlCenter);
        l->SetShowAccelChar(false);
        // The face under a read-out is the window's: presses drag the window, hovers show its
        // hints.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    slblRadioName_ = label("slblRadioName");
    slblVolume_ = label("slblVolume");
    slblVolume_->hide();
    slblState_ = label("slblState");
    slblSpeed_ = label("slblSpeed");
    slblElapsed_ = label("slblElapsed");
    slblClock_ = label("slblClock");
    auto digits = [this](const char* name) {
        auto* d = new TDigitsPanel(this);
        d->setObjectName(name);
        d->SetBevelWidth(0);
        d->SetMargin(0);
        d->SetTransparent(true);
        d->setAttribute(Qt::WA_TransparentForMouseEvents);
        return d;
    };
    dpElapsed_ = digits("dpElapsed");
    dpClock_ = digits("dpClock");
    BuildChannelLabels();
    ShowElapsed("00:00:00");

    BuildMainMenu();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmMainMenu_->popup(mapToGlobal(p)); });

    tmrCheck_ = new QTimer(this);
    tmrCheck_->setObjectName("tmrCheck");
    connect(tmrCheck_, &QTimer::timeout, this, &TfrmMain::tmrCheckTimer);
    tmrDelay_ = new QTimer(this);
    tmrDelay_->setObjectName("tmrDelay");
    tmrDelay_->setInterval(100);
    connect(tmrDelay_, &QTimer::timeout, this, &TfrmMain::tmrDelayTimer);
    resize(kPlainWidth, kPlainHeight);
}

// The channel numbers drawn over the skin's ten channel buttons; the buttons take the clicks.
void TfrmMain::BuildChannelLabels()
{
    for (int i = 0; i < IChannelView::LabelCount; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("lblNum%1").arg(i + 1));
        l->setAlignment(Qt::AlignCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->hide();
        lblNum_[i] = l;
    }
}

std::string TfrmMain::ChannelCaption(int label) const
{
    return lblNum_.at(label)->text().toStdString();
}

void TfrmMain::SetChannelCaption(int label, const std::string& caption)
{
    lblNum_.at(label)->setText(QString::fromStdString(caption));
}

void TfrmMain::SetChannelHint(int label, const std::string& hint)
{
    channelHints_.at(label) = hint;
}

void TfrmMain::BindTrayIcon()
{
    TTrayIcon::TParts parts;
    parts.menu = pmMainMenu_;
    parts.frames = [this]() -> const std::vector<QImage>& { return skin_.TrayIcons; };
    parts.clickShowsStations = [this] { return logic_.Settings().Options.TrayClickTree; };
    parts.toggleWindows = [this] {
        if (closing_) return;
        if (isVisible() && !isMinimized())
            nHideClick();
        else
            nShowClick();
    };
    parts.showWindows = [this] {
        if (!closing_) nShowClick();
    };
    parts.popupStations = [this] {
        if (!closing_) PopupStationMenu();
    };
    logic_.Services().Tray = std::make_unique<TTrayIcon>(std::move(parts), nullptr);
}

void TfrmMain::ShowBalloon(const std::string& text)
{
    logic_.Services().Tray->ShowBalloon(UIStr[1] + "-" + Caption(), text);
}

std::string TfrmMain::SystemLocale() const
{
    return SystemLocaleName();
}

std::string TfrmMain::Caption() const
{
    return windowTitle().toStdString();
}

void TfrmMain::TranslateMainWindow()
{
    InstallQtTranslations(CurrentLanguage);
    ApplyLanguage(this);  // the pop-up menu is the window's own, translated with it
}

void TfrmMain::TranslateAllWindows()
{
    InstallQtTranslations(CurrentLanguage);
    // Qt's own texts change first (the events the translator posted); then each window takes its
    // texts from the new language file and hears of the switch, so that one that fills in texts
    // of the program (a format list, a title in a caption) fills them in again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        ApplyLanguage(w);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

TMainPartnerRefs TfrmMain::MakePartners()
{
    partners_ = makePartners_();
    // The other windows show the language's texts from the start, not only after a switch.
    ApplyLanguage(partners_.PlayList.get());
    ApplyLanguage(partners_.VideoWindow.get());
    if (partners_.PlayList) {
        playListView_ = std::make_unique<TPlayListWindowView>(*partners_.PlayList);
        partners_.PlayList->installEventFilter(this);
    }
    // The skin was loaded before these windows were: what it sets on them (the video window's
    // move and resize style, the volume read-outs) is placed again, without reading it anew.
    if (skinned_) PlaceSkinControls();
    logic_.ShowState(34);
    return {playListView_.get(), partners_.Video};
}

void TfrmMain::CloseVideoWindow()
{
    if (partners_.VideoWindow) partners_.VideoWindow->close();
}

TBounds TfrmMain::FrameBounds() const
{
    // The skinned window has no frame of its own.
    return {x(), y(), width(), height()};
}

TFrameMargins TfrmMain::FrameMargins() const
{
    // The playlist window's frame, once the window system has told it.
    if (const QWidget* w = partners_.PlayList.get();
        w && w->windowHandle() && w->frameGeometry() != w->geometry()) {
        const QMargins m = w->windowHandle()->frameMargins();
        return {m.left(), m.top(), m.right(), m.bottom()};
    }
    // Not shown yet: room for a usual title bar and border on an X11 desktop, so the first
    // places fit once the window manager has framed the windows.
    if (QGuiApplication::platformName() != "xcb") return {};
    return {kEstimatedBorder, kEstimatedTitleBar, kEstimatedBorder, kEstimatedBorder};
}

void TfrmMain::MoveTo(int left, int top)
{
    systemMoving_ = false;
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
    volume_ = volume;
    if (slider_ != TSlider::Volume) UpdateVolumeBar();
    slblVolume_->SetCaption(label);
}

void TfrmMain::ShowMute(bool mute)
{
    if (mute == muted_) return;
    muted_ = mute;
    UpdateRect(skin_.MainFormRects[mrMute]);
    UpdateRect(skin_.MainFormRects[mrSoundState]);
}

void TfrmMain::SetCheckTimer(bool on)
{
    if (!on) {
        tmrCheck_->stop();
        return;
    }
    tmrCheck_->start(1000);
    // The first tick (AutoPlay among it) runs as soon as the event loop shows the windows, not a
    // whole second later; the later ticks keep their rhythm.
    QTimer::singleShot(0, this, [this] {
        if (tmrCheck_->isActive()) tmrCheckTimer();
    });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (closing_) return event->accept();
    closing_ = true;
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

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if ((old & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
        logic_.MainWindowRestored();
}

void TfrmMain::nExitClick()
{
    close();
}

}  // namespace sorvel
