#include "platform/x11/XErrorGuard.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace sorvel {
namespace {

// A run that meets errors at all usually meets the same one over and over.
constexpr int kReportedErrors = 20;

using TSetter = XErrorHandler (*)(XErrorHandler);

TSetter XlibSetter()
{
    static const auto setter = reinterpret_cast<TSetter>(::dlsym(RTLD_NEXT, "XSetErrorHandler"));
    return setter;
}

std::function<void(const std::string&)>& Reporter()
{
    // Never destroyed: an error may come while static objects are being torn down.
    static auto* report = new std::function<void(const std::string&)>;
    return *report;
}

std::atomic<int> errorsMet{0};

int ReportError(Display* display, XErrorEvent* error)
{
    const int n = ++errorsMet;
    if (n > kReportedErrors || !Reporter()) return 0;
    char what[96] = "";
    XGetErrorText(display, error->error_code, what, sizeof what);
    char line[256];
    std::snprintf(line, sizeof line, "X error %s (request %d.%d, resource 0x%lx)%s", what,
                  error->request_code, error->minor_code, error->resourceid,
                  n == kReportedErrors ? "; further X errors are not reported" : "");
    Reporter()(line);
    return 0;
}

}  // namespace

void KeepXErrorsNonFatal(std::function<void(const std::string& text)> report)
{
    Reporter() = std::move(report);
    if (const TSetter setter = XlibSetter()) setter(ReportError);
}

}  // namespace sorvel

// Every caller in the process, the libraries among them, comes here instead of to Xlib.
extern "C" XErrorHandler XSetErrorHandler(XErrorHandler handler)
{
    const sorvel::TSetter setter = sorvel::XlibSetter();
    if (!setter) return nullptr;
    return setter(handler ? handler : sorvel::ReportError);
}
