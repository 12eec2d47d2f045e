// An X error met after the player library closed a video output, which puts Xlib's own handler
// back (the one that ends the process): the guard reports it and the process goes on.
#include "platform/x11/XErrorGuard.h"

#include <gtest/gtest.h>

// Xlib after the test framework: its macros (None, Bool) clash with the framework's names.
#include <X11/Xlib.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/MpvLibrary.h"

using namespace sorvel;

namespace {

// A player drawing a test picture into window until its video output is up, then shut down:
// its output closes and hands Xlib's default handler back. False when it never drew.
bool PlayPictureIntoAndClose(Window window)
{
    const TMpvApi* mpv = MpvApi();
    if (!mpv) return false;
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* h = mpv->create();
    int64_t wid = static_cast<int64_t>(window);
    mpv->set_option(h, "wid", MPV_FORMAT_INT64, &wid);
    for (const auto& [name, value] :
         {std::pair{"vo", "x11"}, {"ao", "null"}, {"terminal", "no"}, {"config", "no"}})
        mpv->set_option_string(h, name, value);
    if (mpv->initialize(h) < 0) return false;
    const char* load[] = {"loadfile", "av://lavfi:testsrc=size=64x48:rate=10", nullptr};
    mpv->command(h, load);
    int configured = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!configured && std::chrono::steady_clock::now() < deadline) {
        mpv->wait_event(h, 0.1);
        mpv->get_property(h, "vo-configured", MPV_FORMAT_FLAG, &configured);
    }
    mpv->terminate_destroy(h);
    return configured != 0;
}

// The process's exit code: 0 when it lived through the error and reported it.
int MeetAnErrorAfterThePlayerClosedItsOutput()
{
    std::vector<std::string> reports;  // the handler runs on the thread that met the error
    KeepXErrorsNonFatal([&](const std::string& text) { reports.push_back(text); });
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 48, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    if (!PlayPictureIntoAndClose(w)) return 3;
    // A window that is gone, asked about as a GL driver asks about its drawable.
    XDestroyWindow(d, w);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth);
    XSync(d, False);
    const bool told = reports.size() == 1 && reports[0].find("BadDrawable") != std::string::npos &&
                      reports[0].find("request 14") != std::string::npos;
    return told ? 0 : 4;
}

}  // namespace

TEST(XErrorGuard, AnErrorAfterThePlayerClosedItsOutputIsReportedAndTheProgramGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(MeetAnErrorAfterThePlayerClosedItsOutput()), testing::ExitedWithCode(0),
                "");
}
