// Timed tasks in the whole program, made by the wiring main() uses, under Xvfb: a plan in
// plan.dat plays a loopback station when its time comes and stops it at its end; AutoPlay plays
// the last station as soon as the windows are up. The time of day comes through the program's
// clock seam, so a minute passes at once.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
// GCC 12 takes std::function members inside the regex compiler for uninitialized (a known
// false report of its own library); the regex code is the library's, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <utility>

#include "app/PlayerProgram.h"
#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/IniFile.h"
#include "support/FakeClocks.h"
#include "support/FakeSystemShutdown.h"
#include "support/TempDir.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/Encipher.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/MainSettings.h"
#include "ui/main/frmMainU.h"
#include "ui/schedule/PlanListU.h"
#include "ui/schedule/frmTaskU.h"
#include "ui/skin/SkinLoader.h"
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

// The main window's record button as grabbed, against a face of the skin drawn in its place.
bool ShowsFace(TfrmMain& main, const QImage& face)
{
    const QRect place = ToQRect(main.Skin().MainFormRects[mrRecord]);
    QImage expected(place.size(), QImage::Format_RGB32);
    QPainter paint(&expected);
    paint.drawImage(expected.rect(), face);
    paint.end();
    const QImage shown = main.grab(place).toImage().convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < place.height(); ++y)
        for (int x = 0; x < place.width(); ++x) differ += shown.pixel(x, y) != expected.pixel(x, y);
    return differ <= place.width() * place.height() / 20;
}

// A new user's first timed recording, made in the task editor: the recorder window never opened
// and no folder was chosen, so it records into the default one, names the MP3 after the station
// and the time, and logs it; the main window shows the recording faces meanwhile.
TEST_F(ScheduleEndToEndTest, TimedRecordingFromTheTaskEditorWritesADatedMp3)
{
    ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
    test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng"});
    auto program = Start();
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const TSkinState& skin = main.Skin();
    const QImage idle = skin.bmpSkinMain.copy(ToQRect(skin.MainFormRects[mrRecord]));
    const QImage recordingFace = AddFacePiece(skin, skin.MainFormRects[mrRecordOn]);
    ASSERT_FALSE(ShowsFace(main, recordingFace)) << "the skin's two faces look alike";

    main.Logic().Services().Dialogs->OpenTasks();
    auto* tasks = main.findChild<TfrmTask*>("frmTask");
    ASSERT_TRUE(tasks);
    const TDateTime start = clock.Now() + 60.0 / 86400, end = start + 120.0 / 86400;
    TTaskFields f = tasks->Fields();
    f.Action = paRecord;
    f.Frequency = ttOnce;
    f.StartDate = std::floor(start);
    f.StartTime = start - std::floor(start);
    f.EndDate = std::floor(end);
    f.EndTime = end - std::floor(end);
    tasks->ShowFields(f);
    tasks->SetStation(kStation, "Loopback FM");
    tasks->btnAppendClick();
    ASSERT_EQ(PlanList().Count(), 1);
    tasks->close();

    IRecorderService& recorder = *main.Logic().Services().Recorder;
    clock.Set(start);
    ASSERT_TRUE(WaitForProgram([&] { return recorder.IsRecording(); })) << "nothing recorded";
    ASSERT_TRUE(WaitForProgram([&] { return ShowsFace(main, recordingFace); }))
        << "the main window does not show that it records";
    main.grab().save(QStringLiteral(SORVEL_ARTIFACTS "main-window-recording.png"));
    EXPECT_TRUE(WaitForProgram([&] { return Playing(*main.Video()); }));
    // Sound reaches the file. The null sink's monitor hands it over in blocks of up to two
    // seconds, sooner or later by the rate the sink last played at: waited for, not timed.
    const auto recorded = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(tmp.File("Record"), ec))
            if (e.path().extension() == ".mp3" && e.file_size(ec) > 1000) return true;
        return false;
    };
    EXPECT_TRUE(WaitForProgram(recorded)) << "no sound reached the recording";

    clock.Set(end);
    ASSERT_TRUE(WaitForProgram([&] { return !recorder.IsRecording(); }));
    EXPECT_TRUE(WaitForProgram([&] { return ShowsFace(main, idle); }));

    const fs::path folder = tmp.File("Record");
    std::ifstream log(folder / "RecLog.txt", std::ios::binary);
    std::string name;
    std::getline(log, name);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(Loopback FM \d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\.mp3)")))
        << "RecLog.txt: " << name;
    ASSERT_TRUE(fs::is_regular_file(folder / name)) << name;
    EXPECT_GT(fs::file_size(folder / name), 1000u) << "an empty recording";
    main.close();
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

// The update check at start lets the AutoPlay station sound first: while the station has not
// answered, the check waits past its time; once the sound comes, the check goes out.
TEST_F(ScheduleEndToEndTest, CheckAtStartWaitsForTheFirstSound)
{
    // A tree of more than one group: a tree without stations would fetch station data at once.
    test::MakeLoopbackProgram(tmp, server, kStation, {"4/-1/-97/Recently Played=recent.dat"});
    // The station answers when the test says so.
    struct Gate {
        std::promise<void> opened;
        std::shared_future<void> open = opened.get_future().share();
        bool done = false;
        void Open()
        {
            if (!std::exchange(done, true)) opened.set_value();
        }
        ~Gate() { Open(); }
    } station;
    server.SetHandler("/live", [open = station.open](HttpExchange& ex) {
        open.wait();
        test::ServeLiveStation(ex, {});
    });
    const auto manifestAsked = [this] {
        for (const auto& r : server.Requests())
            if (r.target.rfind("/site/", 0) == 0) return true;
        return false;
    };
    test::WriteLines(tmp.File("User.ini"),
                     {"[Language]", "CurLng=eng", "[Player]",
                      "CurPlayID=" + std::to_string(kStation), "[Options]", "AutoPlay=1"});
    TPlayerOptions options;
    options.engineOptions = test::NullOutputOptions();
    options.exitOnSignals = false;
    options.clock = &clock;
    options.shutdown = &powerOff;
    options.updateSites = {EncryptTextHex(server.Url("/site/"))};
    auto program = std::make_unique<TPlayerProgram>(std::move(options));
    TVideoController& ctrl = *program->Main().Video();
    ASSERT_TRUE(WaitForProgram([&] { return server.Requests().size() > 0; }));

    clock.Set(clock.Now() + 10.0 / 86400);
    QTest::qWait(1500);
    EXPECT_TRUE(ctrl.Opening());
    EXPECT_FALSE(manifestAsked()) << "the check went out before the station sounded";

    station.Open();
    ASSERT_TRUE(WaitForProgram([&] { return Playing(ctrl); })) << "AutoPlay never played";
    EXPECT_TRUE(WaitForProgram(manifestAsked)) << "the check never went out";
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
