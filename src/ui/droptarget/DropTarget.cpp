/*
 * Turns the drag events of a registered widget and its child views into calls to the virtual hooks
 * and the handlers behind them. eventFilter sorts the events; entering stores the data, the widget
 * under the pointer, its scroll directions and its margin, which later moves, the drop and the
 * scroll timer rely on. An effect is computed, passed to the handler for change, and then written
 * into the event as the answer. data_ marks a drag in progress: without it moves and drops are
 * refused and the timer stops itself.
 */
#include "ui/droptarget/DropTarget.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QScrollBar>
#include <QWidget>

namespace sorvel {

namespace {

// The event filter sits on a view's viewport, whose parent is the scroll area. For a widget with
// any other parent this gives null, and with it no scrolling.
QAbstractScrollArea* ScrollAreaOf(QWidget* area)
{
    return area ? qobject_cast<QAbstractScrollArea*>(area->parentWidget()) : nullptr;
}

}  // namespace

TDropTarget::TDropTarget(QObject* owner) : QObject(owner)
{
    scrollTimer_.setInterval(100);
    connect(&scrollTimer_, &QTimer::timeout, this, &TDropTarget::ScrollTimer);
}

TDropTarget::~TDropTarget()
{
    Unregister();
}

// A null target only lets the old one go. The same target again returns early, so a drag in
// progress is not disturbed.
void TDropTarget::Register(QWidget* target)
{
    if (target == target_) return;
    Unregister();
    target_ = target;
    if (target_) Watch(true);
}

void TDropTarget::Unregister()
{
    if (!target_) return;
    Watch(false);
    scrollTimer_.stop();
    data_ = nullptr;
    target_ = nullptr;
}

// Works before or after Register: a view added while nothing is registered is only stored, and
// Watch hooks it up later.
void TDropTarget::AddChildView(QAbstractScrollArea* view)
{
    if (!view) return;
    views_.emplace_back(view);
    if (target_) {
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
}

void TDropTarget::Watch(bool on)
{
    auto watch = [this, on](QWidget* w) {
        if (on) {
            w->setAcceptDrops(true);
            w->installEventFilter(this);
        } else {
            w->removeEventFilter(this);
        }
    };
    watch(target_);
    // Only the window stops accepting drops; the views keep the flag, which drags of their own
    // need.
    if (!on) target_->setAcceptDrops(false);
    for (const auto& view : views_)
        if (view) watch(view->viewport());
}

// A drag from another program has no source widget here, so it never counts as the view's own.
bool TDropTarget::IsOwnDragOfView(QObject* watched, const QDropEvent& event) const
{
    if (watched == target_) return false;
    auto* view = ScrollAreaOf(qobject_cast<QWidget*>(watched));
    auto* source = qobject_cast<QWidget*>(event.source());
    return view && source && (source == view || view->isAncestorOf(source));
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto& e = static_cast<QDropEvent&>(*event);
            // False passes the event on to the view, whose own drag handling then runs; the true
            // below keeps other drags away from it.
            if (IsOwnDragOfView(watched, e)) return false;
            if (event->type() == QEvent::DragEnter)
                DragEnter(static_cast<QWidget*>(watched), e);
            else if (event->type() == QEvent::DragMove)
                DragOver(e);
            else
                Drop(e);
            return true;
        }
        case QEvent::DragLeave:
            // A leave from a widget that is no longer the current one must not end the drag now
            // over area_.
            if (watched == area_) {
                DragLeave();
                return true;
            }
            return false;
        default:
            return false;
    }
}

void TDropTarget::DragEnter(QWidget* area, QDropEvent& event)
{
    // The values of an earlier drag go first, because a refused drag returns below before anything
    // new is read.
    ClearData();
    data_ = const_cast<QMimeData*>(event.mimeData());
    area_ = area;
    point_ = event.position().toPoint();
    if (!data_ || !HasValidFormats(*data_)) {
        data_ = nullptr;
        event.ignore();
        return;
    }
    // Taken once per enter and kept for the whole stay. Over a widget that is no viewport they
    // remain empty, so ValidDropEffect adds no scroll bit.
    scroll_ = {};
    margin_ = 0;
    if (QAbstractScrollArea* view = ScrollAreaOf(area)) {
        scroll_.Horizontal = view->horizontalScrollBar()->isVisible();
        scroll_.Vertical = view->verticalScrollBar()->isVisible();
        margin_ = QFontMetrics(view->font()).height();
    }
    if (GetDataOnEnter) GetData(*data_);
    uint32_t effect = GetValidDropEffect(event.modifiers(), point_, event.possibleActions());
    DoEnter(event.modifiers(), point_, effect);
    // Taken even while no effect fits, so that the moves that follow (and other keys) still come.
    AnswerEffect(event, effect);
    event.accept();
}

void TDropTarget::DragOver(QDropEvent& event)
{
    point_ = event.position().toPoint();
    if (!data_) {
        event.ignore();
        return;
    }
    uint32_t effect = GetValidDropEffect(event.modifiers(), point_, event.possibleActions());
    DoDragOver(event.modifiers(), point_, effect);
    // Tested after the handler has run, so a handler that clears the scroll bit also stops the
    // scrolling. A running timer is left alone: restarting it on moves less than 100 ms apart
    // would keep putting off its timeout.
    if (scroll_.Any() && (effect & DROPEFFECT_SCROLL)) {
        if (!scrollTimer_.isActive()) scrollTimer_.start();
    } else {
        scrollTimer_.stop();
    }
    AnswerEffect(event, effect);
}

void TDropTarget::DragLeave()
{
    ClearData();
    scrollTimer_.stop();
    data_ = nullptr;
    DoLeave();
}

void TDropTarget::Drop(QDropEvent& event)
{
    uint32_t effect = DROPEFFECT_NONE;
    if (data_) {
        scrollTimer_.stop();
        point_ = event.position().toPoint();
        effect = GetValidDropEffect(event.modifiers(), point_, event.possibleActions());
        // With GetDataOnEnter the data was already read at enter. Otherwise it is read now, and a
        // failed read skips the handler and refuses the drop.
        if (!GetDataOnEnter && !GetData(*data_))
            effect = DROPEFFECT_NONE;
        else
            DoDrop(event.modifiers(), point_, effect);
        // Must follow DoDrop, whose handler may still read the values.
        ClearData();
        data_ = nullptr;
    }
    AnswerEffect(event, effect);
}

void TDropTarget::AnswerEffect(QDropEvent& event, uint32_t effect)
{
    // The scroll bit is no Qt drop action and is masked off: 0x80000001 is answered as 1,
    // Qt::CopyAction.
    const uint32_t action = effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    if (action == DROPEFFECT_NONE) {
        event.setDropAction(Qt::IgnoreAction);
        event.ignore();
        return;
    }
    event.setDropAction(Qt::DropAction(action));
    event.accept();
}

uint32_t TDropTarget::GetValidDropEffect(Qt::KeyboardModifiers shift, const QPoint& point,
                                         uint32_t offered)
{
    // The handler's answer is returned as it is: the keys choose nothing, and the scroll bit is
    // present only if the handler sets it.
    if (OnGetDropEffect)
        return OnGetDropEffect(this, shift, point, AllowedEffects(DropTypes, offered));
    TDragPlace place = Place();
    place.X = point.x();
    place.Y = point.y();
    return ValidDropEffect(DropTypes, shift & Qt::ShiftModifier, shift & Qt::ControlModifier,
                           offered, place);
}

// mapTo needs target_ to be an ancestor of area_, so child views must lie inside the registered
// window.
QPoint TDropTarget::PointInTarget(const QPoint& point) const
{
    if (!area_ || !target_ || area_ == target_) return point;
    return area_->mapTo(target_, point);
}

TDragPlace TDropTarget::Place() const
{
    TDragPlace place;
    place.X = point_.x();
    place.Y = point_.y();
    if (area_) {
        place.ClientWidth = area_->width();
        place.ClientHeight = area_->height();
    }
    place.Margin = margin_;
    place.Scroll = scroll_;
    return place;
}

// Steps from the last stored point, so scrolling goes on while the pointer rests and no new
// position arrives.
void TDropTarget::ScrollTimer()
{
    QAbstractScrollArea* view = ScrollAreaOf(area_);
    if (!view || !data_) {
        scrollTimer_.stop();
        return;
    }
    const TScrollStep step = AutoScrollStep(Place());
    if (step.Lines)
        view->verticalScrollBar()->triggerAction(step.Lines < 0
                                                     ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
    if (step.Columns)
        view->horizontalScrollBar()->triggerAction(step.Columns < 0
                                                       ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
}

void TDropTarget::DoEnter(Qt::KeyboardModifiers shift, const QPoint& point, uint32_t& effect)
{
    if (OnEnter) OnEnter(this, shift, point, effect);
}

void TDropTarget::DoDragOver(Qt::KeyboardModifiers shift, const QPoint& point, uint32_t& effect)
{
    if (OnDragOver) OnDragOver(this, shift, point, effect);
}

void TDropTarget::DoDrop(Qt::KeyboardModifiers shift, const QPoint& point, uint32_t& effect)
{
    if (OnDrop) OnDrop(this, shift, point, effect);
}

void TDropTarget::DoLeave()
{
    if (OnLeave) OnLeave();
}

}  // namespace sorvel
