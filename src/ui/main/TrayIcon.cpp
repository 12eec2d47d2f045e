/*
 * Drives a QSystemTrayIcon with two timers: one steps through the skin's pictures, the other holds
 * back a single click until it can no longer become a double one. Pictures, options and actions
 * come in as callbacks that may be empty, and are asked for at the moment of use. UpdateIcon picks
 * the picture and decides whether the animation timer runs, so each change of the animation flags
 * ends there. After Shutdown, clicks, balloons and showing do nothing.
 */
#include "ui/main/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>

namespace sorvel {

namespace {
constexpr int kDefaultFrameMs = 200;
}

TTrayIcon::TTrayIcon(TParts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      icon_(new QSystemTrayIcon(this)),
      animation_(new QTimer(this)),
      clickDelay_(new QTimer(this))
{
    icon_->setObjectName("tiTray");
    if (parts_.menu) icon_->setContextMenu(parts_.menu);
    animation_->setInterval(kDefaultFrameMs);
    connect(animation_, &QTimer::timeout, this, &TTrayIcon::NextFrame);
    clickDelay_->setSingleShot(true);
    connect(clickDelay_, &QTimer::timeout, this, [this] {
        if (parts_.popupStations) parts_.popupStations();
    });
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) Clicked();
                if (reason == QSystemTrayIcon::DoubleClick) DoubleClicked();
            });
    UpdateIcon();
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::Clicked()
{
    if (shutDown_) return;
    if (parts_.clickShowsStations && parts_.clickShowsStations()) {
        // A second click inside this interval reaches DoubleClicked, which stops the timer before
        // the station menu pops up.
        clickDelay_->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        return;
    }
    if (parts_.toggleWindows) parts_.toggleWindows();
}

void TTrayIcon::DoubleClicked()
{
    if (shutDown_) return;
    clickDelay_->stop();
    if (parts_.showWindows) parts_.showWindows();
}

void TTrayIcon::SetVisible(bool visible)
{
    if (!shutDown_) icon_->setVisible(visible);
}

bool TTrayIcon::IsShown() const
{
    return !shutDown_ && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetHint(const std::string& hint)
{
    icon_->setToolTip(QString::fromStdString(hint));
}

void TTrayIcon::SetAnimateEnabled(bool on)
{
    enabledAnimate_ = on;
    frame_ = 0;
    UpdateIcon();
}

void TTrayIcon::SetTrayAnimation(bool on, int intervalMs)
{
    animationWanted_ = on;
    // An interval of 0 keeps the last one set.
    if (intervalMs > 0) animation_->setInterval(intervalMs);
    if (!on) frame_ = 0;
    UpdateIcon();
}

bool TTrayIcon::Animating() const
{
    return animation_->isActive();
}

void TTrayIcon::UpdateIcon()
{
    const std::vector<QImage>* frames = parts_.frames ? &parts_.frames() : nullptr;
    const bool haveFrames = frames && !frames->empty();
    if (enabledAnimate_ && haveFrames) {
        // The list may hold fewer pictures than when frame_ was set: 5 with 4 pictures shows
        // picture 1.
        icon_->setIcon(QIcon(QPixmap::fromImage((*frames)[frame_ % frames->size()])));
    } else {
        icon_->setIcon(QApplication::windowIcon());
    }
    const bool animate = animationWanted_ && enabledAnimate_ && haveFrames && !shutDown_;
    // Starting a running QTimer begins its interval again, so repeated calls could put off the
    // next frame.
    if (animate && !animation_->isActive()) animation_->start();
    if (!animate) animation_->stop();
}

void TTrayIcon::NextFrame()
{
    const std::vector<QImage>* frames = parts_.frames ? &parts_.frames() : nullptr;
    if (!frames || frames->empty()) return;
    frame_ = (frame_ + 1) % static_cast<int>(frames->size());
    icon_->setIcon(QIcon(QPixmap::fromImage((*frames)[frame_])));
}

void TTrayIcon::ShowBalloon(const std::string& title, const std::string& text)
{
    if (!shutDown_)
        icon_->showMessage(QString::fromStdString(title), QString::fromStdString(text),
                           QSystemTrayIcon::Information);
}

void TTrayIcon::Shutdown()
{
    // Set first, so that from here on UpdateIcon cannot start the animation again and SetVisible
    // cannot bring the icon back.
    shutDown_ = true;
    animation_->stop();
    clickDelay_->stop();
    // The menu was handed in from outside, so the icon only lets go of it.
    icon_->setContextMenu(nullptr);
    disconnect(icon_, nullptr, this, nullptr);
    icon_->hide();
}

}  // namespace sorvel
