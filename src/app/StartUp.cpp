#include "app/StartUp.h"

#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"
#include "platform/PascalStr.h"

// Last: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>

namespace sorvel {

bool FinishSelfUpdate(const std::vector<std::string>& args)
{
    return FinishSelfUpdate(args, ExtractFilePath(ProgramFileName()));
}

std::string DisplayProblem(const std::vector<std::string>& args, const char* qpaPlatform,
                           const char* display, const std::function<bool(const char*)>& canOpen)
{
    std::string platform = qpaPlatform ? qpaPlatform : "";
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-platform" || args[i] == "--platform") platform = args[i + 1];
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return {};
    const std::string need = "Sorvel needs an X11 display (XWayland on a Wayland desktop): ";
    if (!display || !*display) return need + "DISPLAY is not set";
    if (!canOpen(display)) return need + "cannot open display \"" + display + "\"";
    return {};
}

bool CanOpenX11Display(const char* display)
{
    Display* d = XOpenDisplay(display);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace sorvel
