// What a user does every day with the whole program under X11, through its own windows and
// wiring: a Modify in Chinese leaves the tag texts it was not asked to change as the file held
// them, and the main window names a file by its ID3v1 title as File Information does; a time typed
// after a click into a time box is the time typed; setting one channel keeps the others; the
// talking clock's words follow each other at once, measured at a sound server of the test's own;
// the recorder follows a language switch. Clicks and keys go through the X server (xdotool).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "recording/frmRecorderU.h"
#include "support/Id3Bytes.h"
#include "support/TempDir.h"
#include "support/audio/PrivateSoundServer.h"
#include "support/audio/SoundServer.h"
#include "support/media/FfmpegMedia.h"
#include "support/media/LiveStation.h"
#include "support/media/WavTone.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/clock/TalkingClockService.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/dialogs/frmFileInfoU.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/options/frmOptionsU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/schedule/frmTaskU.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

// xdotool with the arguments; false when it did not run to its end.
bool XDo(const QStringList& args)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// A click of the left button at the widget's point, through the X server.
bool ClickAt(QWidget& widget, QPoint at)
{
    const QPoint g = widget.mapToGlobal(at);
    return XDo(
        {"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
}

QAction* MenuAction(QWidget& window, const char* name)
{
    auto* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
}

struct EverydayUse : testing::Test {
    test::TempDir tmp;
    test::LoopbackHttpServer server;
    std::unique_ptr<TPlayerProgram> program;

    TfrmMain& Main() { return program->Main(); }
    void Start()
    {
        program = test::MakeTestProgram();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }
    void TearDown() override
    {
        FreeFileInfoWindow();  // the program frees it when the application quits
        if (program) Main().close();
        program.reset();
        test::ProgramFolder::SetLanguage("eng");
    }
};

// ---- tags

// The file dialog the command opens chooses the file.
void ChooseWith(QAction* command, const std::string& file)
{
    test::WhenModal([file](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog) << "no file dialog";
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
        static_cast<QDialog*>(dialog)->accept();
    });
    command->trigger();
}

TEST_F(EverydayUse, AModifyInChineseKeepsTheTextsNotChangedAsTheFileHeldThem)
{
    test::MakeShippedProgram(tmp, "chs");
    // Latin-1 texts, which read as Chinese in Simplified Chinese.
    const std::string artist = std::string("\xC6") + "dith \xD8resund & Fa\xE7" + "ade";
    const std::string album = "\xC9t\xE9 \xE0 Caf\xE9";
    const std::map<std::string, std::string> bodies = {
        {"TPE1", std::string(1, '\0') + artist},
        {"TALB", std::string(1, '\0') + album},
        {"TYER", std::string(1, '\0') + "1999"},
        {"COMM", std::string("\0eng\0", 5) + "first line\nsecond line\nthird line"},
    };
    const std::string v1 = test::Id3v1Tag({{33, artist.substr(0, 20)}, {63, album}, {93, "1999"}});
    const std::string file =
        tmp.Write("Music/song.mp3", test::Id3v2Tag(bodies) + std::string(4000, '\x11') + v1);
    Start();

    Main().PlayList()->SetTreeVisible(false);
    ChooseWith(MenuAction(*Main().PlayList(), "nAddFiles_LB"), file);
    ASSERT_TRUE(WaitForProgram([&] { return Main().PlayList()->List().Count() == 1; }));
    MenuAction(*Main().PlayList(), "nFileInfomation_LB")->trigger();
    TfrmFileInfo* info = FileInfoWindow();
    ASSERT_TRUE(info && QTest::qWaitForWindowExposed(info));
    auto* artist2 = info->findChild<QLineEdit*>("edtArtist2");
    ASSERT_TRUE(artist2);
    // As read in the language: not the file's Latin-1.
    EXPECT_NE(artist2->text(), QString("Ædith Øresund & Façade"));
    test::Screenshot(*info, "file-info-chs-latin1");

    // The years, typed over through the X server, and Modify.
    for (const char* year : {"edtYear1", "edtYear2"}) {
        auto* edit = info->findChild<QLineEdit*>(year);
        ASSERT_TRUE(edit && ClickAt(*edit, edit->rect().center()));
        ASSERT_TRUE(WaitForProgram([&] { return edit->hasFocus(); })) << year;
        ASSERT_TRUE(XDo({"key", "ctrl+a"}) && XDo({"type", "2024"}));
        ASSERT_TRUE(WaitForProgram([&] { return edit->text() == "2024"; })) << year;
    }
    auto* modify = info->findChild<QAbstractButton*>("btnModify");
    ASSERT_TRUE(modify && modify->isEnabled());
    ASSERT_TRUE(ClickAt(*modify, modify->rect().center()));
    ASSERT_TRUE(WaitForProgram([&] { return !modify->isEnabled(); }));
    info->close();

    const std::string bytes = test::ReadBytes(file);
    EXPECT_EQ(test::Id3v2FrameBody(bytes, "TPE1"), bodies.at("TPE1"));
    EXPECT_EQ(test::Id3v2FrameBody(bytes, "TALB"), bodies.at("TALB"));
    EXPECT_EQ(test::Id3v2FrameBody(bytes, "COMM"), bodies.at("COMM"));
    EXPECT_EQ(test::Id3v2FrameBody(bytes, "TYER"), std::string(1, '\0') + "2024");
    const std::string written = bytes.substr(bytes.size() - 128);
    EXPECT_EQ(written.substr(33, 60), v1.substr(33, 60)) << "the v1 artist and album";
    EXPECT_EQ(written.substr(93, 4), "2024");
    EXPECT_EQ(written[127], v1[127]);
}

TEST_F(EverydayUse, TheMainWindowNamesAFileByItsID3v1TitleAsFileInformationDoes)
{
    test::MakeLoopbackProgram(tmp, server, 100001);
    fs::create_directories(tmp.File("media"));
    const std::string mp3 = test::MakeMp3(tmp.File("media/"), 3);
    ASSERT_FALSE(mp3.empty());
    const std::string file = tmp.Write(
        "Music/v1.mp3", mp3 + test::Id3v1Tag({{3, "Caf\xE9 v1 titre"}, {33, "Ch\xE9ri"}}));
    Start();
    ChooseWith(MenuAction(Main(), "nOpenFiles"), file);
    auto* title = Main().findChild<TScrollLabel*>("slblRadioName");
    ASSERT_TRUE(title);
    ASSERT_TRUE(WaitForProgram([&] {
        return title->Caption().find("v1 titre") != std::string::npos;
    })) << title->Caption();
    EXPECT_EQ(title->Caption().substr(0, 14), "Caf\xC3\xA9 v1 titre");
    EXPECT_NE(title->toolTip().toStdString().find("Ch\xC3\xA9ri"), std::string::npos)
        << title->toolTip().toStdString();
}

// ---- times typed after a click

// Points inside the hour of the box's "HH:mm:ss", from the left edge of its first digit to the
// right edge of its second: the edges, either side of the first digit's middle, the middle of
// the second. Found where the line edit puts its cursor for a point.
std::vector<QPoint> PointsInTheHour(QLineEdit& line)
{
    const int y = line.height() / 2;
    int middle0 = -1, middle1 = -1;  // where the cursor moves from 0 to 1, and from 1 to 2
    for (int x = 0; x < line.width() && middle1 < 0; ++x) {
        const int at = line.cursorPositionAt(QPoint(x, y));
        if (at >= 1 && middle0 < 0) middle0 = x;
        if (at >= 2) middle1 = x;
    }
    const int digit = middle1 - middle0;
    return {{middle0 - digit / 2 + 1, y},
            {middle0 - 1, y},
            {middle0 + 1, y},
            {middle1, y},
            {middle1 + digit / 2 - 1, y}};
}

// In each point of the hour of 21:36:15, a click through the X server, then "09:08:07" typed:
// the box says 09:08:07.
void ExpectTheTimeTypedAfterAClick(QTimeEdit& box)
{
    auto* line = box.findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    const std::vector<QPoint> points = PointsInTheHour(*line);
    ASSERT_LT(points.front().x(), points.back().x());
    for (const QPoint& at : points) {
        SCOPED_TRACE("clicked at x " + std::to_string(at.x()));
        box.setTime(QTime(21, 36, 15));
        ASSERT_TRUE(ClickAt(*line, at));
        ASSERT_TRUE(WaitForProgram([&] { return box.hasFocus(); }));
        ASSERT_TRUE(XDo({"type", "--delay", "30", "09:08:07"}));
        EXPECT_TRUE(WaitForProgram([&] { return line->text() == "09:08:07"; }, 5000))
            << line->text().toStdString();
    }
}

TEST_F(EverydayUse, ATimeTypedAfterAClickIntoTheHourIsTheTimeTyped)
{
    test::MakeLoopbackProgram(tmp, server, 100001);
    Start();

    // Options, Tasks: "Automatically play at", ticked.
    MenuAction(Main(), "nAutoShutDown")->trigger();
    auto* options = test::TopLevel<TfrmOptions>();
    ASSERT_TRUE(options && QTest::qWaitForWindowExposed(options));
    auto* timingPlay = options->findChild<QCheckBox*>("chkTimingPlay");
    auto* playAt = options->findChild<QTimeEdit*>("dtpTimingPlay");
    ASSERT_TRUE(timingPlay && playAt);
    ASSERT_TRUE(playAt->isVisible()) << "the options opened on another page";
    ASSERT_TRUE(ClickAt(*timingPlay, QPoint(8, timingPlay->height() / 2)));
    ASSERT_TRUE(WaitForProgram([&] { return playAt->isEnabled(); }));
    ExpectTheTimeTypedAfterAClick(*playAt);
    options->reject();

    // The task editor's start and end.
    MenuAction(Main(), "nTask")->trigger();
    auto* tasks = test::TopLevel<TfrmTask>();
    ASSERT_TRUE(tasks && QTest::qWaitForWindowExposed(tasks));
    for (const char* name : {"dtpStartTime", "dtpEndTime"}) {
        SCOPED_TRACE(name);
        auto* box = tasks->findChild<QTimeEdit*>(name);
        ASSERT_TRUE(box);
        ExpectTheTimeTypedAfterAClick(*box);
    }
    tasks->close();
}

// ---- channels

TEST_F(EverydayUse, SettingOneChannelKeepsTheChannelGroupsOthers)
{
    // The channel group's three stations and one elsewhere, each at a live loopback mount.
    test::MakeLoopbackProgram(tmp, server, 100004);
    const std::vector<std::pair<int, std::string>> group = {
        {100001, "One"}, {100002, "Two"}, {100003, "Three"}};
    std::vector<std::string> chan = {"2/-1/-11/Channels"};
    for (const auto& [id, name] : group) {
        server.SetHandler("/" + name,
                          [](test::HttpExchange& ex) { test::ServeLiveStation(ex, {}); });
        ASSERT_TRUE(AppendTestStation(id, name, server.Url("/" + name)));
        chan.push_back("\t0/-1/" + std::to_string(id) + "/" + name);
    }
    const fs::path data = GetDataPath();
    test::WriteLines(data / "chan.dat", chan);
    test::WriteLines(data / "treesys.dat",
                     {"2/-1/-11/Channels=chan.dat", "5/-1/-20/Loopback=loop.dat"});
    Start();
    TVideoController& ctrl = *Main().Video();
    const auto plays = [&](int id) {
        return WaitForProgram([&] {
            return ctrl.CurrentStation == id && ctrl.Engine() && ctrl.Engine()->State == psPlaying;
        });
    };
    // A click on the main window's channel button under label n.
    const auto channel = [&](int n) {
        auto* label = Main().findChild<QLabel*>("lblNum" + QString::number(n));
        return label && ClickAt(Main(), label->geometry().center());
    };
    ASSERT_TRUE(channel(1) && plays(100001)) << "label 1 plays the group's first station";

    // The station elsewhere, selected in the tree and set as channel 2.
    TfrmPlayList& list = *Main().PlayList();
    auto* tree = list.findChild<QTreeView*>("rtvRadio");
    ASSERT_TRUE(tree);
    const QModelIndex loopback = test::FindRow(*tree->model(), "Loopback");
    tree->expand(loopback);
    ASSERT_TRUE(WaitForProgram([&] { return tree->model()->rowCount(loopback) == 1; }));
    const QModelIndex other = test::FindRow(*tree->model(), "Loopback FM", loopback);
    ASSERT_TRUE(ClickAt(*tree->viewport(), tree->visualRect(other).center()));
    ASSERT_TRUE(WaitForProgram([&] { return tree->currentIndex() == other; }));
    MenuAction(list, "nSetChannel")->trigger();
    TfrmSetChannel* dialog = list.frmSetChannel();
    ASSERT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->OldEdit()->text().toStdString(), "100001-One");
    EXPECT_EQ(dialog->NewEdit()->text().toStdString(), "100004-Loopback FM");
    ASSERT_TRUE(WaitForProgram([&] { return dialog->NumCmb()->hasFocus(); }));
    ASSERT_TRUE(XDo({"key", "Down"}));
    ASSERT_TRUE(WaitForProgram([&] { return dialog->NumCmb()->currentText() == "2"; }));
    EXPECT_EQ(dialog->OldEdit()->text().toStdString(), "100002-Two");
    auto* set = dialog->findChild<QAbstractButton*>("btnSet");
    ASSERT_TRUE(set && ClickAt(*set, set->rect().center()));
    ASSERT_TRUE(WaitForProgram([&] { return dialog->NumCmb()->currentText() == "3"; }));
    dialog->close();

    for (const auto& [n, id] :
         std::vector<std::pair<int, int>>{{1, 100001}, {3, 100003}, {2, 100004}})
        EXPECT_TRUE(channel(n) && plays(id)) << "label " << n << " plays " << ctrl.CurrentStation;
}

// ---- the talking clock

TEST_F(EverydayUse, TheTalkingClocksWordsFollowEachOtherAtOnce)
{
    test::PrivateSoundServer sound;
    ASSERT_TRUE(sound.Running()) << "pulseaudio did not start";
    const test::SoundServerHere here(sound.Address().toStdString());
    test::MakeLoopbackProgram(tmp, server, 100001);
    // Voice files of a tone, each kWordMs long with no silence of its own.
    constexpr int kWordMs = 300;
    for (const char* word :
         {"now", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "hour", "minute", "just"})
        tmp.Write(std::string("Sound/eng/") + word + ".wav", test::WavFile(22050, kWordMs));
    Start();
    auto* clock = dynamic_cast<TTalkingClockService*>(Main().Logic().Services().TalkingClock.get());
    ASSERT_TRUE(clock);

    // Recorded as a recorder of a whole session records: asking the server for a long latency,
    // which leaves the sink at its own while nothing else plays.
    test::MonitorRecording recording(sound, 2000);
    ASSERT_TRUE(recording.Started()) << "parec did not record";
    QElapsedTimer recorded;
    recorded.start();
    MenuAction(Main(), "nTalkingClock")->trigger();
    ASSERT_TRUE(clock->Speaking());
    ASSERT_TRUE(WaitForProgram([&] { return !clock->Speaking(); }, 30000));
    const double spokenBy = double(recorded.elapsed());
    // What the sink played up to then has reached the recording.
    ASSERT_TRUE(WaitForProgram([&] { return recording.RecordedMs() > spokenBy + 300; }, 10000));
    const std::vector<double> levels = recording.Stop();

    int first = -1, last = -1, loud = 0;
    for (int i = 0; i < int(levels.size()); ++i)
        if (levels[size_t(i)] > test::kSoundDb) {
            if (first < 0) first = i;
            last = i;
            ++loud;
        }
    ASSERT_GE(first, 0) << "the clock was not heard";
    // Each word plays its file but the 200 bytes and the header the component leaves out.
    const double wordMs = kWordMs - (44.0 + 200) / (22050 * 2) * 1000;
    const int words = int(std::lround(loud * 10 / wordMs));
    const double spanMs = (last - first + 1) * 10;
    std::printf("%d words, %.0f ms of voice files, heard over %.0f ms\n", words, words * wordMs,
                spanMs);
    EXPECT_GE(words, 4);
    EXPECT_LE(spanMs, words * wordMs + (words - 1) * 150 + 20);
}

// ---- the recorder after a language switch

TEST_F(EverydayUse, TheRecorderNamesItsDestinationInTheLanguageSwitchedTo)
{
    test::PrivateSoundServer sound;
    ASSERT_TRUE(sound.Running()) << "pulseaudio did not start";
    const test::SoundServerHere here(sound.Address().toStdString());
    test::MakeShippedProgram(tmp, "eng");
    Start();
    MenuAction(Main(), "nRecorder")->trigger();
    auto* recorder = test::TopLevel<TfrmRecorder>();
    ASSERT_TRUE(recorder && QTest::qWaitForWindowExposed(recorder));
    auto* destination = recorder->findChild<QComboBox*>("cbbDestination");
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->currentText(), "Wave In");

    emit Main().MainMenu()->aboutToShow();
    const std::vector<std::string>& codes = Main().LanguageCodes();
    const auto chs = std::find(codes.begin(), codes.end(), "chs");
    ASSERT_NE(chs, codes.end());
    Main().findChild<QMenu*>("nLanguage")->actions().at(int(chs - codes.begin()))->trigger();
    EXPECT_EQ(destination->currentText().toStdString(), "录音输入");
    test::Screenshot(*recorder, "recorder-switched-to-chs");
}

}  // namespace
