// The small dialogs of the main window: the address history and the shut-down countdown as plain
// logic, then each dialog offscreen over a program folder: its texts in English and Chinese, and
// what its OK and Cancel leave in User.ini and hand to the caller.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/GlobalUnitQt.h"
#include "platform/IniFile.h"
#include "support/FakeClocks.h"
#include "support/qt/QtWait.h"
#include "support/update/ArchiveTools.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/dialogs/UrlHistory.h"
#include "ui/dialogs/frmAboutU.h"
#include "ui/dialogs/frmCloseU.h"
#include "ui/dialogs/frmOpenUrlU.h"
#include "ui/dialogs/frmShutDownU.h"
#include "ui/playlist/frmPlayListU.h"

using namespace sorvel;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using test::ProgramFolder;

namespace {

Strings Numbered(int from, int count)
{
    Strings list;
    for (int i = 0; i < count; ++i) list.push_back("http://h/" + std::to_string(from + i));
    return list;
}

// A missing control fails the test under its name and comes back as null. It is an EXPECT because
// the ASSERT macros can only be used in functions that return void.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// sendEvent delivers at once, so the dialog has already reacted when this returns and the caller
// can check its result on the next line. Qt passes a key the target ignores on to its parent,
// which is how Enter in a line edit reaches the dialog.
void PressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Labels and buttons keep their wording in text(), group boxes in title(), so each kind is tried
// in turn. QAbstractButton covers push buttons, radio buttons and check boxes alike. An unknown
// name is reported as a failure and gives an empty text, so the caller's comparison runs on
// without a crash.
QString Text(QWidget* parent, const char* name)
{
    if (auto* label = parent->findChild<QLabel*>(name)) return label->text();
    if (auto* button = parent->findChild<QAbstractButton*>(name)) return button->text();
    if (auto* group = parent->findChild<QGroupBox*>(name)) return group->title();
    ADD_FAILURE() << "no text control " << name;
    return {};
}

}  // namespace

TEST(UrlHistory, NewestFirstWithoutDuplicates)
{
    struct Case {
        Strings before;
        std::string address;
        Strings after;
    };
    const Case cases[] = {
        {{}, "http://a", {"http://a"}},
        {{"http://a", "http://b"}, "http://c", {"http://c", "http://a", "http://b"}},
        // A chosen entry moves up instead of appearing twice.
        {{"http://a", "http://b", "http://c"}, "http://c", {"http://c", "http://a", "http://b"}},
        // Only an exact match is the same address.
        {{"http://a"}, "http://A", {"http://A", "http://a"}},
        {{"http://a"}, "", {"http://a"}},
    };
    for (const auto& c : cases) {
        // AddUrlToHistory changes the list in place, so each case works on a copy of its const
        // row.
        Strings history = c.before;
        AddUrlToHistory(history, c.address);
        EXPECT_EQ(history, c.after) << c.address;
    }
}

TEST(UrlHistory, KeepsTheTenMostRecentInUserIni)
{
    test::TempDir dir;
    const std::string userIni = dir.File("User.ini");
    EXPECT_TRUE(LoadUrlHistory(userIni).empty());  // no file yet

    Strings history = Numbered(0, 10);
    AddUrlToHistory(history, "http://new");
    SaveUrlHistory(userIni, history);  // saving makes the file
    Strings expected = {"http://new"};
    for (const auto& s : Numbered(0, 9)) expected.push_back(s);
    EXPECT_EQ(LoadUrlHistory(userIni), expected);
    // Keys count from "0", so ten entries end at "9" and a key "10" would be an eleventh.
    EXPECT_FALSE(IniFile(userIni).ValueExists("UserUrl", "10"));

    // A shorter list leaves the keys after it as they were; blanks are trimmed, empties skipped.
    SaveUrlHistory(userIni, {" http://x ", ""});
    const Strings loaded = LoadUrlHistory(userIni);
    ASSERT_EQ(loaded.size(), 9u);
    EXPECT_EQ(loaded[0], "http://x");
    EXPECT_EQ(loaded[1], "http://h/1");
}

// The fake clock moves only when the test advances it, so thirty seconds pass without waiting and
// each remainder is exact.
TEST(ShutDownCountdown, RunsThirtySecondsOnTheClock)
{
    test::FakeMonotonicClock clock;
    TShutDownCountdown countdown(clock);
    countdown.Start();
    clock.Advance(1s);
    EXPECT_FALSE(countdown.Tick());
    EXPECT_EQ(countdown.SecondsLeft, 29);
    // A tick that comes late shows the time really left.
    clock.Advance(3500ms);
    // By now 1 + 3.5 = 4.5 seconds have passed and 25.5 are left, shown rounded up as 26. Counting
    // one second down for each tick would give 28 here.
    EXPECT_FALSE(countdown.Tick());
    EXPECT_EQ(countdown.SecondsLeft, 26);
    EXPECT_FALSE(countdown.Confirmed);
    // This brings the total to 1 + 3.5 + 25.5 = 30 seconds exactly. Tick answers true at the very
    // moment nothing is left, and sets Confirmed along with it.
    clock.Advance(25500ms);
    EXPECT_TRUE(countdown.Tick());
    EXPECT_EQ(countdown.SecondsLeft, 0);
    EXPECT_TRUE(countdown.Confirmed);

    // Showing again starts over; OK confirms at once.
    countdown.Start();
    EXPECT_FALSE(countdown.Confirmed);
    EXPECT_EQ(countdown.SecondsLeft, 30);
    // No time passes after the second Start, so the confirmation can come only from Ok.
    countdown.Ok();
    EXPECT_TRUE(countdown.Confirmed);
}

TEST(OpenUrlDialog, OkPutsTheAddressOnTopAndCancelKeepsTheHistory)
{
    ProgramFolder program;
    // The history has to be in User.ini before the dialog is built, because the box is filled from
    // there.
    SaveUrlHistory(program.UserIni(), Numbered(0, 10));
    {
        TfrmOpenUrl dialog;
        // Shown with show() and not exec(), so there is no inner loop: the test goes on directly
        // and reads result() after each key.
        dialog.show();
        auto* url = Child<QComboBox>(&dialog, "cbbUrl");
        EXPECT_EQ(url->count(), 10);
        EXPECT_EQ(dialog.Url(), "http://h/0");  // the newest stands in the box
        // An editable combo box shares its focus with the line edit inside it, so either of the
        // two may be reported as the focus widget.
        EXPECT_TRUE(dialog.focusWidget() == url || dialog.focusWidget() == url->lineEdit());
        test::Screenshot(dialog, "open-location-eng");

        // Enter with an empty box leaves the dialog open.
        url->setEditText("");
        PressEnter(url->lineEdit());
        EXPECT_TRUE(dialog.isVisible());
        // A dialog that nobody has answered also has the result Rejected, so this line only rules
        // out an acceptance; the visibility check before it shows that the dialog stayed open.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);

        // The address is already in the history at the sixth place, so accepting it must move it
        // to the top and not add an eleventh entry.
        url->setEditText("http://h/5");
        dialog.SetFormatIndex(3);
        PressEnter(url->lineEdit());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Url(), "http://h/5");
        EXPECT_EQ(dialog.FormatIndex(), 3);
    }
    // The chosen address comes first and the other nine keep their order: 5, then 0 to 4, then 6
    // to 9.
    Strings expected = {"http://h/5"};
    for (const auto& s : Numbered(0, 10))
        if (s != "http://h/5") expected.push_back(s);
    EXPECT_EQ(LoadUrlHistory(program.UserIni()), expected);

    // Comparing the raw bytes notices more than comparing the loaded list would: a reordered,
    // added or rewritten key counts as a change too.
    const std::string before = test::ReadBytes(program.UserIni());
    {
        TfrmOpenUrl dialog;
        dialog.show();
        Child<QComboBox>(&dialog, "cbbUrl")->setEditText("http://typed-then-cancelled");
        Child<QPushButton>(&dialog, "btnCancel")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(test::ReadBytes(program.UserIni()), before);
}

TEST(OpenUrlDialog, AsksWithTheAddressFilledInAndAnswersTheKind)
{
    ProgramFolder program;  // no User.ini: the history starts empty and saving makes the file
    TOpenUrlDialog ask;

    std::string shown;
    // Ask blocks in the dialog's own loop until it is closed, so the answer has to be arranged
    // before the call. The text of the box is copied out here and compared once Ask has returned.
    test::WhenModal([&](QWidget* modal) {
        auto* dialog = static_cast<TfrmOpenUrl*>(modal);
        shown = dialog->Url();
        dialog->SetFormatIndex(2);
        Child<QPushButton>(dialog, "btnOk")->click();
    });
    const auto choice = ask.Ask("http://dropped/list.asx");
    EXPECT_EQ(shown, "http://dropped/list.asx");
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->address, "http://dropped/list.asx");
    // The kind is the chosen format's index as a character, so index 2 comes back as '2' and not
    // as the number 2.
    EXPECT_EQ(choice->kind, '2');
    EXPECT_EQ(LoadUrlHistory(program.UserIni()), Strings{"http://dropped/list.asx"});

    // Rejecting must give no choice at all and leave the history with the one address accepted
    // before.
    test::WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(ask.Ask("http://other").has_value());
    EXPECT_EQ(LoadUrlHistory(program.UserIni()), Strings{"http://dropped/list.asx"});
}

TEST(SmallDialogs, ShowTheirTextsInChinese)
{
    ProgramFolder program("chs");
    {
        TfrmOpenUrl dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "打开地址");
        EXPECT_EQ(Text(&dialog, "lblTip"), "请在这里输入要打开的网络地址:");
        EXPECT_EQ(Text(&dialog, "rgFormat"), "流格式");
        EXPECT_EQ(Text(&dialog, "rbFormat0"), "自动");
        EXPECT_EQ(Text(&dialog, "btnCancel"), "取消");
        test::Screenshot(dialog, "open-location-chs");
    }
    {
        TfrmAbout dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "关于 Sorvel");
        EXPECT_EQ(Text(&dialog, "lblTitle"), "Sorvel");
        // Only the translated word in front is compared, because the number after it changes with
        // each release.
        EXPECT_TRUE(Text(&dialog, "lblVersion").startsWith("版本 "));
        EXPECT_EQ(Text(&dialog, "lblData"), "数据 2011-08-31");  // no data installed yet
        EXPECT_EQ(Text(&dialog, "lblWebsit"), QString::fromStdString(WebSiteUrl));
        test::Screenshot(dialog, "about-chs");
    }
    {
        TfrmClose dialog(true);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "关闭选项");
        EXPECT_EQ(Text(&dialog, "rbMinimize"), "最小化到系统托盘,不退出程序");
        EXPECT_EQ(Text(&dialog, "ckbNotShow"), "下次不再显示");
        test::Screenshot(dialog, "close-options-chs");
    }
    {
        test::FakeMonotonicClock clock;
        TfrmShutDown dialog(clock);
        dialog.show();
        // The timer's handler is called by hand after moving the fake clock, so the label shows 30
        // - 1 = 29 without a real second of waiting.
        clock.Advance(1s);
        dialog.tmrShutdownTimer();
        EXPECT_EQ(dialog.windowTitle(), "自动关机");
        EXPECT_EQ(Text(&dialog, "lblHint1"), "电脑即将关闭，正在倒计时，");
        EXPECT_EQ(Text(&dialog, "lblCountdown"), "29");
        test::Screenshot(dialog, "shut-down-chs");
    }
}

// About in a program whose file was replaced since it started (as an update or a package manager
// replaces it, a new file renamed over the old) tells the version that runs. A copy of this test
// program stands for the program: it runs this test again, replaces its own file, opens About.
TEST(AboutBox, ShowsTheVersionThatRunsAfterTheProgramFileWasReplaced)
{
    // The variable tells the two runs of this test apart. With it set, this is the copy started
    // further down, which does the real check and returns before it could start yet another copy.
    if (std::getenv("SORVEL_ABOUT_OF_A_REPLACED_FILE")) {
        const std::string self = ProgramFileName();
        // The new file is written beside the old one and renamed over it. The running process
        // keeps the old file's contents, while the name now leads to the new one. Writing straight
        // into a program file that is being executed is refused on Linux.
        test::WriteBytes(self + ".new", test::VersionBlockOnly(9));
        ASSERT_EQ(::rename((self + ".new").c_str(), self.c_str()), 0);
        // Makes sure the replacement took effect: whoever reads the version from the file by name
        // now gets 9.0.0.0. Without this, the check of the About text could pass although nothing
        // had been replaced.
        ASSERT_EQ(GetFileVersionStr(self), "9.0.0.0");
        ProgramFolder program;
        TfrmAbout about;
        about.show();
        EXPECT_EQ(Text(&about, "lblVersion").toStdString(), "Version " SORVEL_PROGRAM_VERSION);
        return;
    }
    test::TempDir dir;
    const std::string copy = dir.File("Sorvel");
    std::error_code linked;
    // A hard link costs no copying of a large program, but it works only within one file system,
    // so a real copy is the fallback. The rename in the child replaces just this name in the
    // temporary folder; the test program itself keeps its file.
    std::filesystem::create_hard_link(ProgramFileName(), copy, linked);
    if (linked) std::filesystem::copy_file(ProgramFileName(), copy);
    ::setenv("SORVEL_ABOUT_OF_A_REPLACED_FILE", "1", 1);
    std::string output;
    // The filter keeps the child to this one test; otherwise it would run the whole suite again
    // from the copy. The variable is set only around this call, so later tests in this process do
    // not see it.
    const int exitCode = test::RunCommand({copy, "--gtest_filter=AboutBox.*"}, {}, &output);
    ::unsetenv("SORVEL_ABOUT_OF_A_REPLACED_FILE");
    EXPECT_EQ(exitCode, 0) << output;
    // An exit code of 0 alone is not enough, since a run whose filter matches no test can end with
    // 0 as well. The summary line shows that one test really ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(SmallDialogs, EnglishScreenshots)
{
    ProgramFolder program;
    // The date of the data is kept per language, here under Data_eng, and it is written before
    // About is built so that the label can pick it up.
    IniFile(program.UserIni()).WriteString("Update", "Data_eng", "2026-11-30");
    TfrmAbout about;
    about.show();
    EXPECT_EQ(Text(&about, "lblData"), "Data 2026-11-30");
    test::Screenshot(about, "about-eng");
    TfrmClose close(false);
    close.show();
    test::Screenshot(close, "close-options-eng");
    test::FakeMonotonicClock clock;
    TfrmShutDown shutDown(clock);
    shutDown.show();
    clock.Advance(1s);
    shutDown.tmrShutdownTimer();
    test::Screenshot(shutDown, "shut-down-eng");
}

TEST(CloseDialog, AnswersTheChoiceOnOkAndNothingOtherwise)
{
    ProgramFolder program;
    // The dialog opens on exit with the check box ticked, and the handler changes both. The
    // answers expected below are therefore the opposite of the opening state, and a dialog that
    // merely returned its starting values would fail.
    test::WhenModal([](QWidget* modal) {
        auto* dialog = static_cast<TfrmClose*>(modal);
        EXPECT_TRUE(dialog->rbExit->isChecked());  // from CloseToTray off
        EXPECT_TRUE(dialog->ckbNotShow->isChecked());
        dialog->rbMinimize->click();
        dialog->ckbNotShow->click();
        Child<QPushButton>(dialog, "btnOk")->click();
    });
    const auto choice = AskCloseOptions(false);
    ASSERT_TRUE(choice.has_value());
    EXPECT_TRUE(choice->CloseToTray);
    EXPECT_FALSE(choice->NotShowCloseForm);

    test::WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // The dialog is opened with the other starting value here, and rejecting it must still give an
    // empty answer instead of that value.
    EXPECT_FALSE(AskCloseOptions(true).has_value());
    // The caller stores the choice; the dialog itself writes nothing.
    EXPECT_FALSE(std::filesystem::exists(program.UserIni()));
}

TEST(ShutDownDialog, ShutsDownOnceWhenConfirmedAndNeverWhenCancelled)
{
    ProgramFolder program;
    test::FakeMonotonicClock clock;
    int shutDowns = 0;
    // Stands in for switching the computer off. The counter shows that it runs once per confirmed
    // countdown, not merely that it was called.
    const auto shutDown = [&] { ++shutDowns; };

    // Left alone: the countdown runs out and the computer goes off.
    test::WhenModal([&](QWidget* modal) {
        auto* dialog = static_cast<TfrmShutDown*>(modal);
        // Cancel holds the focus when the dialog opens, so pressing Space stops the shut-down
        // instead of confirming it.
        EXPECT_EQ(modal->focusWidget(), modal->findChild<QPushButton*>("btnCancel"));
        EXPECT_EQ(shutDowns, 0);
        // The full thirty seconds pass in one step and a single tick notices it. The dialog then
        // closes by itself, which lets ShowShutDownCountdown return; no button is pressed.
        clock.Advance(30s);
        dialog->tmrShutdownTimer();
    });
    EXPECT_TRUE(ShowShutDownCountdown(shutDown, nullptr, &clock));
    EXPECT_EQ(shutDowns, 1);

    // The clock does not move in this round, so only the OK button can have confirmed. The second
    // showing also starts afresh, although the same clock already stands at thirty seconds.
    test::WhenModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnOk")->click(); });
    EXPECT_TRUE(ShowShutDownCountdown(shutDown, nullptr, &clock));
    EXPECT_EQ(shutDowns, 2);

    // Cancelled with twenty seconds left: the answer is false and the counter stays at 2 from the
    // rounds before.
    test::WhenModal([&](QWidget* modal) {
        clock.Advance(10s);
        static_cast<TfrmShutDown*>(modal)->tmrShutdownTimer();
        modal->findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(ShowShutDownCountdown(shutDown, nullptr, &clock));
    EXPECT_EQ(shutDowns, 2);
    EXPECT_FALSE(std::filesystem::exists(program.UserIni()));
}

TEST(SmallDialogs, AboutBoxesAndFileDialogsAreFinishedInEveryLanguage)
{
    struct Case {
        const char* language;
        const char* ok;  // Qt's own texts follow the language
        const char* cancel;
        const char* openTitle;
        const char* allMedia;
    };
    const Case cases[] = {{"eng", "OK", "Cancel", "Open File(s)", "All media"},
                          {"chs", "确定", "取消", "打开文件", "所有媒体文件"},
                          {"cht", "確定", "取消", "打開檔案", "所有媒體檔案"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string lang = c.language;
        ProgramFolder program(c.language);
        {
            // Built without a maker's site: no link, no placeholder address.
            TfrmAbout dialog;
            dialog.show();
            EXPECT_FALSE(dialog.findChild<QLabel*>("lblWebsit")->isVisible());
            // Of a fixed size, as large as its texts: nothing to resize or maximise.
            EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
            EXPECT_EQ(dialog.size(), dialog.minimumSize());
            EXPECT_GE(dialog.width(), dialog.layout()->minimumSize().width());
            EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
            test::Screenshot(dialog, "about-" + lang);
        }
        // "Done!": a box wide enough for its title, its button in the language.
        std::optional<int> width;
        QString ok;
        test::WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box) {
                width = box->width();
                ok = box->button(QMessageBox::Ok)->text();
                test::Screenshot(*box, "message-box-" + lang);
            }
            // Done for whatever dialog is showing, even one that is not the expected message box.
            // Otherwise its loop would never end and the test would hang instead of failing.
            static_cast<QDialog*>(modal)->accept();
        });
        QtMessageBoxes().ShowInfo(UIStr[89], nullptr);
        ASSERT_TRUE(width.has_value());
        EXPECT_GE(*width, kMessageBoxMinWidth);
        // contains and not equality, because Qt may put a mnemonic mark such as "&" into the
        // button's text.
        EXPECT_TRUE(ok.contains(QString::fromUtf8(c.ok))) << ok.toStdString();

        // Open File(s): the title and Qt's own buttons in the language, every filter's patterns
        // written once, all media first.
        TfrmPlayList list;
        QString title, cancel;
        QStringList filters;
        test::WhenModal([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                title = dialog->windowTitle();
                filters = dialog->nameFilters();
                // If the dialog has no button box, cancel stays empty and the comparison below
                // fails, with no null pointer followed here.
                if (auto* box = dialog->findChild<QDialogButtonBox*>())
                    cancel = box->button(QDialogButtonBox::Cancel)->text();
                dialog->resize(760, 480);
                test::Screenshot(*dialog, "open-files-" + lang);
            }
            static_cast<QDialog*>(modal)->reject();
        });
        EXPECT_TRUE(list.AskMediaFiles().empty());
        EXPECT_EQ(title, QString::fromUtf8(c.openTitle));
        EXPECT_TRUE(cancel.contains(QString::fromUtf8(c.cancel))) << cancel.toStdString();
        // Checked with ASSERT because filters[0] is read next, and an empty list would make that
        // access invalid.
        ASSERT_GE(filters.size(), 2);
        // The space after *.mp3 matters: it shows that more patterns follow in the same brackets.
        EXPECT_TRUE(filters[0].startsWith(QString::fromUtf8(c.allMedia) + " (*.mp3 "))
            << filters[0].toStdString();
        for (const char* kind : {"*.ogg", "*.opus", "*.flac", "*.m4a", "*.webm"})
            EXPECT_TRUE(filters[0].contains(kind)) << kind;
        // A filter reads "name (patterns)". If a translated name already carried its patterns and
        // they were appended again, there would be two opening brackets.
        for (const QString& f : filters) EXPECT_EQ(f.count('('), 1) << f.toStdString();
    }
}
