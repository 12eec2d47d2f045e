#pragma once
// What the program decides before any window exists: whether this process is a staged copy
// finishing a self-update, and whether there is a display to show its windows on.
#include <functional>
#include <string>
#include <vector>

namespace sorvel {

// The staged copy is started with the old process's id and the install folder. The id must be a
// number, so arguments meant for Qt ("-platform xcb") never end a normal start.
bool IsFinishUpdateCommandLine(const std::vector<std::string>& args);

// Handles the finish-update mode (network/SelfUpdateU.h) for the running program; true when the
// process is to end now, with exitCode (when given) its exit status.
bool FinishSelfUpdate(const std::vector<std::string>& args, int* exitCode = nullptr);

// The one line to print when the windows have nowhere to go, "" when they have. Only the X11
// platform (Qt's default here) needs a display; another one chosen by QT_QPA_PLATFORM or a
// "-platform" argument is left to Qt. display is DISPLAY's value (null when unset); canOpen
// tries to reach one.
std::string DisplayProblem(const std::vector<std::string>& args, const char* qpaPlatform,
                           const char* display, const std::function<bool(const char*)>& canOpen);
// The session bus address to put into the environment before anything asks for the bus, "" to
// leave it as it is. With no address and no user bus in the runtime folder, libdbus would start
// a bus daemon for the display the first time the bus is asked for (Qt's accessibility bridge
// asks as the first list view is made), and the start would wait for it: a screen reader is not
// on a bus that starts then, and nothing else here needs one. The address given instead cannot
// be reached, so such asks fail at once. exists tells whether a file exists.
std::string SessionBusAddressToSet(const char* address, const char* runtimeDir,
                                   const std::function<bool(const std::string&)>& exists);
inline constexpr const char* kNoSessionBus = "unix:path=/dev/null/no-session-bus";

// A connection to an X11 display, held open until it is reset or destroyed.
class TX11DisplayProbe {
public:
    TX11DisplayProbe() = default;
    ~TX11DisplayProbe() { Close(); }
    TX11DisplayProbe(const TX11DisplayProbe&) = delete;
    TX11DisplayProbe& operator=(const TX11DisplayProbe&) = delete;

    // Whether the display of this name (DISPLAY's syntax) answers; its connection stays open.
    bool Open(const char* display);
    // A bare X server resets itself (its key maps compiled anew) when its last client leaves:
    // the probe is closed only once the application holds its own connection, or the
    // application's first connection waits for the reset.
    void Close();

private:
    void* connection_ = nullptr;  // xcb_connection_t
};

}  // namespace sorvel
