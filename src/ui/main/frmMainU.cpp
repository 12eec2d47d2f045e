#include "ui/main/frmMainU.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "engines/ProxyU.h"
#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/main/MainCommands.h"
#include "ui/main/TrayIcon.h"
#include "ui/options/frmOptionsU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/video/VideoController.h"
#include "ui/video/frmVideoU.h"

namespace sorvel {

TfrmMain* frmMain = nullptr;

namespace {

constexpr int kEstimatedTitleBar = 32, kEstimatedBorder = 2;
// The window's size while no skin at all could be loaded.
constexpr int kPlainWidth = 400, kPlainHeight = 140;

TRect WindowRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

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

// ---- the skin ----

std::string TfrmMain::ApplySkin(const std::string& name)
{
    if (skinned_ && name == skinAsked_) return skinLoaded_;
    // A load either succeeds whole or leaves the state as it was.
    const std::string loaded = LoadSkinByName(name, skin_, SystemHintFont());
    if (loaded.empty()) {
        if (!skinned_) {
            // Not even the compiled-in skin: a plain face with the read-outs, never no window.
            slblRadioName_->setGeometry(12, 8, kPlainWidth - 24, 24);
            slblState_->setGeometry(12, 40, kPlainWidth - 24, 18);
            slblElapsed_->setGeometry(12, 64, kPlainWidth - 24, 18);
        }
        return {};
    }
    skinned_ = true;
    skinAsked_ = name;
    skinLoaded_ = loaded;
    ++skinLoads_;
    PlaceSkinControls();
    return loaded;
}

void TfrmMain::PlaceSkinControls()
{
    const auto& r = skin_.MainFormRects;
    setFixedSize(skin_.bmpSkinMain.size());
    if (skin_.MainRegion.isEmpty())
        clearMask();
    else
        setMask(skin_.MainRegion);
    LoadLabelSkin(*slblRadioName_, skin_.NameLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblVolume_, skin_.NameLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblState_, skin_.StateLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblSpeed_, skin_.SpeedLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblElapsed_, skin_.ElapsedLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblClock_, skin_.ClockLabel, &skin_.bmpSkinMain);
    for (TScrollLabel* l :
         {slblRadioName_, slblVolume_, slblState_, slblSpeed_, slblElapsed_, slblClock_}) {
        l->SetTransparent(true);
        l->SetLayout(tlCenter);
    }
    LoadDigitsSkin(*dpElapsed_, skin_.ElapsedTimeRect, skin_.NumsStrip, &skin_.bmpSkinMain);
    LoadDigitsSkin(*dpClock_, skin_.ClockRect, skin_.ClockNumsStrip, &skin_.bmpSkinMain);
    QFont numsFont(QString::fromStdString(skin_.NumsFontName));
    numsFont.setPointSize(skin_.NumsFontSize);
    numsFont.setBold(skin_.NumsFontBold);
    for (int i = 0; i < IChannelView::LabelCount; ++i) {
        QLabel* l = lblNum_[i];
        const TRect& at = skin_.NumLabelRects[i];
        l->setVisible(!at.IsEmpty());
        l->setGeometry(ToQRect(at));
        l->setFont(numsFont);
        l->setStyleSheet(QString("color: %1; background: transparent;")
                             .arg(ToQColor(skin_.NumsFontColor).name()));
    }

    // Thumbs: sized to their faces, across their bars, then placed by the player's values.
    auto thumb = [&](int face, int bar, int orientation, bool isProgress) {
        const TRect& b = r[bar];
        const TRect sized{b.Left, b.Top, b.Left + r[face].Width(), b.Top + r[face].Height()};
        return CenterThumb(orientation, b, sized, isProgress);
    };
    volThumb_ = thumb(mrVolumeMove, mrVolumeBar, skin_.VolumeBarOrientation, false);
    equThumb_ = thumb(mrEquationMove, mrEquationBar, skin_.EquationBarOrientation, false);
    proThumb_ = thumb(mrProgressMove, mrProgressBar, skin_.ProgressBarOrientation, true);
    if (TVideoController* video = partners_.Video) {
        volume_ = video->Volume();
        balance_ = video->Balance();
    }
    UpdateVolumeBar();
    UpdateBalanceBar();
    SetProgressPosition(progress_);
    PlaceInfoBar();
    logic_.SkinStepNum = skin_.SkinStepNum;
    // The tray takes the new skin's pictures.
    logic_.Services().Tray->SetAnimateEnabled(logic_.Settings().Options.EnabledAnimate);
    skin_.MainButtonIndex = -1;
    if (auto* video = dynamic_cast<TfrmSorvelVideo*>(partners_.VideoWindow.get()))
        video->SetMoveResizeStyle(skin_.SkinMoveResizeStyle);
    update();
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

void TfrmMain::SetInfoBar(QWidget* bar)
{
    infoBar_ = bar;
    PlaceInfoBar();
}

void TfrmMain::PlaceInfoBar()
{
    if (!infoBar_) return;
    // A skin without a notice rectangle lends the station name's strip; the name shows again
    // when the notices end.
    const TRect& own = skin_.MainFormRects[mrInfoBar];
    infoBar_->setGeometry(!own.IsEmpty() ? ToQRect(own) : slblRadioName_->geometry());
    infoBar_->raise();
}

void TfrmMain::DockPlayListWindow()
{
    TfrmPlayList* list = partners_.PlayList.get();
    if (!list || !skinned_) return;
    const TRect placed = DockPlayList(skin_.SkinPlayListFormAlign, WindowRect(geometry()),
                                      WindowRect(list->frameGeometry()), skin_.SkinFormMinWidth,
                                      skin_.SkinFormMinHeight);
    list->move(placed.Left, placed.Top);
    list->resize(placed.Width(), placed.Height());
}

// ---- painting ----

TButtonLook TfrmMain::Look() const
{
    TButtonLook look;
    look.Muted = muted_;
    look.Playing = partners_.Video && partners_.Video->IsPlaying();
    look.Recording = recordingIcon_;
    if (const TfrmPlayList* list = partners_.PlayList.get()) {
        look.LocalListShown = !list->IsTreeVisible();
        look.PlayListVisible = list->isVisible();
    }
    return look;
}

void TfrmMain::UpdateRect(const TRect& r)
{
    if (!r.IsEmpty()) update(ToQRect(r));
}

void TfrmMain::PaintFace(QPainter& p, int place, int face, bool pressed)
{
    const TRect& to = skin_.MainFormRects[place];
    if (to.IsEmpty()) return;
    const bool inAddFace =
        (face > mrMulti && face < mrVolumeBar) || face == mrReady || face == mrPause2;
    if (inAddFace) {
        if (skin_.MainFormRects[face].IsEmpty()) return;
        p.drawImage(ToQRect(to), AddPiece(skin_, skin_.MainFormRects[face]));
        return;
    }
    const QImage& from = pressed ? skin_.bmpSkinMainDown : skin_.bmpSkinMain;
    p.drawImage(ToQRect(to), from, ToQRect(skin_.MainFormRects[face]));
}

void TfrmMain::PaintStateIcon(QPainter& p, int index)
{
    switch (index) {
        case 0:
            PaintFace(p, mrPlayState, mrReady, false);
            break;
        case 1:
            PaintFace(p, mrPlayState, mrPlayState, true);
            break;
        case 2:
            PaintFace(p, mrPlayState, mrPause2, false);
            break;
        case 3:
            PaintFace(p, mrPlayState, mrPlayState, false);
            break;
        case 4:
        case 5:
            PaintFace(p, mrSoundState, mrSoundState, index == 5);
            break;
        case 6:
        case 7:
            PaintFace(p, mrRecordState, mrRecordState, index == 6);
            break;
        default:
            break;
    }
}

void TfrmMain::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!skinned_) {
        p.fillRect(rect(), QColor(28, 32, 38));
        return;
    }
    const auto& r = skin_.MainFormRects;
    p.drawImage(0, 0, skin_.bmpSkinMain);
    PaintStateIcon(p, rememberedStateIcon_);
    const TButtonLook look = Look();
    // The toggle buttons show their second state.
    for (const int b : {mrMute, mrMP3, mrPlayListFormShow, mrRecord, mrPlay})
        if (const int face = ButtonFace(b, false, look); face != b) PaintFace(p, b, face, false);
    if (look.Muted) PaintStateIcon(p, 5);
    if (look.Recording) PaintStateIcon(p, 6);
    // The bars filled up to their thumbs.
    const auto fill = [&](int bar, int orientation, const TRect& thumb, bool toMiddle) {
        if (r[bar].IsEmpty()) return;
        const TRect part = FilledPart(orientation, r[bar], thumb, toMiddle);
        if (!part.IsEmpty()) p.drawImage(ToQRect(part), skin_.bmpSkinMainDown, ToQRect(part));
    };
    fill(mrVolumeBar, skin_.VolumeBarOrientation, volThumb_, false);
    fill(mrEquationBar, skin_.EquationBarOrientation, equThumb_, true);
    fill(mrProgressBar, skin_.ProgressBarOrientation, proThumb_, false);
    // The button held down (a volume button also while its repeat runs).
    const int b = skin_.MainButtonIndex;
    if (b >= 0 && b < kMainButtonCount && buttonDown_)
        PaintFace(p, b, ButtonFace(b, true, look), true);
    // The thumbs, drawn transparent over their bars.
    const auto thumb = [&](int bar, const TRect& at, int face, TSlider s) {
        if (r[bar].IsEmpty() || at.IsEmpty() || r[face].IsEmpty()) return;
        const int shown = slider_ == s ? face + 1 : face;
        p.drawImage(QPoint(at.Left, at.Top), AddPiece(skin_, r[shown]));
    };
    thumb(mrVolumeBar, volThumb_, mrVolumeMove, TSlider::Volume);
    thumb(mrEquationBar, equThumb_, mrEquationMove, TSlider::Balance);
    thumb(mrProgressBar, proThumb_, mrProgressMove, TSlider::Position);
}

// ---- the read-outs ----

void TfrmMain::ShowStateText(const std::string& text)
{
    slblState_->SetCaption(text);
}

void TfrmMain::DrawStateIcon(int index)
{
    const auto& r = skin_.MainFormRects;
    switch (index) {
        case 0:
        case 1:
        case 2:
        case 3:
            rememberedStateIcon_ = index;
            UpdateRect(r[mrPlayState]);
            UpdateRect(r[mrPlay]);
            break;
        case 4:
        case 5:
            muted_ = index == 5;
            UpdateRect(r[mrSoundState]);
            UpdateRect(r[mrMute]);
            break;
        case 6:
        case 7:
            recordingIcon_ = index == 6;
            UpdateRect(r[mrRecordState]);
            UpdateRect(r[mrRecord]);
            break;
        default:
            break;
    }
}

void TfrmMain::ShowStationTitle(const std::string& title, const std::string& hint)
{
    slblRadioName_->SetCaption(title);
    slblRadioName_->setToolTip(QString::fromStdString(hint));
}

void TfrmMain::ShowElapsed(const std::string& text)
{
    dpElapsed_->SetValue(text);
    slblElapsed_->SetCaption(text);
}

void TfrmMain::ShowSpeed(const std::string& text)
{
    slblSpeed_->SetCaption(text);
}

void TfrmMain::ShowClock(const std::string& text)
{
    dpClock_->SetValue(text);
    slblClock_->SetCaption(text);
}

void TfrmMain::SetProgressPosition(double fraction)
{
    progress_ = fraction;
    if (slider_ == TSlider::Position) return;  // the user's drag decides while it lasts
    const TRect& bar = skin_.MainFormRects[mrProgressBar];
    const TRect before = proThumb_;
    proThumb_ = PlaceThumb(skin_.ProgressBarOrientation, bar, proThumb_, fraction);
    if (proThumb_ != before || fraction <= 0) {
        UpdateRect(bar);
        UpdateRect(before);
        UpdateRect(proThumb_);
    }
}

void TfrmMain::UpdateVolumeBar()
{
    const TRect& bar = skin_.MainFormRects[mrVolumeBar];
    UpdateRect(volThumb_);
    volThumb_ = PlaceThumb(skin_.VolumeBarOrientation, bar, volThumb_, volume_ / 100.0);
    UpdateRect(bar);
    UpdateRect(volThumb_);
}

void TfrmMain::UpdateBalanceBar()
{
    const TRect& bar = skin_.MainFormRects[mrEquationBar];
    UpdateRect(equThumb_);
    equThumb_ = PlaceThumb(skin_.EquationBarOrientation, bar, equThumb_, BalanceFraction(balance_));
    UpdateRect(bar);
    UpdateRect(equThumb_);
}

void TfrmMain::ShowVolumeText(bool on)
{
    slblVolume_->setVisible(on);
    slblRadioName_->setVisible(!on);
}

// ---- the mouse ----

TRect& TfrmMain::ThumbOf(TSlider s)
{
    return s == TSlider::Volume ? volThumb_ : s == TSlider::Balance ? equThumb_ : proThumb_;
}

const TRect& TfrmMain::BarOf(TSlider s) const
{
    const int bar = s == TSlider::Volume    ? mrVolumeBar
                    : s == TSlider::Balance ? mrEquationBar
                                            : mrProgressBar;
    return skin_.MainFormRects[bar];
}

int TfrmMain::OrientationOf(TSlider s) const
{
    return s == TSlider::Volume    ? skin_.VolumeBarOrientation
           : s == TSlider::Balance ? skin_.EquationBarOrientation
                                   : skin_.ProgressBarOrientation;
}

TfrmMain::TSlider TfrmMain::ThumbAt(int x, int y) const
{
    for (const TSlider s : {TSlider::Volume, TSlider::Balance, TSlider::Position}) {
        const TRect& t = s == TSlider::Volume    ? volThumb_
                         : s == TSlider::Balance ? equThumb_
                                                 : proThumb_;
        if (!BarOf(s).IsEmpty() && !t.IsEmpty() && x >= t.Left && x < t.Right && y >= t.Top &&
            y < t.Bottom)
            return s;
    }
    return TSlider::None;
}

void TfrmMain::mousePressEvent(QMouseEvent* event)
{
    if (!skinned_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    const auto& r = skin_.MainFormRects;
    systemMoving_ = false;
    dragging_ = true;
    if (const TSlider s = ThumbAt(x, y); s != TSlider::None) {
        dragging_ = false;
        ThumbPress(s, x, y);
        return;
    }
    // A click on a bar puts the thumb there at once.
    const bool hasDuration = partners_.Video && partners_.Video->HasDuration();
    for (const TSlider s : {TSlider::Volume, TSlider::Balance, TSlider::Position}) {
        if (!InsideInclusive(BarOf(s), x, y)) continue;
        dragging_ = false;
        if (s == TSlider::Position && !hasDuration) return;
        ThumbPress(s, x, y);
        ThumbOf(s) = ClickThumb(OrientationOf(s), BarOf(s), ThumbOf(s), x, y);
        thumbAtPress_ = ThumbOf(s);
        ThumbMove(x, y);
        ThumbRelease();
        return;
    }
    skin_.MainButtonIndex = MainButtonAt(skin_, x, y);
    const int b = skin_.MainButtonIndex;
    if (b >= 0) {
        buttonDown_ = true;
        if (b == mrAddVolume || b == mrDecVolume) {
            slblVolume_->SetCaption(UIFormat(26, {int64_t(volume_)}));
            ShowVolumeText(true);
            // A click moves one step at once; held, the step repeats every 100 ms.
            tmrDelayTimer();
            tmrDelay_->start();
        }
        UpdateRect(r[b]);
        return;
    }
    // The station name and the clock take clicks of their own; the face elsewhere drags.
    if (const TReadout on = ReadoutAt(x, y); on != TReadout::None) {
        dragging_ = false;
        readoutPressed_ = on;
        return;
    }
    downX_ = x;
    downY_ = y;
    if (skin_.SkinMoveResizeStyle == 1 && windowHandle()) {
        // The desktop moves the window; moveEvent takes a docked playlist window along.
        dragging_ = false;
        systemMoving_ = true;
        windowHandle()->startSystemMove();
    }
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    if (slider_ != TSlider::None) return ThumbMove(x, y);
    const int b = skin_.MainButtonIndex;
    if (dragging_ && b < 0) {
        MoveWithPlayList(pos() + QPoint(x - downX_, y - downY_));
        return;
    }
    if (dragging_) {
        const bool inside = StrictlyInside(skin_.MainFormRects[b], x, y);
        if (inside != buttonDown_) {
            buttonDown_ = inside;
            UpdateRect(skin_.MainFormRects[b]);
        }
        return;
    }
    if (!skinned_) return;
    // The station name holds still while the mouse is over it.
    const bool overName = ReadoutAt(x, y) == TReadout::Name;
    if (overName != overName_) {
        overName_ = overName;
        slblRadioName_->SetActive(!overName);
    }
    THintContext context;
    context.Look = Look();
    context.TreeShown = !context.Look.LocalListShown;
    context.AppTitle = windowTitle().toStdString();
    std::copy(channelHints_.begin(), channelHints_.end(), context.ChannelHints);
    std::string hint = MainHintAt(skin_, x, y, context);
    if (hint != hint_) {
        QToolTip::hideText();
        hint_ = std::move(hint);
    }
}

void TfrmMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (slider_ != TSlider::None) return ThumbRelease();
    if (const TReadout pressed = std::exchange(readoutPressed_, TReadout::None);
        pressed != TReadout::None) {
        const QPoint at = event->position().toPoint();
        if (!closing_ && ReadoutAt(at.x(), at.y()) == pressed) ReadoutClick(pressed);
        return;
    }
    const bool wasDragging = dragging_;
    dragging_ = false;
    const int b = skin_.MainButtonIndex;
    if (!wasDragging || b < 0 || !buttonDown_) {
        if (b >= 0 && buttonDown_) buttonDown_ = false;
        if (b == mrAddVolume || b == mrDecVolume) {
            tmrDelay_->stop();
            ShowVolumeText(false);
        }
        return;
    }
    const QPoint at = event->position().toPoint();
    const bool inside = StrictlyInside(skin_.MainFormRects[b], at.x(), at.y());
    buttonDown_ = false;
    if (b == mrAddVolume || b == mrDecVolume) {
        tmrDelay_->stop();
        ShowVolumeText(false);
    }
    UpdateRect(skin_.MainFormRects[b]);
    if (inside) DoButtonAction(b);
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!systemMoving_) return;
    // The desktop's move loop: a playlist window docked before the step moves with it.
    const QPoint delta = event->pos() - event->oldPos();
    TfrmPlayList* list = partners_.PlayList.get();
    const TRect old = WindowRect(QRect(event->oldPos(), size()));
    if (list && list->isVisible() && PlayListDocked(old, WindowRect(list->frameGeometry())))
        list->move(list->pos() + delta);
}

void TfrmMain::MoveWithPlayList(const QPoint& to)
{
    TfrmPlayList* list = partners_.PlayList.get();
    const bool docked = list && list->isVisible() &&
                        PlayListDocked(WindowRect(geometry()), WindowRect(list->frameGeometry()));
    const QPoint delta = to - pos();
    move(to);
    if (docked) list->move(list->pos() + delta);
}

void TfrmMain::ThumbPress(TSlider s, int x, int y)
{
    slider_ = s;
    downX_ = x;
    downY_ = y;
    thumbAtPress_ = ThumbOf(s);
    UpdateRect(ThumbOf(s));
    if (s == TSlider::Position) {
        if (partners_.Video) partners_.Video->Seeking = true;
        return;
    }
    slblVolume_->SetCaption({});
    ShowVolumeText(true);
}

void TfrmMain::ThumbMove(int x, int y)
{
    TRect& thumb = ThumbOf(slider_);
    UpdateRect(thumb);
    thumb =
        DragThumb(OrientationOf(slider_), BarOf(slider_), thumbAtPress_, x - downX_, y - downY_);
    UpdateRect(BarOf(slider_));
    UpdateRect(thumb);
    SliderMoved();
}

void TfrmMain::SliderMoved()
{
    TVideoController* video = partners_.Video;
    const TRect& bar = BarOf(slider_);
    const TRect& thumb = ThumbOf(slider_);
    const int orientation = OrientationOf(slider_);
    switch (slider_) {
        case TSlider::Volume: {
            volume_ = VolumeForThumb(orientation, bar, thumb);
            slblVolume_->SetCaption(UIFormat(26, {int64_t(volume_)}));
            logic_.SetVolume(volume_);
            break;
        }
        case TSlider::Balance: {
            const TBalanceReading reading = BalanceForThumb(orientation, bar, thumb);
            balance_ = reading.Balance;
            slblVolume_->SetCaption(reading.Text);
            if (video) video->SetBalance(balance_);
            break;
        }
        case TSlider::Position:
            if (video && video->HasDuration())
                video->SeekFraction(PositionForThumb(orientation, bar, thumb));
            break;
        case TSlider::None:
            break;
    }
}

void TfrmMain::ThumbRelease()
{
    const TSlider s = slider_;
    if (s == TSlider::Position) {
        if (TVideoController* video = partners_.Video) {
            video->Seeking = false;
            SliderMoved();  // now for real
        }
    } else {
        ShowVolumeText(false);
    }
    slider_ = TSlider::None;
    UpdateRect(ThumbOf(s));
}

bool TfrmMain::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Over the station's name without a button's hint: its description.
        QString text = QString::fromStdString(hint_);
        if (text.isEmpty() && slblRadioName_->isVisible() &&
            slblRadioName_->geometry().contains(help->pos()))
            text = slblRadioName_->toolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    if (e->type() == QEvent::Leave) {
        hint_.clear();
        if (std::exchange(overName_, false)) slblRadioName_->SetActive(true);
    }
    return QWidget::event(e);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    // The playlist window's face on the main window follows its visibility.
    if (watched == partners_.PlayList.get() &&
        (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        UpdateRect(skin_.MainFormRects[mrPlayListFormShow]);
        UpdateRect(skin_.MainFormRects[mrMP3]);
    }
    return QWidget::eventFilter(watched, e);
}

TfrmMain::TReadout TfrmMain::ReadoutAt(int x, int y) const
{
    if (slblRadioName_->isVisible() && slblRadioName_->geometry().contains(x, y))
        return TReadout::Name;
    if (dpClock_->isVisible() && dpClock_->geometry().contains(x, y)) return TReadout::Clock;
    return TReadout::None;
}

void TfrmMain::ReadoutClick(TReadout readout)
{
    if (readout == TReadout::Clock) return TalkingClock();
    // The name: scrolling on or off, cut short with an ellipsis while it stands still.
    slblRadioName_->SetScrollAuto(!slblRadioName_->ScrollAuto());
    slblRadioName_->SetEllipses(!slblRadioName_->ScrollAuto());
}

// ---- the buttons ----

void TfrmMain::DoButtonAction(int index)
{
    if (closing_) return;
    TSkinButtonState state;
    state.Recording = logic_.Services().Recorder->IsRecording();
    state.TreeShown = !partners_.PlayList || partners_.PlayList->IsTreeVisible();
    RunSkinButton(index, state, *this);
}

// ---- the commands ----

void TfrmMain::SelectChannel(int label)
{
    logic_.Services().Channels->SelectChannel(label);
}

void TfrmMain::PreviousChannelPage()
{
    logic_.Services().Channels->PreviousChannelPage();
}

void TfrmMain::NextChannelPage()
{
    logic_.Services().Channels->NextChannelPage();
}

void TfrmMain::PopupMainMenu()
{
    pmMainMenu_->popup(QCursor::pos());
}

void TfrmMain::PopupStationMenu()
{
    RaiseAndActivate();
    pmTreeMenu_->popup(QCursor::pos());
}

void TfrmMain::TogglePlayListWindow()
{
    nShowTreeClick();
}

void TfrmMain::SwitchMode()
{
    if (TfrmPlayList* list = partners_.PlayList.get()) list->SetTreeVisible(!list->IsTreeVisible());
    UpdateRect(skin_.MainFormRects[mrMP3]);
}

void TfrmMain::About()
{
    logic_.Services().Dialogs->OpenAbout();
}

void TfrmMain::OpenWebSite()
{
    if (!WebSiteUrl.empty()) OpenURL(WebSiteUrl);
}

void TfrmMain::TalkingClock()
{
    logic_.nTalkingClockClick();
}

void TfrmMain::ToggleRecording()
{
    logic_.ToggleRecording();
}

void TfrmMain::PlayLastRecording()
{
    logic_.Services().Recorder->PlayLastRecording();
}

void TfrmMain::CloseCommand()
{
    logic_.CloseCommand();
}

void TfrmMain::OpenFiles()
{
    TfrmPlayList* list = partners_.PlayList.get();
    if (!list || !list->OpenFiles()) return;
    list->SetTreeVisible(false);
    QCoreApplication::processEvents();
    if (closing_ || !partners_.Video) return;
    list->List().SelectListItem(0);
    partners_.Video->PlayPlayListItem();
}

void TfrmMain::nOpenDirClick()
{
    TfrmPlayList* list = partners_.PlayList.get();
    if (!list) return;
    // The dialog starts in the play list's last folder, which becomes the one chosen.
    std::string& folder = list->List().LastFolder;
    if (!SelectFolder(UIStr[28], {}, folder)) return;
    if (closing_ || !partners_.Video) return;
    list->SetTreeVisible(false);
    list->List().ClearList();
    list->AddFile(folder, -1);
    list->List().SelectListItem(0);
    partners_.Video->PlayPlayListItem();
}

void TfrmMain::nOpenUrlClick()
{
    const auto choice = logic_.Services().Dialogs->AskLocation();
    if (!choice || choice->Address.empty() || closing_ || !partners_.Video) return;
    partners_.Video->PlayUrl(choice->Address, {}, choice->Kind);
}

void TfrmMain::nProxyClick()
{
    QAction* proxy = pmMainMenu_->findChild<QAction*>("nProxy");
    // The item's tick follows the setting, not the click.
    const bool wasTicked = !proxy->isChecked();
    proxy->setChecked(wasTicked);
    if (wasTicked) {
        SetPlayerProxyEnabled(false);
        return;
    }
    std::string real, wmp;
    if (!GetRealProxyAddress(real) && !GetWmpProxyAddress(wmp))
        logic_.Services().Dialogs->OpenOptions(opPlayer);
    else
        SetPlayerProxyEnabled(true);
}

void TfrmMain::tmrDelayTimer()
{
    const int b = skin_.MainButtonIndex;
    if (buttonDown_ && b == mrAddVolume)
        logic_.nIncVolClick();
    else if (buttonDown_ && b == mrDecVolume)
        logic_.nDecVolClick();
    else
        tmrDelay_->stop();
}

void TfrmMain::nShowTreeClick()
{
    logic_.nShowTreeClick();
    UpdateRect(skin_.MainFormRects[mrPlayListFormShow]);
}

void TfrmMain::BuildMainMenu()
{
    pmMainMenu_ = new QMenu(this);
    pmMainMenu_->setObjectName("pmMainMenu");
    // Every command goes through here: once the window is closing, a command still on its way
    // (a menu left open, the tray's menu) does nothing.
    auto command = [this](QMenu* menu, const char* name, const char* text,
                          std::function<void()> run) {
        auto* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            if (!closing_) run();
        });
        return a;
    };
    auto submenu = [](QMenu* menu, const char* name, const char* text) {
        QMenu* m = menu->addMenu(QString::fromUtf8(text));
        m->setObjectName(name);
        m->menuAction()->setObjectName(QString(name) + "Item");
        return m;
    };
    auto site = [](std::string path) {
        return [path = std::move(path)] {
            if (!WebSiteUrl.empty()) OpenURL(WebSiteUrl + path);
        };
    };
    QMenu* m = pmMainMenu_;
    command(m, "nSwitchMode", "Switch &Mode", [this] { SwitchMode(); });
    nShowTree_ = command(m, "nShowTree", "Show Pla&y List", [this] { nShowTreeClick(); });
    nShowTree_->setCheckable(true);
    m->addSeparator();
    command(m, "nRecorder", "&Recorder...", [this] { logic_.Services().Recorder->ShowRecorder(); });
    command(m, "nTask", "Play && Record &Tasks...",
            [this] { logic_.Services().Dialogs->OpenTasks(); });
    m->addSeparator();
    QMenu* play = submenu(m, "nPlay1", "&Play");
    command(play, "nOpenFiles", "Open &File(s)...", [this] { OpenFiles(); });
    command(play, "nOpenDir", "Open &Directory...", [this] { nOpenDirClick(); });
    command(play, "nOpenUrl", "Open &Location...", [this] { nOpenUrlClick(); });
    QMenu* control = submenu(m, "nPlayControl", "Play &Control");
    nMute_ = command(control, "nMute", "&Mute", [this] { nMuteClick(); });
    nMute_->setCheckable(true);
    command(control, "nIncVol", "&Increase Volume", [this] { logic_.nIncVolClick(); });
    command(control, "nDecVol", "&Decrease Volume", [this] { logic_.nDecVolClick(); });
    control->addSeparator();
    command(control, "nPreview", "P&revious", [this] { nPreviewClick(); });
    command(control, "nPlay", "&Play", [this] { nPlayClick(); });
    command(control, "nPause", "P&ause", [this] { nPauseClick(); });
    command(control, "nStop", "&Stop", [this] { nStopClick(); });
    command(control, "nNext", "&Next", [this] { nNextClick(); });
    m->addSeparator();
    nAlwaysOnTop_ = command(m, "nAlwaysOnTop", "Always o&n top",
                            [this] { logic_.SetAlwaysOnTop(nAlwaysOnTop_->isChecked()); });
    nAlwaysOnTop_->setCheckable(true);
    m->addSeparator();
    command(m, "nOptions", "&Options", [this] { logic_.Services().Dialogs->OpenOptions(-1); });
    QMenu* tools = submenu(m, "nTools1", "Too&ls");
    command(tools, "nSubmitRadio", "Submit &Radio...", site("/submit_radio"));
    command(tools, "nReportQuestion", "Report &Problems...", site("/question"));
    tools->addSeparator();
    BuildUpdateMenuItems();
    command(tools, "nTalkingClock", "&Talking Clock", [this] { logic_.nTalkingClockClick(); });
    command(tools, "nAutoTalkingClock", "Automatically Talking &Clock...",
            [this] { logic_.Services().Dialogs->OpenOptions(1); });
    tools->addSeparator();
    command(tools, "nAdjustTime", "&Adjust Time...",
            [this] { logic_.Services().Dialogs->OpenAdjustTime(); });
    command(tools, "nAutoShutDown", "Automatically &Shut Down...",
            [this] { logic_.Services().Dialogs->OpenOptions(1); });
    m->addSeparator();
    nSkin_ = submenu(m, "nSkin", "&Skins");
    nLanguage_ = submenu(m, "nLanguage", "Lan&guage");
    m->addSeparator();
    command(m, "nQarn", "We&b Radio", [] {
        if (!WebSite2Url.empty()) OpenURL(WebSite2Url);
    });
    command(m, "nAbout", "&About...", [this] { About(); });
    m->addSeparator();
    nHide_ = command(m, "nHide", "&Hide", [this] { nHideClick(); });
    nShow_ = command(m, "nShow", "Sho&w", [this] { nShowClick(); });
    nShow_->setVisible(false);
    m->addSeparator();
    command(m, "nExit", "E&xit", [this] { nExitClick(); });
    // Never shown; their commands are reached by their keys.
    for (QAction* hidden :
         {command(m, "nProxy", "&Use Proxy", [this] { nProxyClick(); }),
          command(m, "nHelp", "&Help", site("/help/")),
          command(m, "nSponsorUs", "Sponsor &Us", site("/sponsor.htm")),
          command(m, "nHideAll", "Hi&de All", [this] { logic_.nHideAllClick(); })})
        hidden->setVisible(false);
    m->findChild<QAction*>("nProxy")->setCheckable(true);
    // A hidden item's own shortcut never fires: F1 gets a shortcut of its own.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, m->findChild<QAction*>("nHelp"), &QAction::trigger);
    connect(pmMainMenu_, &QMenu::aboutToShow, this, &TfrmMain::pmMainMenuPopup);
    ShowSiteCommands();
    ShowSiteCommands();

    pmTreeMenu_ = new QMenu(this);
    pmTreeMenu_->setObjectName("pmTreeMenu");
    connect(pmTreeMenu_, &QMenu::aboutToShow, this, [this] {
        pmTreeMenu_->clear();
        if (TfrmPlayList* list = partners_.PlayList.get())
            list->GetRadioMenu(pmTreeMenu_, [this](int id) {
                if (!closing_ && partners_.Video) partners_.Video->PlayStation(id);
            });
    });
}

// The manual update commands, in the Tools menu; each is disabled while the job it started runs.
void TfrmMain::BuildUpdateMenuItems()
{
    auto* tools = pmMainMenu_->findChild<QMenu*>("nTools1");
    nUpdateData_ = tools->addAction("&Update Data...");
    nUpdateData_->setObjectName("nUpdateData");
    connect(nUpdateData_, &QAction::triggered, this, [this] {
        if (!closing_) logic_.Services().UpdateResults->nUpdateDataClick();
    });
    nUpdateBin_ = tools->addAction("Up&grade...");
    nUpdateBin_->setObjectName("nUpdateBin");
    connect(nUpdateBin_, &QAction::triggered, this, [this] {
        if (!closing_) logic_.Services().UpdateResults->nUpdateBinClick();
    });
}

void TfrmMain::pmMainMenuPopup()
{
    BuildSkinMenu();
    BuildLanguageMenu();
    nUpdateData_->setEnabled(!logic_.Services().UpdateResults->DataJobRunning());
    nUpdateBin_->setEnabled(!logic_.Services().UpdateResults->ProgramJobRunning());
    nShowTree_->setChecked(partners_.PlayList && partners_.PlayList->isVisible());
    nMute_->setChecked(partners_.Video && partners_.Video->Mute());
    ShowSiteCommands();
}

// The site commands show only when there is a site to open (the build or the manifest names it).
void TfrmMain::ShowSiteCommands()
{
    for (const char* name : {"nSubmitRadio", "nReportQuestion"})
        pmMainMenu_->findChild<QAction*>(name)->setVisible(!WebSiteUrl.empty());
    pmMainMenu_->findChild<QAction*>("nQarn")->setVisible(!WebSite2Url.empty());
}

void TfrmMain::BuildSkinMenu()
{
    nSkin_->clear();
    std::vector<std::string> names = ListSkins();
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LowerCase(a) < LowerCase(b);
    });
    const std::string current = LowerCase(CurrentSkin);
    qDeleteAll(nSkin_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* oneOf = new QActionGroup(nSkin_);
    for (const std::string& name : names) {
        QAction* a = nSkin_->addAction(QString::fromStdString(SkinDisplayName(name)));
        oneOf->addAction(a);
        a->setCheckable(true);
        a->setChecked(LowerCase(name) == current);
        connect(a, &QAction::triggered, this, [this, name] {
            if (!closing_) logic_.ApplySkinChoice(name);
        });
    }
    if (WebSiteUrl.empty()) return;
    nSkin_->addSeparator();
    QAction* more = nSkin_->addAction(QString::fromStdString(UIStr[22]));
    more->setObjectName("nMoreSkins");
    connect(more, &QAction::triggered, this, [] { OpenURL(WebSiteUrl + "/skins/"); });
}

void TfrmMain::BuildLanguageMenu()
{
    nLanguage_->clear();
    languageCodes_.clear();
    qDeleteAll(nLanguage_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* oneOf = new QActionGroup(nLanguage_);
    for (const auto& item : ListLanguages(GetLanguagePath(), CurrentLanguage)) {
        const int tag = static_cast<int>(languageCodes_.size());
        languageCodes_.push_back(item.Code);
        QAction* a = nLanguage_->addAction(QString::fromStdString(item.Name));
        oneOf->addAction(a);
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
