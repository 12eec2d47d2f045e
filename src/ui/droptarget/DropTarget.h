#pragma once
// TDropTarget: makes a window accept what the user drags onto it from other programs. It watches
// the window's drag events (and those of child views that handle drags of their own, such as the
// station tree moving its nodes), answers each with an effect from the kinds the window allows and
// the keys held, and scrolls a child view one line every 100 ms while the pointer rests within a
// font height of its edge. What the drag carries is read by a descendant (TUrlFilesDropTarget).
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

#include "ui/droptarget/DropEffects.h"

class QAbstractScrollArea;
class QDropEvent;
class QWidget;

namespace sorvel {

class TDropTarget;
// Sender, the keys held, the point in the client coordinates of the widget under the pointer,
// and the effect, which the handler may change.
using TDropTargetEvent = std::function<void(TDropTarget* sender, Qt::KeyboardModifiers shift,
                                            const QPoint& point, uint32_t& effect)>;

class TDropTarget : public QObject {
public:
    explicit TDropTarget(QObject* owner = nullptr);
    ~TDropTarget() override;

    // Drags over target (and its registered child views) come here from now on; a target
    // registered before is let go first.
    void Register(QWidget* target);
    void Unregister();
    // A child view with drags of its own: drags that did not start in it are handled here, and
    // it scrolls while such a drag rests near its edges.
    void AddChildView(QAbstractScrollArea* view);
    QWidget* Target() const { return target_; }

    TDragTypes DropTypes = 0;
    bool GetDataOnEnter = false;
    // The drag image is the dragging program's own on this desktop; the switch is kept for the
    // windows that set it.
    bool ShowImage = true;

    TDropTargetEvent OnEnter;
    TDropTargetEvent OnDragOver;
    TDropTargetEvent OnDrop;
    std::function<void()> OnLeave;
    // Decides the effect from the allowed part of the offered one, instead of the keys.
    std::function<uint32_t(TDropTarget* sender, Qt::KeyboardModifiers shift, const QPoint& point,
                           uint32_t effect)>
        OnGetDropEffect;

    bool InDrag() const { return data_ != nullptr; }
    bool Scrolling() const { return scrollTimer_.isActive(); }

protected:
    virtual void DoEnter(Qt::KeyboardModifiers shift, const QPoint& point, uint32_t& effect);
    virtual void DoDragOver(Qt::KeyboardModifiers shift, const QPoint& point, uint32_t& effect);
    virtual void DoDrop(Qt::KeyboardModifiers shift, const QPoint& point, uint32_t& effect);
    virtual void DoLeave();
    virtual bool GetData(const QMimeData& data) = 0;
    virtual void ClearData() = 0;
    virtual bool HasValidFormats(const QMimeData& data) = 0;
    virtual uint32_t GetValidDropEffect(Qt::KeyboardModifiers shift, const QPoint& point,
                                        uint32_t offered);

    // A point of the widget under the drag in the registered window's client coordinates.
    QPoint PointInTarget(const QPoint& point) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOwnDragOfView(QObject* watched, const QDropEvent& event) const;
    void DragEnter(QWidget* area, QDropEvent& event);
    void DragOver(QDropEvent& event);
    void DragLeave();
    void Drop(QDropEvent& event);
    void AnswerEffect(QDropEvent& event, uint32_t effect);
    TDragPlace Place() const;
    void ScrollTimer();
    void Watch(bool on);

    QPointer<QWidget> target_;
    std::vector<QPointer<QAbstractScrollArea>> views_;
    QPointer<QMimeData> data_;  // the data of the drag in progress (only read)
    QPointer<QWidget> area_;          // the widget the drag is over
    QPoint point_;
    int margin_ = 0;
    TScrollDirections scroll_;
    QTimer scrollTimer_;
};

}  // namespace sorvel
