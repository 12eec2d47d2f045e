// Linked into the tests that draw video on the Xvfb display.
//
// The software GL driver and the X connection keep a few blocks until the process ends. The
// driver is kept loaded to the end, so the leak checker can still name its blocks (by the driver's
// library, see lsan.supp) and tell them apart from ours; the X connection's are named here.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libxcb\n";
}

namespace {

const bool kGlDriverPinned =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE) != nullptr;

}  // namespace
