// The options dialog offscreen over a temporary program folder: its texts in Chinese, OK and
// Cancel against the files, a hotkey captured from the keyboard, the proxy pages, and pictures.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <filesystem>

#include <gtest/gtest.h>

#include "OptionsFixture.h"
#include "foundation/LanguageU.h"
#include "ui/dialogs/KeyTyping.h"
#include "ui/options/Autostart.h"
#include "ui/options/frmOptionsU.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

// Drives the options dialog by clicks and keys, then compares what it left in User.ini, the
// registry store, the autostart file and the running program's settings. A test calls Open first,
// which loads a language, builds the dialog over the files of program and shows one page; Child
// then finds the widgets by object name. Edits stay in the dialog until OK or Apply writes them,
// and Cancel drops them. The language and GlobalRegistry are process-wide, so TearDown puts
// English back and program frees the registry when it is destroyed.
struct OptionsDialog : testing::Test {
    test::OptionsProgram program;
    // Holds pointers into program through Places(), so it is declared after program and is
    // destroyed before it.
    std::unique_ptr<TfrmOptions> dialog;
    // Counts OnApplied calls: Cancel must leave it at 0, and one OK must make it 1.
    int applied = 0;

    // Can run several times in one test: the folder may already exist, and overwrite_existing
    // keeps copy_file from throwing on the second round.
    void Open(const char* language, int page = opGeneral)
    {
        fs::create_directories(program.dir.File("Language"));
        for (const char* lang : {"eng.ini", "chs.ini", "cht.ini"})
            fs::copy_file(std::string(SORVEL_SHIPPED_DATA) + "Language/" + lang,
                          program.dir.File("Language/") + lang,
                          fs::copy_options::overwrite_existing);
        // The strings are loaded before the dialog is constructed, so that they are in place for
        // whatever its constructor reads.
        CurrentLanguage = language;
        LoadLanguageStrings();
        dialog = std::make_unique<TfrmOptions>(program.Places());
        dialog->OnApplied = [this] { ++applied; };
        dialog->ShowPage(page);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The dialog goes before the strings change, and English is put back for the next test in
        // the same process.
        dialog.reset();
        CurrentLanguage = "eng";
        LoadLanguageStrings();
    }
    // A wrong name or widget type gives null. EXPECT_TRUE records the name but does not stop the
    // test, so the null still reaches the caller.
    template <typename W>
    W* Child(const char* name)
    {
        W* w = dialog->findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    QTabWidget* Pages() { return Child<QTabWidget>("pgcOptions"); }
    // Saves a picture only when SORVEL_SHOTS names a folder; otherwise it just lets pending events
    // run.
    void Shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        if (const char* keep = getenv("SORVEL_SHOTS"))
            dialog->grab().save(QString("%1/%2.png").arg(keep, name));
    }
};

TEST_F(OptionsDialog, SpeaksChineseAndCancelWritesNothing)
{
    Open("chs");
    EXPECT_EQ(dialog->windowTitle(), "选项");
    EXPECT_EQ(Pages()->tabText(opGeneral), "常规");
    EXPECT_EQ(Pages()->tabText(opHotkeys), "热键");
    EXPECT_EQ(Child<QCheckBox>("chkAutoRun")->text(), "登录系统时自动运行 Sorvel");
    EXPECT_EQ(Child<QPushButton>("btnOk")->text(), "确定(&O)");
    EXPECT_EQ(Child<QTreeWidget>("lvHotkeys")->headerItem()->text(0), "动作");
    EXPECT_EQ(Child<QTreeWidget>("lvHotkeys")->topLevelItem(0)->text(0), "播放/暂停");
    // Agrees with the fixture's Play=3,80: 3 is Ctrl with Alt, and 80 is the code of P.
    EXPECT_EQ(Child<QTreeWidget>("lvHotkeys")->topLevelItem(0)->text(1), "Ctrl + Alt + P");
    EXPECT_FALSE(Child<QPushButton>("btnApply")->isEnabled());
    for (int page : {opGeneral, opTasks, opPlayer, opHotkeys}) {
        Pages()->setCurrentIndex(page);
        Shoot(QString("frmOptions-chs-%1").arg(page));
    }

    // Raw bytes rather than parsed values, so even a rewrite that kept the same values in another
    // layout would fail the comparison.
    const std::string user = test::ReadBytes(program.UserIni());
    Child<QCheckBox>("chkAutoPlay")->click();
    Child<QCheckBox>("chkAutoRun")->click();
    EXPECT_TRUE(Child<QPushButton>("btnApply")->isEnabled());
    Child<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(test::ReadBytes(program.UserIni()), user);
    // The store file may be absent or present without values; a single stored value fails.
    EXPECT_FALSE(fs::exists(program.Store()) && !test::FileValues(program.Store()).empty());
    EXPECT_FALSE(AutostartEnabled(program.Places().AutostartFile));
    EXPECT_EQ(applied, 0);

    // Shown again, it reads the values afresh: the unapplied clicks are gone.
    dialog->ShowPage(opGeneral);
    EXPECT_FALSE(Child<QCheckBox>("chkAutoPlay")->isChecked());
}

TEST_F(OptionsDialog, OkWritesTheChangesAndTheLogOnStart)
{
    Open("eng");
    for (int page : {opGeneral, opTasks, opPlayer, opHotkeys}) {
        Pages()->setCurrentIndex(page);
        Shoot(QString("frmOptions-eng-%1").arg(page));
    }
    // Taken after Open, so anything written while the dialog was opening does not count as a
    // change made by OK.
    const auto before = test::FileValues(program.UserIni());
    Child<QCheckBox>("chkAutoPlay")->click();
    Child<QCheckBox>("chkAutoRun")->click();
    // The label of the shut-down option ticks its box.
    QTest::mouseClick(Child<QLabel>("lblShutDown"), Qt::LeftButton);
    EXPECT_TRUE(Child<QCheckBox>("chkTimingShutDown")->isChecked());
    Child<QPushButton>("btnOk")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(applied, 1);
    // The keys come lowercased and in map order, and a removed key would show with a minus.
    // Autorun is absent because its state lives in the autostart file.
    EXPECT_EQ(test::ChangedKeys(before, test::FileValues(program.UserIni())),
              "[options]autoplay [options]timingshutdown");
    EXPECT_TRUE(program.settings.Options.AutoPlay);
    EXPECT_TRUE(AutostartEnabled(program.Places().AutostartFile));

    // OK only hid the dialog, so the same object is shown again and must read the autostart state
    // back as ticked.
    dialog->ShowPage(opGeneral);
    EXPECT_TRUE(Child<QCheckBox>("chkAutoRun")->isChecked());
    Child<QCheckBox>("chkAutoRun")->click();
    // Apply takes the opposite path to OK above: autostart goes off again, and the button greys
    // once nothing is pending.
    Child<QPushButton>("btnApply")->click();
    EXPECT_FALSE(AutostartEnabled(program.Places().AutostartFile));
    EXPECT_FALSE(Child<QPushButton>("btnApply")->isEnabled());
}

TEST_F(OptionsDialog, CapturesAHotkeyFromTheKeyboard)
{
    Open("eng", opHotkeys);
    auto* list = Child<QTreeWidget>("lvHotkeys");
    auto* field = Child<QLineEdit>("edtHotkey");
    // Selecting a row loads its combination into the field. User.ini names only Play, so Mute's
    // text does not come from that file.
    list->setCurrentItem(list->topLevelItem(hkMute));
    EXPECT_EQ(field->text(), "Ctrl + Alt + M");

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // The cases run in order on one field, each replacing the last. F5 may stand alone, while a
    // bare P gains Ctrl + Alt. The keypad case must stay last, because Enter and the saved values
    // below depend on it.
    const Case cases[] = {
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl + Shift + F5"},
        {Qt::Key_F5, Qt::NoModifier, "F5"},
        {Qt::Key_P, Qt::NoModifier, "Ctrl + Alt + P"},
        {Qt::Key_Control, Qt::ControlModifier, ""},  // modifiers alone: emptied on release
        {Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier,
         "Ctrl + Alt + Num +"},
    };
    for (const auto& c : cases) {
        // Sends a press and a release, so the emptying on release is exercised too.
        QTest::keyClick(field, c.key, c.mods);
        EXPECT_EQ(field->text().toStdString(), c.text) << c.text;
    }
    // Enter sets the row.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(list->topLevelItem(hkMute)->text(1), "Ctrl + Alt + Num +");
    Child<QPushButton>("btnOk")->click();
    // Same form as Play=3,80: 3 for Ctrl with Alt, then 107 for the keypad plus. The running
    // service must hold the same key as the file.
    EXPECT_EQ(IniFile(program.UserIni()).ReadString("Hotkeys", "Mute", ""), "3,107");
    EXPECT_EQ(program.hotkeys->Hotkeys[hkMute].Key, 107);

    // Switched off, the list and the field go grey.
    dialog->ShowPage(opHotkeys);
    Child<QCheckBox>("chkEnabledHotkeys")->click();
    EXPECT_FALSE(list->isEnabled());
    EXPECT_FALSE(field->isEnabled());
}

TEST_F(OptionsDialog, MoreShowsEveryPageWithoutChangingSizeOrSettings)
{
    for (const char* language : {"eng", "chs", "cht"}) {
        SCOPED_TRACE(language);
        Open(language, opPlayer);
        dialog->show();
        QCoreApplication::processEvents();
        // Measured after the events have run, so the layout has settled before More adds its tabs.
        const QSize size = dialog->size();
        Child<QPushButton>("btnMore")->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->size(), size);
        // Filling and showing the extra pages must not count as an edit, or Apply would light up.
        EXPECT_FALSE(Child<QPushButton>("btnApply")->isEnabled());
        // A port never set shows as an empty field.
        EXPECT_NE(Child<QLineEdit>("edtPort_WMP")->text(), "0");
        for (int page = 0; page < Pages()->count(); ++page) {
            Pages()->setCurrentIndex(page);
            Shoot(QString("frmOptions-%1-page%2").arg(language).arg(page));
        }
        // Without this the old dialog would live through the next language load, until the
        // assignment in Open replaced it.
        dialog.reset();
    }
}

TEST_F(OptionsDialog, PlayerPageAndTheProxyPages)
{
    Open("chs", opPlayer);
    EXPECT_EQ(Pages()->currentIndex(), opPlayer) << "the page the Use Proxy command opens";
    EXPECT_FALSE(Pages()->isTabVisible(opProxyRP));
    auto* more = Child<QPushButton>("btnMore");
    // The caption follows the state: string 93 while the proxy pages are hidden, 92 while they are
    // shown.
    EXPECT_EQ(more->text().toStdString(), UIStr[93]);
    more->click();
    EXPECT_TRUE(Pages()->isTabVisible(opProxyRP));
    EXPECT_TRUE(Pages()->isTabVisible(opProxyWMP));
    EXPECT_EQ(more->text().toStdString(), UIStr[92]);
    // With the proxy pages shown, the simple proxy box on the player page is disabled.
    EXPECT_FALSE(Child<QCheckBox>("chkProxy")->isEnabled());
    Pages()->setCurrentIndex(opProxyRP);
    Shoot("frmOptions-chs-proxy");

    // The RealPlayer page's PNA protocol gets its own server.
    auto* protocol = Child<QComboBox>("cbbProtocol_RP");
    protocol->setCurrentIndex(1);
    Child<QRadioButton>("rbUse_RP")->click();
    EXPECT_TRUE(Child<QLineEdit>("edtHost_RP")->isEnabled());
    QTest::keyClicks(Child<QLineEdit>("edtHost_RP"), "127.0.0.1");
    // Emptied first, so the typed digits are not added to a port already there.
    Child<QLineEdit>("edtPort_RP")->clear();
    QTest::keyClicks(Child<QLineEdit>("edtPort_RP"), "8554");
    // Leaving PNA before OK means its entries must be kept while HTTP is on display; the registry
    // checks below prove they were.
    protocol->setCurrentIndex(0);
    EXPECT_TRUE(Child<QRadioButton>("rbNo_RP")->isChecked()) << "HTTP keeps its own choice";

    // The buffer with its limits.
    Pages()->setCurrentIndex(opPlayer);
    Child<QCheckBox>("chkBuffer")->click();
    Child<QSpinBox>("seBuffer")->setValue(90);
    Child<QPushButton>("btnOk")->click();

    TRealProxy real;
    ReadRealProxy(real);
    EXPECT_EQ(real.PNAProxyHost + ":" + real.PNAProxyPort, "127.0.0.1:8554");
    EXPECT_EQ(real.PNAProxySupport, "1");
    // Accepts an unset value as well as another setting, since HTTP was never switched on.
    EXPECT_NE(real.HTTPProxySupport, "1");
    GlobalRegistry->OpenKey("\\Software\\Microsoft\\MediaPlayer\\Preferences", false);
    // At a thousand per second, 90 would give 90000; the stored 60000 shows this player is held to
    // 60 seconds, while the RealPlayer value below keeps the full 90.
    EXPECT_EQ(GlobalRegistry->ReadInteger("CustomBufferTime"), 60000);
    GlobalRegistry->CloseKey();
    GlobalRegistry->OpenKey(
        "\\Software\\RealNetworks\\RealMediaSDK\\6.0\\Preferences\\BufferedPlayTime", false);
    EXPECT_EQ(GlobalRegistry->ReadString(""), "90");
    GlobalRegistry->CloseKey();
}

}  // namespace

// Ctrl+Tab and Ctrl+Shift+Tab step through the pages whose tabs are shown: the proxy pages only
// once More has shown them.
TEST_F(OptionsDialog, CtrlTabStepsThroughTheShownPagesOnly)
{
    Open("eng", opGeneral);
    // Sends the keys to the page rather than the dialog, so they must work from inside it. Qt
    // reports Shift+Tab as Key_Backtab, hence the separate key for going back.
    const auto step = [this](bool back) {
        QWidget* page = Pages()->currentWidget();
        QTest::keyClick(page, back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        return Pages()->currentIndex();
    };
    // Lists the pages reached, without the starting one; the next walk goes on from where this one
    // stopped.
    const auto walk = [&](bool back, int steps) {
        std::vector<int> pages;
        for (int i = 0; i < steps; ++i) pages.push_back(step(back));
        return pages;
    };
    // From General the fourth step wraps from Hotkeys to General and the fifth ends on Tasks,
    // where the backward walk starts.
    EXPECT_EQ(walk(false, 5), (std::vector<int>{opTasks, opPlayer, opHotkeys, opGeneral, opTasks}));
    EXPECT_EQ(walk(true, 4), (std::vector<int>{opGeneral, opHotkeys, opPlayer, opTasks}));
    Pages()->setCurrentIndex(opPlayer);
    Child<QPushButton>("btnMore")->click();
    // The proxy pages lie between Player and Hotkeys, so starting on Player meets both before the
    // wrap.
    EXPECT_EQ(walk(false, 4), (std::vector<int>{opProxyRP, opProxyWMP, opHotkeys, opGeneral}));
    Pages()->setCurrentIndex(opPlayer);
    Child<QPushButton>("btnMore")->click();  // hidden again
    EXPECT_EQ(walk(false, 2), (std::vector<int>{opHotkeys, opGeneral}));
}

// A time typed over the whole of any of the four time fields on a keyboard (Shift down before
// each colon), with or without separators, is the time typed.
TEST_F(OptionsDialog, ATimeTypedOverTheWholeFieldIsTaken)
{
    Open("eng", opTasks);
    // Ticking the boxes enables the time fields; the record box serves both its start and its end.
    for (const char* box : {"chkTimingShutDown", "chkTimingPlay", "chkTimingRecord"})
        Child<QCheckBox>(box)->click();
    for (const char* name :
         {"dtpShutDown", "dtpTimingPlay", "dtpTimingRecordStart", "dtpTimingRecordEnd"}) {
        auto* field = Child<QTimeEdit>(name);
        ASSERT_TRUE(field && field->isEnabled()) << name;
        for (const char* typed : {"09:08:07", "090807"}) {
            SCOPED_TRACE(std::string(name) + " " + typed);
            // Differs from 09:08:07 in every digit, so a digit left over from the old time would
            // show.
            field->setTime(QTime(21, 36, 25));
            field->setFocus();
            // Selects the whole text, so typing replaces it instead of editing one section.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            test::TypeOnKeyboard(field, typed);
            EXPECT_EQ(field->time().toString("HH:mm:ss").toStdString(), "09:08:07");
        }
    }
    Child<QPushButton>("btnApply")->click();
    // Apply must carry the typed time into the running settings, not just leave it in the field.
    EXPECT_EQ(program.settings.Options.TimingPlayTime, EncodeTime(9, 8, 7));
}
