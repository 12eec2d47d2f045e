/*
 * Shows one bulletin page in a top-level window and leaves the decisions to logic_, which sees the
 * window only through the IBulletinView calls. Page events and ticks of the fade timer go into the
 * logic, and the logic calls back to size, move, show or close the window. The global frmBulletin
 * points to the window from its making until its destructor runs.
 */
#include "ui/notices/frmBulletinU.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

#include "foundation/LogU.h"

namespace sorvel {

TfrmBulletin* frmBulletin = nullptr;

namespace {

TBounds ToBounds(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

TfrmBulletin::TfrmBulletin(const TPageViewMaker& makePage, std::function<void()> onDestroyed)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      logic_(*this),
      onDestroyed_(std::move(onDestroyed))
{
    setObjectName("frmBulletin");
    setWindowTitle("Bulletin");
    setAttribute(Qt::WA_DeleteOnClose);
    // It appears beside what the user is doing and never takes the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    tmrFade_.setObjectName("tmrFade");
    // An exception must not pass out of a slot into Qt's event loop, so a failing tick is logged
    // and the timer goes on.
    connect(&tmrFade_, &QTimer::timeout, this, [this] {
        try {
            logic_.tmrFadeTimer();
        } catch (const std::exception& e) {
            LogE("TfrmBulletin.tmrFadeTimer", e);
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With an empty maker, or one that gives no page, the window stays blank and Navigate does
    // nothing.
    if (makePage) browser_ = makePage(this);
    if (browser_) {
        layout->addWidget(browser_->Widget());
        browser_->OnDocumentComplete = [this] { logic_.BrowserDocumentComplete(); };
        browser_->OnTitleChange = [this](const std::string& title) {
            logic_.BrowserTitleChange(title);
        };
    }
}

// The page goes before the members do: they are destroyed in reverse order, so logic_ would
// otherwise die while browser_ could still call into it.
TfrmBulletin::~TfrmBulletin()
{
    tmrFade_.stop();
    browser_.reset();
    if (frmBulletin == this) frmBulletin = nullptr;
    if (onDestroyed_) onDestroyed_();
}

void TfrmBulletin::Navigate(const std::string& url)
{
    if (browser_) browser_->Navigate(url);
}

void TfrmBulletin::ShowInactive()
{
    show();
}

TBounds TfrmBulletin::WorkArea() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? ToBounds(s->availableGeometry()) : TBounds{0, 0, 1024, 768};
}

TBounds TfrmBulletin::ScreenArea() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? ToBounds(s->geometry()) : TBounds{0, 0, 1024, 768};
}

void TfrmBulletin::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

// Deletion comes later from the event loop, so the timer is stopped and the window hidden now, and
// no fade tick comes in between.
void TfrmBulletin::closeEvent(QCloseEvent* event)
{
    tmrFade_.stop();
    hide();
    event->accept();
}

void ShowBulletinWindow(const TPageViewMaker& makePage, std::function<void()> onDestroyed, int mode,
                        const std::string& url, const std::string& params)
{
    // A window that already exists keeps its own page and its own onDestroyed; the ones passed
    // with a later report are not used.
    if (!frmBulletin) frmBulletin = new TfrmBulletin(makePage, std::move(onDestroyed));
    frmBulletin->ShowBulletin(mode, url, params);
}

void CloseBulletinWindow()
{
    // Closing frees the window (WA_DeleteOnClose) once the event loop runs; it goes at once
    // here, since the program may be ending.
    delete frmBulletin;
}

}  // namespace sorvel
