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

}  // namespace sorvel
