#include "platform/media/MediaControlOptions.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace sorvel {
namespace {

// libmpv maps the window it draws in, inside the one it was given, when the first picture
// reaches it, and not at all when the window it was given is mapped between its start and that
// picture: it takes that map for its own. A control shown then, as when a stream started before
// the windows is taken over late, would stay black while the sound plays. Its windows are mapped
// here instead; a window Qt made is left as Qt keeps it.
void ShowPlayerWindows(const QWidget& control)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* d = x11 ? x11->display() : nullptr;
    const Window own = static_cast<Window>(control.internalWinId());
    if (!d || !own) return;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, own, &root, &parent, &children, &count)) return;
    for (unsigned k = 0; k < count; ++k)
        if (!QWidget::find(children[k])) XMapWindow(d, children[k]);
    if (children) XFree(children);
    XFlush(d);
}

}  // namespace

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
        config.pictureDecoded = [&control] { ShowPlayerWindows(control); };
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
