// The running player takes its hotkeys from the desktop: Ctrl+Alt+P pressed on the X server (as
// the keyboard would, through XTest) plays the station, whichever window has the focus.
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"

// Xlib last: its macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

// The station table, the tree file and CurPlayID below must all carry this number for the key to
// find the station.
constexpr int kStation = 100001;

// Binary mode keeps the line ends exactly as written; the file is closed on return, before the
// program reads it.
void WriteLines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::ofstream f(file, std::ios::binary);
    for (const auto& l : lines) f << l << "\r\n";
}

// A failed assertion here leaves only this helper, not the test that called it.
void TapCtrlAlt(unsigned long sym)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    const KeySym keys[] = {XK_Control_L, XK_Alt_L, sym};
    // Modifiers go down first and come up last, so the letter is pressed and released while both
    // are held.
    for (KeySym s : keys) XTestFakeKeyEvent(d, XKeysymToKeycode(d, s), True, CurrentTime);
    for (int i = 2; i >= 0; --i)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, keys[i]), False, CurrentTime);
    // Closing the connection sends the key events still queued.
    XCloseDisplay(d);
}

}  // namespace

TEST(HotkeyEndToEnd, CtrlAltPPlaysTheStationFromAnywhere)
{
    test::TempDir tmp;
    test::LoopbackHttpServer server;
    // Must come before GetDataPath, so that the data files land in the temporary folder.
    SetAppPathForTesting(tmp.Path());
    CurrentLanguage = "eng";
    const fs::path data = GetDataPath();
    fs::create_directories(data);
    server.SetHandler("/live", [](test::HttpExchange& ex) { test::ServeLiveStation(ex, {}); });
    ASSERT_TRUE(AppendTestStation(kStation, "Loopback FM", server.Url("/live")));
    WriteLines(data / "treesys.dat", {"5/-1/-20/Loopback=loop.dat"});
    WriteLines(data / "loop.dat",
               {"5/-1/-20/Loopback", "\t0/-1/" + std::to_string(kStation) + "/Loopback FM"});
    WriteLines(tmp.File("User.ini"),
               {"[Language]", "CurLng=eng", "[Player]", "CurPlayID=" + std::to_string(kStation)});

    TPlayerOptions options;
    options.engineOptions = test::NullOutputOptions();
    options.exitOnSignals = false;
    auto program = std::make_unique<TPlayerProgram>(std::move(options));
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TVideoController& ctrl = *main.Video();
    // Nothing plays at startup, so an engine seen later comes from the key press.
    ASSERT_EQ(ctrl.Engine(), nullptr);

    TapCtrlAlt(XK_p);
    // The key event and the stream both arrive asynchronously, hence polling for up to 15 seconds.
    EXPECT_TRUE(
        test::WaitFor([&] { return ctrl.Engine() && ctrl.Engine()->State == psPlaying; }, 15000))
        << "Ctrl+Alt+P did not reach the Play command";
    EXPECT_EQ(ctrl.CurrentStation, kStation);

    TapCtrlAlt(XK_s);
    // A released engine counts as stopped as well as one in the stopped state.
    EXPECT_TRUE(
        test::WaitFor([&] { return !ctrl.Engine() || ctrl.Engine()->State == psStopped; }, 15000))
        << "Ctrl+Alt+S did not stop";

    main.close();
    // The program is gone before its settings file is read back.
    program.reset();
    // Saved at close: the defaults of every row.
    const IniFile user(GetUserIniFileName());
    // The User.ini written above had no Hotkeys section, so these values come from the program. 80
    // is the character code of P, 84 that of T.
    EXPECT_EQ(user.ReadString("Hotkeys", "Play", ""), "3,80");
    EXPECT_EQ(user.ReadString("Hotkeys", "Clock", ""), "3,84");
}
