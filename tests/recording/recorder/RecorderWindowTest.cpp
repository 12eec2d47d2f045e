// The recorder window on Qt's offscreen platform: translated, drawn from the recorder's state
// (recording, converting), hidden rather than closed. Screenshots of it in English and Chinese
// land in the build folder (recorder-<lang>.png, recorder-converting.png).
#include "recording/frmRecorderU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "recording/EncoderFixtures.h"
#include "recording/FakeLameApi.h"
#include "recording/recorder/RecorderFakes.h"
#include "support/TempDir.h"
#include "support/qt/QtWait.h"

namespace sorvel {
namespace {

namespace fs = std::filesystem;

// The members' order matters: devices is built on dispatcher, and a window that Make returns
// refers to devices, host and this fixture, so it must be gone before the fixture is.
struct RecorderWindow : ::testing::Test {
    test::TempDir dir;
    ManualDispatcher dispatcher;
    test::Devices devices{dispatcher};
    test::Host host;
    // Shared by each fake encoder the loader hands out, so the log stays readable after an encoder
    // has been destroyed.
    std::shared_ptr<test::FakeLog> lame = std::make_shared<test::FakeLog>();

    // The Language folder is copied before UseLanguage loads from it, and the mixer list is filled
    // before a test builds its window, which shows "PulseAudio" as its device.
    void SetUp() override
    {
        SetAppPathForTesting(dir.Path());
        fs::copy(fs::path(SORVEL_SOURCE_DIR) / "data/Language", dir.File("Language"));
        devices.mixers = {{"PulseAudio", test::Layout(test::kPulseLike)}};
        UseLanguage("eng");
    }
    // CurrentLanguage and UIStr are globals that outlive the fixture, so later tests get English
    // back.
    void TearDown() override { UseLanguage("eng"); }
    // The defaults go in first, so that a text the language's file lacks falls back to its default
    // and not to the language used before.
    void UseLanguage(const std::string& code)
    {
        CurrentLanguage = code;
        for (int i = 0; i < UIStrCount; ++i) UIStr[size_t(i)] = UIStrDefaults[size_t(i)];
        LoadLanguageStrings();
    }
    // The encoder loader captures this fixture and gives the model a fake, so no real encoder
    // library is loaded.
    std::unique_ptr<TfrmRecorder> Make()
    {
        TRecorderServices s{devices, host};
        s.loadEncoder = [this] { return std::make_unique<test::FakeLameApi>(lame); };
        auto w = std::make_unique<TfrmRecorder>(std::move(s));
        w->show();
        test::WaitFor([&] { return w->isVisible(); }, 2000);
        return w;
    }
    static void Shot(QWidget& w, const std::string& name)
    {
        w.grab().save(QString::fromStdString(std::string(SORVEL_SCREENSHOT_DIR) + "/" + name));
    }
    // Looks up by object name and widget class together: a child with the right name but another
    // class counts as missing.
    template <typename W>
    static W* Child(QWidget& w, const char* name)
    {
        W* c = w.findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

TEST_F(RecorderWindow, ShowsItsTextsWholeInEveryLanguage)
{
    struct Case {
        const char* language;
        const char* title;
        const char* start;
        const char* destination;  // the sound layer's recording destination, named in the language
    };
    for (const Case& c : {Case{"eng", "Sorvel - Recorder", "&Start", "Wave In"},
                          Case{"chs", "Sorvel - 录音机", "开始(&S)", "录音输入"},
                          Case{"cht", "Sorvel - 錄音機", "開始(&S)", "錄音輸入"}}) {
        // The language is set before the window is built, so this checks the texts the window
        // starts with; a switch while it is open is tested separately.
        UseLanguage(c.language);
        auto w = Make();
        EXPECT_EQ(w->windowTitle().toStdString(), c.title);
        EXPECT_EQ(Child<QPushButton>(*w, "btnStart")->text().toStdString(), c.start);
        EXPECT_EQ(Child<QLabel>(*w, "lblTempPath")->text().toStdString(), UIStr[103]);
        auto* rows = Child<QComboBox>(*w, "cbbAttributes");
        // With no settings loaded, the window must offer all 40 rows and start on row 31, the same
        // in each language.
        EXPECT_EQ(rows->count(), 40);
        EXPECT_EQ(rows->currentIndex(), 31);
        EXPECT_EQ(rows->currentText().toStdString(), FormatRowText(31));
        EXPECT_EQ(Child<QComboBox>(*w, "cbbDevice")->currentText(), "PulseAudio");
        EXPECT_EQ(Child<QComboBox>(*w, "cbbDestination")->currentText().toStdString(),
                  c.destination);
        EXPECT_EQ(Child<QComboBox>(*w, "cbbConnection")->currentText(), "Monitor of Null Output");
        EXPECT_FALSE(Child<QPushButton>(*w, "btnStop")->isEnabled());
        // No caption is cut: every button and label has the room its text asks for.
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible()) {
                // Hidden widgets are passed over, since they need no room now; a width below the
                // size hint would cut the caption.
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
            }
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) {
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
            }
        Shot(*w, std::string("recorder-") + c.language + ".png");
    }
}

TEST_F(RecorderWindow, FollowsALanguageSwitchWhileOpen)
{
    auto w = Make();
    UseLanguage("chs");
    // What the main window does for every open window at a switch.
    ApplyLanguage(w.get());
    // sendEvent delivers the event before it returns, so the new texts can be checked at once,
    // without waiting.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(w.get(), &change);
    EXPECT_EQ(w->windowTitle().toStdString(), "Sorvel - \xE5\xBD\x95\xE9\x9F\xB3\xE6\x9C\xBA");
    EXPECT_EQ(Child<QLabel>(*w, "lblTempPath")->text().toStdString(), UIStr[103]);
    auto* rows = Child<QComboBox>(*w, "cbbAttributes");
    // Translating the rows must not lose the user's choice: row 31 stays selected.
    EXPECT_EQ(rows->currentIndex(), 31);
    EXPECT_EQ(rows->itemText(31).toStdString(), FormatRowText(31));
    // FormatRowText is worked out now, while the row's text was stored in the box; both must hold
    // the new language's string, so rows left over from English would fail.
    EXPECT_NE(rows->itemText(31).toStdString().find(UIStr[110]), std::string::npos);
    EXPECT_EQ(Child<QComboBox>(*w, "cbbDestination")->currentText().toStdString(), "录音输入");
    Shot(*w, "recorder-switched-to-chs.png");
}

TEST_F(RecorderWindow, RecordingLocksTheChoicesUntilStop)
{
    auto w = Make();
    // Format 1 is MP3; with format 0 the captured bytes are counted uncompressed, which makes the
    // size below predictable.
    w->Model().FormatClick(0);
    w->Model().SetPath(dir.File("rec"));
    w->StartRecording("");
    ASSERT_TRUE(w->Recording());
    EXPECT_TRUE(Child<QPushButton>(*w, "btnStop")->isEnabled());
    for (const char* name : {"btnStart", "btnSaveAs", "cbbDevice", "cbbAttributes", "rgFormat",
                             "edtPath", "btnDefault", "cbbRecFiles"}) {
        // Looked up as plain QWidget because the names belong to different widget classes.
        QWidget* c = w->findChild<QWidget*>(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(c->isEnabled()) << name;
    }
    // 176400 / 1048576 is 0.168, shown as "0.17 MB"; with a million bytes to the megabyte it would
    // be 0.18.
    devices.waveIn->Capture(std::string(176400, '\1'));
    // What the capture queued waits in the manual dispatcher, so the counter is checked only after
    // this call.
    dispatcher.RunPending();
    EXPECT_EQ(Child<QLabel>(*w, "lblSizeCounter")->text().toStdString(), "0.17 MB");
    EXPECT_EQ(Child<QComboBox>(*w, "cbbRecFiles")->currentText().toStdString(),
              w->Model().RecFiles().at(0));
    Shot(*w, "recorder-recording.png");

    // Closing the window only hides it; the recording goes on.
    w->close();
    EXPECT_TRUE(w->isHidden());
    EXPECT_TRUE(w->Recording());
    // click() needs the button enabled, not visible, so it works although the window is hidden.
    Child<QPushButton>(*w, "btnStop")->click();
    EXPECT_FALSE(w->Recording());
    EXPECT_TRUE(Child<QPushButton>(*w, "btnStart")->isEnabled());
    // Stopping with the button is reported to the host as the user's own stop, and as the last
    // call in its log.
    EXPECT_EQ(host.log.back(), "user stop");
}

TEST_F(RecorderWindow, AConversionShowsItsProgressAndCanBeCancelled)
{
    auto w = Make();
    w->Model().SetPath(dir.Path());
    // The take lies in the folder set as the recorder's path, because it is then chosen by its
    // bare name.
    dir.Write("take.wav", test::SineWav(44100, 2, 16, 3));
    w->Model().SetRecFileText("take.wav");

    bool checked = false;
    // Must be queued before SaveAs, which returns only when the conversion has ended; the timer
    // fires from the events handled while it runs.
    QTimer::singleShot(0, [&] {
        auto* bar = w->findChild<QProgressBar*>("pbTransform");
        auto* cancel = w->findChild<QPushButton*>("btnCancel");
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_FALSE(w->findChild<QPushButton*>("btnSaveAs")->isVisible());
        EXPECT_FALSE(w->findChild<QComboBox*>("cbbRecFiles")->isVisible());
        EXPECT_EQ(w->findChild<QLabel*>("lblTempPath")->text().toStdString(), UIStr[102]);
        Shot(*w, "recorder-converting.png");
        checked = true;
        // Cancel comes last, after the checks and the screenshot, as it ends the state they look
        // at.
        cancel->click();
    });
    w->Model().SaveAs(dir.File("take.mp3"));
    // No events are run between SaveAs and this line, so a true value proves that the checks ran
    // during the conversion.
    EXPECT_TRUE(checked);
    // A cancelled conversion leaves no partial MP3, and the window goes back to its resting
    // controls and label.
    EXPECT_FALSE(fs::exists(dir.File("take.mp3")));
    EXPECT_TRUE(w->findChild<QPushButton*>("btnSaveAs")->isVisible());
    EXPECT_FALSE(w->findChild<QProgressBar*>("pbTransform")->isVisible());
    EXPECT_EQ(w->findChild<QLabel*>("lblTempPath")->text().toStdString(), UIStr[103]);
}

}  // namespace
}  // namespace sorvel
