#pragma once
// Xlib hands a protocol error to one handler for the whole process, and its own default handler
// ends the process. Libraries set that handler for a while and then ask for the default back:
// the player library does so whenever a video output closes. After that, an error met by any
// other part of the process (the GL driver asking about a window that was closed while a context
// still named it) ends the program with all it had not saved.
//
// The guard takes the place of Xlib's setter in the process (the executable exports it, so the
// libraries call it): a request for the default handler installs one that reports the error and
// lets the program go on. Any other handler a library sets is set as it asked.
#include <functional>
#include <string>

namespace sorvel {

// From here on no X error ends the process: each one that reaches the guard's handler is passed
// to report (on whatever thread met it; the first few of a run only) and the program goes on.
void KeepXErrorsNonFatal(std::function<void(const std::string& text)> report);

}  // namespace sorvel
