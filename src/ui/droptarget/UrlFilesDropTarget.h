#pragma once
// TUrlFilesDropTarget: the drop target of the program's windows. It takes an internet address with
// its title, or local files, from what is dragged (UrlFilesData.h) and refuses a drag that carries
// neither. As the window's IUrlDropTarget it hands each drop to the window's handler once the drop
// has been answered, so a dialog the handler opens never holds the dragging program waiting.
#include <functional>
#include <string>
#include <vector>

#include "ui/droptarget/DropTarget.h"
#include "ui/seams/DropTargetSeam.h"

namespace sorvel {

class TUrlFilesDropTarget : public TDropTarget, public IUrlDropTarget {
public:
    // window: where Register(onDrop) registers; types: the effects it allows.
    explicit TUrlFilesDropTarget(QWidget* window = nullptr, TDragTypes types = dtLink);
    ~TUrlFilesDropTarget() override;

    std::string URL;
    std::string Title;
    std::vector<std::string> Files;

    using TDropTarget::Register;
    // IUrlDropTarget: registered on the window given at creation.
    void Register(std::function<void(const TDroppedData&)> onDrop) override;
    void Unregister() override;

protected:
    bool GetData(const QMimeData& data) override;
    void ClearData() override;
    bool HasValidFormats(const QMimeData& data) override;
    uint32_t GetValidDropEffect(Qt::KeyboardModifiers shift, const QPoint& point,
                                uint32_t offered) override;

private:
    QPointer<QWidget> window_;
    bool haveData_ = false;
};

}  // namespace sorvel
