#include "foundation/CommonUQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace sorvel {

bool SelectFolder(const std::string& caption, const std::string& root, std::string& folder)
{
    const std::string start = folder.empty() ? root : folder;
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), QString::fromStdString(caption),
        QString::fromStdString(start), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}

bool OpenURL(const std::string& target)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened =
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
    QApplication::restoreOverrideCursor();
    return opened;
}

namespace {

// Before the window manager has framed a window its frame is not known: room for a usual title
// bar and border on an X11 desktop, put right once the frame is known.
constexpr int kEstimatedTitleBar = 32, kEstimatedBorder = 2;

bool FrameKnown(const QWidget& window)
{
    return window.frameGeometry() != window.geometry();
}

bool Framed(const QWidget& window)
{
    return !(window.windowFlags() & Qt::FramelessWindowHint) &&
           QGuiApplication::platformName() == "xcb";
}

// The windows a person moves about and the keeper keeps on screen: not menus, tips or splashes.
bool IsPlacedWindow(const QWidget& w)
{
    if (!w.isWindow()) return false;
    switch (w.windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            break;
        default:
            return false;
    }
    return !(w.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
}

constexpr const char* kAwaitsFrame = "sorvelAwaitsFrame";

}  // namespace

void KeepWindowInWorkArea(QWidget& window)
{
    QRect frame = window.frameGeometry();
    // Unframed, the window's place is where its frame's top-left corner will be.
    if (!FrameKnown(window) && Framed(window))
        frame.adjust(0, 0, 2 * kEstimatedBorder, kEstimatedTitleBar + kEstimatedBorder);
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const int left =
        std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    // move() places the frame's top-left corner.
    if (left != frame.left() || top != frame.top()) window.move(left, top);
}

TWorkAreaKeeper::TWorkAreaKeeper(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TWorkAreaKeeper::~TWorkAreaKeeper()
{
    if (qApp) qApp->removeEventFilter(this);
}

void TWorkAreaKeeper::LeaveAlone(QWidget* window)
{
    if (window) window->setProperty(kOwnPlace, true);
}

bool TWorkAreaKeeper::eventFilter(QObject* o, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize &&
        type != QEvent::WindowStateChange)
        return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow() || w->property(kOwnPlace).toBool() || !IsPlacedWindow(*w))
        return false;
    switch (type) {
        case QEvent::Show:
            KeepWindowInWorkArea(*w);
            // Placed again once the window manager has said how large the frame is.
            w->setProperty(kAwaitsFrame, Framed(*w) && !FrameKnown(*w));
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (w->property(kAwaitsFrame).toBool() && FrameKnown(*w)) {
                w->setProperty(kAwaitsFrame, false);
                KeepWindowInWorkArea(*w);
            }
            break;
        default: {
            // Restored from the taskbar: placed once the window system has shown it again.
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if (change->oldState() & Qt::WindowMinimized)
                QTimer::singleShot(0, w, [w] {
                    if (IsPlacedWindow(*w) && w->isVisible()) KeepWindowInWorkArea(*w);
                });
        }
    }
    return false;
}

}  // namespace sorvel
