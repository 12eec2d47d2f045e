/*
 * Answers the start-up questions from values the caller passes in: the display and bus decisions
 * read no environment themselves, and an empty string from them means there is nothing to report
 * or change. The probe does the real connecting and holds at most one connection.
 */
#include "app/StartUp.h"

#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"
#include "platform/PascalStr.h"

#include <xcb/xcb.h>

namespace sorvel {

bool FinishSelfUpdate(const std::vector<std::string>& args, int* exitCode)
{
    return FinishSelfUpdate(args, ExtractFilePath(ProgramFileName()), exitCode);
}

std::string DisplayProblem(const std::vector<std::string>& args, const char* qpaPlatform,
                           const char* display, const std::function<bool(const char*)>& canOpen)
{
    std::string platform = qpaPlatform ? qpaPlatform : "";
    // The last platform argument wins over the environment value; a trailing one without a value
    // is ignored.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-platform" || args[i] == "--platform") platform = args[i + 1];
    // No platform named counts as X11, and so does a name that only begins with xcb.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0) return {};
    const std::string need = "Sorvel needs an X11 display (XWayland on a Wayland desktop): ";
    if (!display || !*display) return need + "DISPLAY is not set";
    if (!canOpen(display)) return need + "cannot open display \"" + display + "\"";
    return {};
}

std::string SessionBusAddressToSet(const char* address, const char* runtimeDir,
                                   const std::function<bool(const std::string&)>& exists)
{
    if (address && *address) return {};
    if (runtimeDir && *runtimeDir && exists(std::string(runtimeDir) + "/bus")) return {};
    return kNoSessionBus;
}

bool TX11DisplayProbe::Open(const char* display)
{
    // Lets go of an earlier connection, which would otherwise be lost when the pointer is
    // overwritten.
    Close();
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    // A failed connection is an object too, to be let go of as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    connection_ = connection;
    return true;
}

void TX11DisplayProbe::Close()
{
    if (connection_) xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
    connection_ = nullptr;
}

}  // namespace sorvel
