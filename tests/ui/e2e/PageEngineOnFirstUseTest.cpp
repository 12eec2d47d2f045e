// The page engine is loaded the first time a page is needed: a session that starts, plays a
// station and closes never maps its libraries, and a web-page station still plays afterwards.
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "support/ProcessMaps.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::WaitForProgram;

namespace {

constexpr int kStation = 100001;
constexpr int kPageStation = 100002;

// A library of this process whose path holds `part`.
bool Mapped(const std::string& part)
{
    return test::MapsHold("/proc/self/maps", part);
}

bool PageEngineMapped()
{
    return Mapped("libQt6WebEngine") || Mapped("sorvel-pages");
}

// A station of kind 6 whose address is a page holding a Windows Media object that plays url.
void AddPageStation(test::LoopbackHttpServer& server, const std::string& url)
{
    test::HttpRoute page;
    page.contentType = "text/html";
    page.body =
        "<html><body><object classid=\"clsid:6BF52A52-394A-11D3-B153-00C04F79FAA6\">"
        "<param name=\"URL\" value=\"" +
        url + "\"></object></body></html>";
    server.SetRoute("/station.html", page);
    ASSERT_TRUE(AppendTestStation(kPageStation, "Page FM", server.Url("/station.html"), "6"));
}

bool Playing(TVideoController& ctrl, int station)
{
    return ctrl.CurrentStation == station && ctrl.Engine() && ctrl.Engine()->State == psPlaying;
}

std::unique_ptr<TPlayerProgram> StartProgram()
{
    TPlayerOptions options;
    options.engineOptions = test::NullOutputOptions();
    options.exitOnSignals = false;
    return std::make_unique<TPlayerProgram>(std::move(options));
}

TEST(PageEngineOnFirstUse, PlaysWithoutItUntilAPageStationNeedsIt)
{
    test::TempDir tmp;
    test::LoopbackHttpServer server;
    test::MakeLoopbackProgram(tmp, server, kStation);
    AddPageStation(server, server.Url("/live"));
    // The last station played starts by itself, as at every start.
    test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng", "[Player]",
                                            "CurPlayID=" + std::to_string(kStation), "[Options]",
                                            "AutoPlay=1", "EnableSound=0"});

    auto program = StartProgram();
    TVideoController* ctrl = program->Main().Video();
    ASSERT_TRUE(WaitForProgram([&] { return Playing(*ctrl, kStation); }))
        << "the station never started by itself";
    EXPECT_FALSE(PageEngineMapped()) << "the page engine was loaded by a start that plays";
    program->Main().close();
    program.reset();
    EXPECT_FALSE(PageEngineMapped()) << "the page engine was loaded by closing the program";

    program = StartProgram();
    ctrl = program->Main().Video();
    ASSERT_TRUE(WaitForProgram([&] { return Playing(*ctrl, kStation); }));
    ctrl->PlayStation(kPageStation);
    ASSERT_TRUE(WaitForProgram([&] { return Playing(*ctrl, kPageStation); }, 30000))
        << "the web-page station never played";
    EXPECT_TRUE(Mapped("sorvel-pages"));
    program->Main().close();
    program.reset();
}

}  // namespace
