/*
 * Shows a notice either as a picture the bar paints itself or as a page in a child pane laid over
 * it. The pane's vertical position is the sole record of whether it is on show: 0 means in place,
 * anything else parked. Page events and clicks are handed on through the bar's callbacks.
 */
#include "ui/notices/InfoBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace sorvel {

TInfoBar::TInfoBar(TPageViewMaker makePage, QWidget* parent)
    : QWidget(parent), makePage_(std::move(makePage))
{
    setObjectName("pbInfoBar");
    setCursor(Qt::PointingHandCursor);
    hide();
}

TInfoBar::~TInfoBar() = default;

void TInfoBar::CreateNoticePane()
{
    // Without a maker, or with a null result, pane_ stays null and the next NavigatePane tries
    // again.
    if (!makePage_) return;
    pane_ = makePage_(this);
    if (!pane_) return;
    pane_->Widget()->setObjectName("NoticePane");
    pane_->Widget()->resize(size());
    pane_->OnDocumentComplete = [this] {
        if (OnDocumentComplete) OnDocumentComplete();
    };
    pane_->OnNavigateError = [this] {
        if (OnNavigateError) OnNavigateError();
    };
    ParkPane();
    pane_->Widget()->show();
}

bool TInfoBar::NavigatePane(const std::string& url)
{
    if (!pane_) CreateNoticePane();
    if (!pane_) return false;
    pane_->Navigate(url);
    return true;
}

bool TInfoBar::PaneInPlace() const
{
    return pane_ && pane_->Widget()->y() == 0;
}

void TInfoBar::ParkPane()
{
    // A bar 60 high parks the pane at 70, where the parent's edge clips it.
    if (pane_) pane_->Widget()->move(0, height() + 10);
}

void TInfoBar::MovePaneIntoPlace()
{
    if (!pane_) return;
    pane_->Widget()->move(0, 0);
    pane_->Widget()->raise();
    show();
}

bool TInfoBar::ShowPicture(const std::string& file)
{
    QImage picture;
    // Loaded into a local first, so a failed load leaves the present picture and pane as they are.
    if (!picture.load(QString::fromStdString(file))) return false;
    NoticePicture = std::move(picture);
    ParkPane();
    show();
    update();
    return true;
}

void TInfoBar::paintEvent(QPaintEvent*)
{
    if (NoticePicture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, NoticePicture);
}

void TInfoBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick();
}

void TInfoBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!pane_) return;
    const bool inPlace = PaneInPlace();
    pane_->Widget()->resize(size());
    // The parking place depends on the height: a pane left at 70 would show in a bar grown from 60
    // to 100.
    if (!inPlace) ParkPane();
}

}  // namespace sorvel
