/*
 * Builds the frameless, always-on-top video window and joins it to the playback controller it
 * owns. The constructor makes the panels first, then the engines, the check timer and the
 * controller, because the engines need a panel and the controller needs both engines and timer.
 * Play commands and dropped data go to the controller; picture size and full screen are asked of
 * the engine it currently holds. While the window is shown, an application-wide event filter
 * handles mouse and keys over the video, and the title label has a filter of its own for dragging.
 * FullScreenWanted keeps the user's wish when no engine exists.
 */
#include "ui/video/frmVideoU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <utility>

#include "engines/PlayerU.h"
#include "foundation/LogU.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/droptarget/UrlFilesDropTarget.h"
#include "ui/video/DesktopWindowType.h"

namespace sorvel {

TfrmSorvelVideo* frmSorvelVideo = nullptr;

namespace {

constexpr int kTitleHeight = 23;
constexpr int kBorder = 1;

// Walks up the parent chain starting at the object itself, so a widget counts as inside itself.
bool IsInside(const QObject* object, const QWidget* ancestor)
{
    for (auto* o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

}  // namespace

// Corners are tested before sides and reach 12 pixels, the sides only 8. In a window of 287 x 261,
// the point (280, 255) passes x > 275 and y > 249 and gives bottom right; (280, 100) passes only x
// > 279 and gives the right edge; (278, 100) gives no edge. Points beyond the window are not
// refused: a negative x counts as left.
Qt::Edges VideoHitTest(int x, int y, int w, int h)
{
    if (x > w - 12 && y > h - 12) return Qt::BottomEdge | Qt::RightEdge;
    if (x < 12 && y > h - 12) return Qt::BottomEdge | Qt::LeftEdge;
    if (x > w - 12 && y < 12) return Qt::TopEdge | Qt::RightEdge;
    if (x < 12 && y < 12) return Qt::TopEdge | Qt::LeftEdge;
    if (x > w - 8) return Qt::RightEdge;
    if (y > h - 8) return Qt::BottomEdge;
    if (y < 8) return Qt::TopEdge;
    if (x < 8) return Qt::LeftEdge;
    return {};
}

// ---- timer ----

TQtCheckTimer::TQtCheckTimer(std::function<void()> onTick)
{
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(onTick)] { tick(); });
}

void TQtCheckTimer::SetEnabled(bool on)
{
    // Starting a QTimer that already runs would begin its second anew, so repeated enabling could
    // hold back the tick. An active timer is therefore left alone.
    if (on && !timer_.isActive())
        timer_.start();
    else if (!on)
        timer_.stop();
}

// ---- window ----

TfrmSorvelVideo::TfrmSorvelVideo(IDispatcher& dispatcher, TVideoWindowServices services,
                                 QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint),
      dropUrlFiles_(services.dropTarget),
      sounds_(services.sounds ? services.sounds : &nullSounds_),
      firstPlace_(std::move(services.firstPlace))
{
    // Without a drop target from the caller the window owns one; dropUrlFiles_ is the pointer used
    // from here on in both cases.
    if (!dropUrlFiles_) {
        ownDropTarget_ = std::make_unique<TUrlFilesDropTarget>(this, TDragTypes(dtCopy | dtLink));
        dropUrlFiles_ = ownDropTarget_.get();
    }
    // Must come before the engine factory call, which is handed pnlStretch as the place for the
    // video.
    BuildWindow();
    engines_ = services.engines ? services.engines(*pnlStretch, dispatcher)
                                : VideoEngineFactoryMaker()(*pnlStretch, dispatcher);
    // The tick looks up controller_ only when it fires, so the timer can be made before the
    // controller, which keeps a reference to it. Exceptions are caught here because Qt does not
    // support letting them pass through its event loop.
    tmrCheck_ = std::make_unique<TQtCheckTimer>([this] {
        try {
            controller_->tmrCheckTimer();
        } catch (const std::exception& e) {
            LogE("TfrmVideo.tmrCheckTimer", e);
        }
    });
    // The services are filled by position, so their order must match the fields of the Services
    // struct. The last field, netSettings, is left out and stays empty.
    controller_ = std::make_unique<TVideoController>(TVideoController::Services{
        store_, *engines_, dispatcher, clock_, *tmrCheck_,
        services.display ? *services.display : nullDisplay_, *sounds_,
        services.playList ? *services.playList : nullPlayList_,
        services.localList ? *services.localList : nullLocalList_,
        services.openUrl ? *services.openUrl : nullOpenUrl_, std::move(services.pageFetcher)});
    // Registered last, so that a drop finds a controller to go to.
    dropUrlFiles_->Register([this](const TDroppedData& d) { controller_->dropUrlFilesDrop(d); });
}

TfrmSorvelVideo::~TfrmSorvelVideo()
{
    // The filter and the drop callback both reach controller_, so they are taken away before it is
    // destroyed.
    if (hookInstalled_) qApp->removeEventFilter(this);
    dropUrlFiles_->Unregister();
    ownDropTarget_.reset();
    // The controller frees the engine (a child of pnlStretch) before the panels go.
    controller_.reset();
    // The controller holds a reference to this timer, so the timer has to outlive it.
    tmrCheck_.reset();
    if (frmSorvelVideo == this) frmSorvelVideo = nullptr;
}

void TfrmSorvelVideo::BuildWindow()
{
    setObjectName("frmSorvelVideo");
    setWindowTitle("Video");
    resize(285 + 2 * kBorder, 259 + 2 * kBorder);
    setMouseTracking(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);  // owned by the window
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);

    pnlTitle = new QWidget(this);
    pnlTitle->setObjectName("pnlTitle");
    pnlTitle->setFixedHeight(kTitleHeight);
    QPalette silver = pnlTitle->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    pnlTitle->setPalette(silver);
    pnlTitle->setAutoFillBackground(true);
    auto* titleRow = new QHBoxLayout(pnlTitle);
    titleRow->setContentsMargins(4, 0, 0, 0);
    titleRow->setSpacing(0);
    slblTitle = new TScrollLabel(pnlTitle);
    slblTitle->setObjectName("slblTitle");
    slblTitle->SetLayout(tlCenter);
    slblTitle->SetDrawType(dtNone);
    slblTitle->SetShowAccelChar(false);  // titles are data: "&" shows as it stands
    slblTitle->SetScrollAuto(true);
    slblTitle->SetScroll(true);
    // This filter belongs to the label alone and feeds TitleMouse even when the application hook
    // is off.
    slblTitle->installEventFilter(this);
    // The title stands still while the pointer is over it. On leaving, it moves again only if
    // scrolling is switched on.
    QObject::connect(slblTitle, &TScrollLabel::MouseEnter, this,
                     [this] { slblTitle->SetActive(false); });
    QObject::connect(slblTitle, &TScrollLabel::MouseLeave, this,
                     [this] { slblTitle->SetActive(slblTitle->Scroll()); });
    titleRow->addWidget(slblTitle, 1);

    pnlBtns = new QWidget(pnlTitle);
    pnlBtns->setObjectName("pnlBtns");
    auto* btnRow = new QHBoxLayout(pnlBtns);
    btnRow->setContentsMargins(0, 0, 0, 0);
    btnRow->setSpacing(0);
    auto button = [this, btnRow](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(pnlBtns);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setFixedSize(22, 22);
        b->setIcon(style()->standardIcon(icon));
        btnRow->addWidget(b);
        return b;
    };
    QObject::connect(button("btnMax", QStyle::SP_TitleBarMaxButton), &QToolButton::clicked, this,
                     [this] { nFullScreenClick(); });
    QObject::connect(button("btnClose", QStyle::SP_TitleBarCloseButton), &QToolButton::clicked,
                     this, [this] { close(); });
    titleRow->addWidget(pnlBtns);

    pnlStretch = new QWidget(this);
    pnlStretch->setObjectName("pnlStretch");
    layout->addWidget(pnlTitle);
    layout->addWidget(pnlStretch, 1);

    pmMenu = new QMenu(this);
    pmMenu->setObjectName("pmMenu");
    // The inner lambda copies the slot pointer, since this helper's parameters are gone by the
    // time the action is triggered.
    auto item = [this](const char* name, const char* text, void (TfrmSorvelVideo::*slot)()) {
        QAction* a = pmMenu->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    nFullScreen_ = item("nFullScreen", "Full Screen", &TfrmSorvelVideo::nFullScreenClick);
    nCancelFullScreen_ =
        item("nCancelFullScreen", "Exit Full Screen", &TfrmSorvelVideo::nCancelFullScreenClick);
    nCancelFullScreen_->setVisible(false);
    item("nOriginalSize", "Original Size", &TfrmSorvelVideo::nOriginalSizeClick);
    item("nDoubleSize", "Double Size", &TfrmSorvelVideo::nDoubleSizeClick);
    pmMenu->addSeparator();
    QAction* playPause = pmMenu->addAction("Play/Pause");
    playPause->setObjectName("nPlayPause");
    // controller_ is still null while the menu is built; the lambda reads it at the click, not
    // here.
    QObject::connect(playPause, &QAction::triggered, this, [this] { controller_->PlayPause(); });
    QAction* stop = pmMenu->addAction("Stop");
    stop->setObjectName("nStop");
    QObject::connect(stop, &QAction::triggered, this, [this] { controller_->StopPlay(); });
    QObject::connect(pmMenu, &QMenu::aboutToShow, this, [this] { pmMenuPopup(); });
}

void TfrmSorvelVideo::SetTitle(const std::string& title)
{
    slblTitle->SetCaption(title);
    setWindowTitle(QString::fromStdString(title));
}

// Shows the window only when there is an engine, video is wanted and the engine has a picture;
// otherwise both the engine widget and the window are hidden. The picture's size is applied only
// while the window is hidden, so repeated calls during play keep a size the user has dragged.
void TfrmSorvelVideo::UpdateVideoVisibility(TPlayer* engine, bool videoWanted)
{
    try {
        if (engine && videoWanted && engine->HasVideo()) {
            if (width() <= 0)
                resize(SavedWidth, height());
            else if (!isVisible())
                FitVideo(*engine, 1);  // it appears at the picture's own size
            // The engine is a child of pnlStretch, so the panel's own rectangle is the right
            // coordinate system.
            engine->setGeometry(pnlStretch->rect());
            // Carries the wish over to an engine created after the user asked for full screen, and
            // restores it when FitVideo has just left full screen.
            if (FullScreenWanted) engine->SetFullScreen(true);
            engine->setVisible(true);
            engine->RefreshVideo();
            // Later shows keep the place the user left it at.
            if (firstPlace_) move(std::exchange(firstPlace_, nullptr)(size()));
            show();
        } else {
            if (engine) engine->setVisible(false);
            hide();
        }
    } catch (const std::exception&) {
        // The layout of the video never ends what plays.
    }
}

// The wish is recorded even without an engine; UpdateVideoVisibility applies it once there is a
// picture to show.
void TfrmSorvelVideo::nFullScreenClick()
{
    if (TPlayer* engine = controller_->Engine()) engine->SetFullScreen(true);
    FullScreenWanted = true;
}

void TfrmSorvelVideo::nCancelFullScreenClick()
{
    if (TPlayer* engine = controller_->Engine()) engine->SetFullScreen(false);
    FullScreenWanted = false;
}

void TfrmSorvelVideo::SetVideoSize(int factor)
{
    TPlayer* engine = controller_->Engine();
    // When the picture size is unknown nothing is resized, and the full-screen wish stays as it
    // was.
    if (!engine || !FitVideo(*engine, factor)) return;
    FullScreenWanted = false;
}

// Sizes the window so that the picture gets factor times its own size, and returns false if that
// size is unknown. It leaves full screen but does not touch FullScreenWanted; that is up to the
// caller.
bool TfrmSorvelVideo::FitVideo(TPlayer& engine, int factor)
{
    const int w = engine.GetVideoWidth(), h = engine.GetVideoHeight();
    // An unknown video size would collapse the window to its title.
    if (w <= 0 || h <= 0) return false;
    if (engine.GetFullScreen()) engine.SetFullScreen(false);
    // Title and both borders are added to the picture: 320 x 240 at factor 2 gives 640 + 2 = 642
    // wide and 480 + 23 + 2 = 505 high.
    resize(w * factor + 2 * kBorder, h * factor + kTitleHeight + 2 * kBorder);
    return true;
}

void TfrmSorvelVideo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // Full screen is the picture alone: no title, no border.
    const bool full = isFullScreen();
    // Title and margins are derived from the present state on each state change, so leaving full
    // screen by whatever route brings them back.
    pnlTitle->setVisible(!full);
    const int border = full ? 0 : kBorder;
    layout()->setContentsMargins(border, border, border, border);
}

void TfrmSorvelVideo::pmMenuPopup()
{
    TPlayer* engine = controller_->Engine();
    // The menu follows the engine's actual state rather than FullScreenWanted, so exactly one of
    // the two entries is visible, and without an engine it is "Full Screen".
    const bool full = engine && engine->GetFullScreen();
    nCancelFullScreen_->setVisible(full);
    nFullScreen_->setVisible(!full);
}

// ---- the application hook while the window is shown ----

void TfrmSorvelVideo::showEvent(QShowEvent* event)
{
    // Before the window is mapped (a spontaneous show comes after): a window manager reads the
    // type only when it takes the window.
    if (!event->spontaneous()) MarkFullScreenCapableToolWindow(*this);
    QWidget::showEvent(event);
    // The flag keeps installing and removing in pairs, and the destructor uses it to see whether
    // the filter is still in place.
    if (!hookInstalled_) {
        qApp->installEventFilter(this);
        hookInstalled_ = true;
    }
}

void TfrmSorvelVideo::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (hookInstalled_) {
        qApp->removeEventFilter(this);
        hookInstalled_ = false;
    }
}

void TfrmSorvelVideo::closeEvent(QCloseEvent* event)
{
    // Closing only hides. A closed window gives up its X windows, the engine's among them, while
    // the video output still draws into them: its last calls on them end the process.
    event->ignore();
    hide();
}

bool TfrmSorvelVideo::eventFilter(QObject* watched, QEvent* event)
{
    // While the hook is on, a title event comes here first through the application and, if not
    // consumed, again through the label's own filter. TitleMouse can stand this: the events it
    // passes on at most clear the drag flag a second time.
    if (watched == slblTitle && TitleMouse(event)) return true;
    if (hookInstalled_ && AppMessage(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

// Hands the resize to the window system when the point lies on an edge. False means no edge or no
// native window yet, and the caller goes on with the press.
bool TfrmSorvelVideo::StartEdgeResize(const QPoint& globalPos)
{
    const QPoint p = mapFromGlobal(globalPos);
    const Qt::Edges edges = VideoHitTest(p.x(), p.y(), width(), height());
    if (!edges || !windowHandle()) return false;
    windowHandle()->startSystemResize(edges);
    return true;
}

bool TfrmSorvelVideo::AppMessage(QObject* watched, QEvent* event)
{
    // Every object of the process passes here, the page engine's among them, whose classes carry
    // no type information: only the input this window acts on leads to a look at its receiver.
    switch (event->type()) {
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
            break;
        default:
            return false;
    }
    // Input for this window or its video only: menus and the other windows keep theirs.
    if (!watched->isWidgetType()) return false;
    // The cast relies on the isWidgetType check just before it.
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() && !IsInside(widget, this)) return false;
    // pmMenu descends from this window and so passes the ancestor test, but it is a window itself.
    // Refusing it here leaves the menu its own keys and clicks.
    if (widget->isWindow() && widget != this) return false;
    TPlayer* engine = controller_->Engine();
    const bool full = engine && engine->GetFullScreen();
    // An inactive window leaves input alone, except in full screen, where the engine's picture is
    // what the user is looking at.
    if (!(isActiveWindow() || full)) return false;
    // The title and its buttons handle their own input. Without this exception the left-press case
    // below would consume the press and the buttons could never be clicked.
    if (IsInside(widget, slblTitle) || IsInside(widget, pnlBtns)) return false;
    if (width() <= 2 * kBorder) return false;
    switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                nFullScreenClick();
                return true;
            }
            if (m->button() == Qt::RightButton) {
                pmMenu->popup(m->globalPosition().toPoint());
                return true;
            }
            return false;
        }
        // A key press that gets this far leaves full screen, whichever key it is, and is consumed.
        case QEvent::KeyPress:
            nCancelFullScreenClick();
            return true;
        case QEvent::MouseMove:
            // In full screen there are no edges to drag, so the cursor is left as it is.
            if (!full) {
                // The receiver may be a child such as the video widget, so the position goes
                // through global coordinates to become relative to this window.
                const QPoint p =
                    mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                const Qt::Edges e = VideoHitTest(p.x(), p.y(), width(), height());
                // The corners are compared as exact pairs first; only then can a single left or
                // right bit mean a horizontal cursor, and what remains is top or bottom. For
                // example, (5, 5) gives top and left, hence the falling diagonal.
                setCursor(e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge)
                              ? Qt::SizeFDiagCursor
                          : e == (Qt::TopEdge | Qt::RightEdge) ||
                                  e == (Qt::BottomEdge | Qt::LeftEdge)
                              ? Qt::SizeBDiagCursor
                          : e & (Qt::LeftEdge | Qt::RightEdge) ? Qt::SizeHorCursor
                          : e                                  ? Qt::SizeVerCursor
                                                               : Qt::ArrowCursor);
            }
            return true;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                // The edges resize, as a frame would; anywhere else leaves full screen.
                if (!full && StartEdgeResize(m->globalPosition().toPoint())) return true;
                nCancelFullScreenClick();
                return true;
            }
            if (m->button() == Qt::RightButton) {
                // popup returns at once, and the menu's aboutToShow signal runs pmMenuPopup to set
                // the full-screen entries.
                pmMenu->popup(m->globalPosition().toPoint());
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

// ---- dragging by the title ----

bool TfrmSorvelVideo::TitleMouse(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::LeftButton) return false;
            // With style 1 the window system carries out the move, so no drag of our own may be
            // running beside it.
            if (moveResizeStyle_ == 1) {
                titleDragging_ = false;
                if (windowHandle()) windowHandle()->startSystemMove();
                return true;
            }
            titleDragging_ = true;
            dragStart_ = m->globalPosition().toPoint();
            return true;
        }
        case QEvent::MouseMove:
            if (titleDragging_) {
                const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                // Global positions are used because the label moves along with the window. With
                // the window at (100, 50), a pointer going from (400, 60) to (410, 65) moves it to
                // (110, 55), and the new point becomes the start of the next step.
                move(pos() + now - dragStart_);
                dragStart_ = now;
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            // The drag ends, but the release is passed on so that the label sees it too.
            titleDragging_ = false;
            return false;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                nFullScreenClick();
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Takes presses that the application hook let through, such as one on the border while the window
// is not active.
void TfrmSorvelVideo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && StartEdgeResize(event->globalPosition().toPoint()))
        return;
    QWidget::mousePressEvent(event);
}

}  // namespace sorvel
