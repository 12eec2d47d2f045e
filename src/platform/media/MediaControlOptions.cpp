#include "platform/media/MediaControlOptions.h"

#include <QGuiApplication>

namespace sorvel {

MpvConfig MpvConfigForControl(QWidget& control, const MediaControlOptions& options)
{
    MpvConfig config;
    config.ao = options.ao;
    config.vo = options.vo;
    // Only X11 gives a native window the player can draw into; elsewhere there is no video.
    if (config.vo.empty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        control.setAttribute(Qt::WA_DontCreateNativeAncestors);
        control.setAttribute(Qt::WA_NativeWindow);
        config.windowId = static_cast<int64_t>(control.winId());
    }
    return config;
}

std::unique_ptr<MpvCore> StartControlCore(QWidget& control, IDispatcher& dispatcher,
                                          const MediaControlOptions& options,
                                          IMpvListener& listener, const QColor& background)
{
    control.setAutoFillBackground(true);
    SetControlBackground(control, background);
    auto core = std::make_unique<MpvCore>(dispatcher, MpvConfigForControl(control, options));
    if (!core->Ok()) return nullptr;
    core->SetListener(&listener);
    return core;
}

void SetControlBackground(QWidget& control, const QColor& color)
{
    QPalette pal = control.palette();
    pal.setColor(QPalette::Window, color);
    control.setPalette(pal);
}

}  // namespace sorvel
