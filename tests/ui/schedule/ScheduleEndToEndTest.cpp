// Timed tasks in the whole program, made by the wiring main() uses, under Xvfb: a plan in
// plan.dat plays a loopback station when its time comes and stops it at its end; AutoPlay plays
// the last station as soon as the windows are up. The time of day comes through the program's
// clock seam, so a minute passes at once.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "support/FakeClocks.h"
#include "support/FakeSystemShutdown.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/MainSettings.h"
#include "ui/main/frmMainU.h"
#include "ui/schedule/PlanListU.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;

struct ScheduleEndToEndTest : testing::Test {
    test::TempDir tmp;
    LoopbackHttpServer server;
    test::FakeWallClock clock{NowLocal()};
    test::FakeSystemShutdown powerOff;

    void SetUp() override { test::MakeLoopbackProgram(tmp, server, kStation); }

    std::unique_ptr<TPlayerProgram> Start()
    {
        TPlayerOptions options;
        options.engineOptions = test::NullOutputOptions();
        options.exitOnSignals = false;
        options.clock = &clock;
        options.shutdown = &powerOff;
        return std::make_unique<TPlayerProgram>(std::move(options));
    }
};

bool Playing(const TVideoController& ctrl)
{
    return ctrl.Engine() && ctrl.Engine()->State == psPlaying;
}

TEST_F(ScheduleEndToEndTest, PlanPlaysAStationFromItsStartToItsEnd)
{
    const TDateTime start = clock.Now() + 60.0 / 86400, end = start + 60.0 / 86400;
    TPlanItem plan;
    plan.RadioID = kStation;
    plan.RadioName = "Loopback FM";
    plan.TimeType = ttOnce;
    plan.StartTime = start;
    plan.EndTime = end;
    plan.Volume = 40;
    test::WriteLines(tmp.File("plan.dat"), {FormatPlanLine(plan)});
    test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng"});

    auto program = Start();
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TVideoController& ctrl = *main.Video();
    ASSERT_TRUE(WaitForProgram([] { return PlanList().Count() == 1; })) << "plan.dat never read";

    clock.Set(start - 2.0 / 86400);
    QTest::qWait(1500);
    EXPECT_EQ(ctrl.Engine(), nullptr) << "played before its time";

    clock.Set(start);
    ASSERT_TRUE(WaitForProgram([&] { return Playing(ctrl); })) << "the plan never played";
    EXPECT_EQ(ctrl.CurrentStation, kStation);
    EXPECT_EQ(ctrl.Volume(), 40);
    EXPECT_TRUE(PlanList().Items(0).Running);

    clock.Set(end - 1.0 / 86400);
    QTest::qWait(1500);
    EXPECT_TRUE(Playing(ctrl)) << "stopped before its end";

    clock.Set(end);
    ASSERT_TRUE(WaitForProgram([&] { return !PlanList().Items(0).Running; }));
    EXPECT_TRUE(WaitForProgram([&] { return ctrl.Engine()->State == psStopped; }));
    EXPECT_TRUE(ctrl.StoppedByUser()) << "a plan's end must not reconnect";
    main.close();
    EXPECT_EQ(powerOff.Calls, 0);
}

TEST_F(ScheduleEndToEndTest, AutoPlayStartsTheLastStationAtOnce)
{
    test::WriteLines(tmp.File("User.ini"),
                     {"[Language]", "CurLng=eng", "[Player]",
                      "CurPlayID=" + std::to_string(kStation), "[Options]", "AutoPlay=1"});
    auto program = Start();
    TVideoController& ctrl = *program->Main().Video();
    // The first tick runs as soon as the event loop does, not a second later.
    QCoreApplication::processEvents();
    EXPECT_NE(ctrl.Engine(), nullptr) << "the first tick waited for the timer";
    ASSERT_TRUE(WaitForProgram([&] { return Playing(ctrl); })) << "AutoPlay never played";
    EXPECT_EQ(ctrl.CurrentStation, kStation);
    program->Main().close();
}

TEST_F(ScheduleEndToEndTest, ConfirmedShutDownSavesClosesAndPowersOff)
{
    const TDateTime at = clock.Now() + 10.0 / 86400;
    test::WriteLines(tmp.File("User.ini"),
                     {"[Language]", "CurLng=eng", "[Options]", "TimingShutDown=1",
                      "ShutDownTime=" + TimeToIniText(at - std::floor(at))});
    auto program = Start();
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // The countdown is modal: the ticks go on inside it; the user confirms at 28.
    std::string seen;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != "frmShutDown") return;
        const QString left = dialog->findChild<QLabel*>("lblCountdown")->text();
        if (left == "28") {
            seen = left.toStdString();
            dialog->findChild<QPushButton*>("btnOk")->click();
        }
    });
    user.start(20);
    clock.Set(at);
    ASSERT_TRUE(WaitForProgram([&] { return powerOff.Calls > 0; })) << "never powered off";
    EXPECT_EQ(seen, "28");
    EXPECT_EQ(powerOff.Calls, 1);
    EXPECT_FALSE(main.isVisible()) << "the windows were not closed first";
    // Closed with everything saved before the power-off.
    EXPECT_EQ(IniFile(GetUserIniFileName()).ReadString("Language", "CurLng", ""), "eng");
    EXPECT_EQ(IniFile(GetUserIniFileName()).ReadString("Options", "AutoPlay", ""), "0");
}

}  // namespace
