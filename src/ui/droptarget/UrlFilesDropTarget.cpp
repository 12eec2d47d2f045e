/*
 * GetData fills URL, Title and Files as the drag enters, GetValidDropEffect refuses the drag when
 * that found nothing, and the OnDrop closure copies the values before the base class clears them.
 */
#include "ui/droptarget/UrlFilesDropTarget.h"

#include <QMimeData>
#include <QWidget>

#include "ui/droptarget/UrlFilesData.h"

namespace sorvel {

TUrlFilesDropTarget::TUrlFilesDropTarget(QWidget* window, TDragTypes types) : window_(window)
{
    DropTypes = types;
    GetDataOnEnter = true;
}

TUrlFilesDropTarget::~TUrlFilesDropTarget() = default;

// The handler is replaced even when the window is already registered and the base call returns
// early.
void TUrlFilesDropTarget::Register(std::function<void(const TDroppedData&)> onDrop)
{
    OnDrop = [this, onDrop = std::move(onDrop)](TDropTarget*, Qt::KeyboardModifiers,
                                                const QPoint& point, uint32_t&) {
        TDroppedData d{URL, Title, Files};
        const QPoint p = PointInTarget(point);
        d.X = p.x();
        d.Y = p.y();
        // Queued with this as context, so the call is discarded if this object is destroyed first.
        QMetaObject::invokeMethod(
            this, [onDrop, d] { onDrop(d); }, Qt::QueuedConnection);
    };
    TDropTarget::Register(window_);
}

void TUrlFilesDropTarget::Unregister()
{
    TDropTarget::Unregister();
}

// On enter the base class ignores the return value, so haveData_ carries the result to
// GetValidDropEffect. A title alone does not count as data.
bool TUrlFilesDropTarget::GetData(const QMimeData& data)
{
    TUrlFilesData d = ReadUrlFilesData(data);
    URL = std::move(d.URL);
    Title = std::move(d.Title);
    Files = std::move(d.Files);
    haveData_ = !URL.empty() || !Files.empty();
    return haveData_;
}

void TUrlFilesDropTarget::ClearData()
{
    URL.clear();
    Title.clear();
    Files.clear();
    haveData_ = false;
}

bool TUrlFilesDropTarget::HasValidFormats(const QMimeData& data)
{
    return HasUrlFilesFormats(data);
}

uint32_t TUrlFilesDropTarget::GetValidDropEffect(Qt::KeyboardModifiers shift, const QPoint& point,
                                                 uint32_t offered)
{
    // A drag with neither an address nor files has nothing to drop.
    if (GetDataOnEnter && !haveData_) return DROPEFFECT_NONE;
    return TDropTarget::GetValidDropEffect(shift, point, offered);
}

}  // namespace sorvel
