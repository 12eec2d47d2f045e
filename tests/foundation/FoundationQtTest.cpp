/*
 * Runs ApplyLanguage over real Qt widgets and checks their texts, then tests the file-filter
 * conversion and the yes/no question box. In the language tests, WriteLanguage puts an ini file
 * under a temporary application path, Add hangs named widgets on a form, and ApplyLanguage matches
 * keys to object names in the section named after that form. File and names must therefore be in
 * place before ApplyLanguage is called. A QApplication must exist before any of the widgets is
 * made.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include "foundation/GlobalUnit.h"
#include "foundation/GlobalUnitQt.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "support/TempDir.h"

using namespace sorvel;

namespace {

// Points the global application path and language at a temporary folder for one test. The widgets
// made by Add belong to form_ through Qt's parent links and are deleted with it.
class ApplyLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppPathForTesting(dir_.Path());
        CurrentLanguage = "tst";
    }
    // Both globals outlive the fixture, so without this later tests in the process would look into
    // a deleted folder.
    void TearDown() override
    {
        InitAppPath();
        CurrentLanguage.clear();
    }
    void WriteLanguage(const std::string& text) { dir_.Write("Language/tst.ini", text); }
    // Makes a widget the language file can address by name, on form_ unless a parent is given.
    // That parent must be a widget: qobject_cast gives null for other objects, and the new widget
    // would then have no owner.
    template <typename T>
    T* Add(const char* name, QObject* parent = nullptr)
    {
        auto* w = new T(parent ? qobject_cast<QWidget*>(parent) : &form_);
        w->setObjectName(name);
        return w;
    }
    test::TempDir dir_;
    QWidget form_;
};

TEST_F(ApplyLanguageTest, TranslatesEveryKindOfChildByName)
{
    // A bare name sets a widget's main text; the suffixes .ItemN, .ColN, .Hint and .Filter reach
    // its parts, with N counted from 0. Some keys must have no effect: the empty cbbKind.Item1,
    // cbbKind.Item5 beyond the two items, lvList.Item0 without a row, nQuiet.Hint and lblEmpty.
    WriteLanguage(
        "[Font]\nFontName=Serif\nFontSize=13\n"
        "[frmTest]\nfrmTest=Fenster\nlblName=Name:\nbtnOk=Gut\nckbLoop=Schleife\n"
        "gbBox=Gruppe\nedtUrl=leer\nlblEmpty=nie\ntabOne=Erste\n"
        "cbbKind.Item0=Auto\ncbbKind.Item1=\ncbbKind.Item5=weit\nlstA.Item1=Zwei\n"
        "lvList.Col0=Spalte A\nlvList.Col1=Spalte B\nlvList.Item0=X\n"
        "nPlay=&Spielen\nnPlay.Hint=Spielt\nnQuiet.Hint=nie\nmnuFile=&Datei\n"
        "dlgOpen=Oeffnen\ndlgOpen.Filter=Texte|*.txt;*.log|Alle|*.*\n");
    form_.setObjectName("frmTest");
    Add<QLabel>("lblName")->setText("Name");
    Add<QPushButton>("btnOk")->setText("OK");
    Add<QCheckBox>("ckbLoop")->setText("Loop");
    auto* box = Add<QGroupBox>("gbBox");
    box->setTitle("Group");
    Add<QLineEdit>("edtUrl", box)->setText("http://x");  // nested children count too
    Add<QLabel>("lblEmpty");
    auto* tabs = Add<QTabWidget>("tabs");
    auto* page = new QWidget;
    // A tab's text is looked up by the object name of its page, not by that of the tab widget.
    page->setObjectName("tabOne");
    tabs->addTab(page, "First");
    auto* combo = Add<QComboBox>("cbbKind");
    combo->addItems({"Automatic", "Real"});
    auto* list = Add<QListWidget>("lstA");
    list->addItems({"one", "two"});
    auto* tree = Add<QTreeWidget>("lvList");
    tree->setColumnCount(2);
    auto* menu = Add<QMenu>("mnuFile");
    menu->setTitle("&File");
    QAction* play = menu->addAction("&Play");
    play->setObjectName("nPlay");
    // The hint key goes to the status tip, and only where one was already set; quiet below has
    // none and must stay without.
    play->setStatusTip("Plays");
    QAction* quiet = menu->addAction("&Quiet");
    quiet->setObjectName("nQuiet");
    // A file dialog is translated from the section of the form that owns it, unlike the plain
    // QDialog frmDialog in a later test.
    auto* dialog = Add<QFileDialog>("dlgOpen");
    dialog->setWindowTitle("Open");
    dialog->setNameFilters({"Text (*.txt)"});

    ASSERT_TRUE(ApplyLanguage(&form_));
    EXPECT_EQ(form_.windowTitle(), "Fenster");
    // QFont::family returns the family asked for, not the one matched, so this holds even where no
    // font named Serif is installed.
    EXPECT_EQ(form_.font().family(), "Serif");
    EXPECT_EQ(form_.font().pointSize(), 13);
    EXPECT_EQ(form_.findChild<QLabel*>("lblName")->text(), "Name:");
    EXPECT_EQ(form_.findChild<QPushButton*>("btnOk")->text(), "Gut");
    EXPECT_EQ(form_.findChild<QCheckBox*>("ckbLoop")->text(), "Schleife");
    EXPECT_EQ(box->title(), "Gruppe");
    EXPECT_EQ(form_.findChild<QLineEdit*>("edtUrl")->text(), "leer");
    EXPECT_EQ(form_.findChild<QLabel*>("lblEmpty")->text(), "") << "an empty text stays empty";
    EXPECT_EQ(tabs->tabText(0), "Erste");
    EXPECT_EQ(combo->itemText(0), "Auto");
    EXPECT_EQ(combo->itemText(1), "Real") << "an empty value changes nothing";
    EXPECT_EQ(combo->count(), 2) << "keys beyond the count are ignored";
    EXPECT_EQ(list->item(1)->text(), "Zwei");
    EXPECT_EQ(tree->headerItem()->text(0), "Spalte A");
    EXPECT_EQ(tree->headerItem()->text(1), "Spalte B");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(menu->title(), "&Datei");
    EXPECT_EQ(play->text(), "&Spielen");
    EXPECT_EQ(play->statusTip(), "Spielt");
    EXPECT_EQ(quiet->statusTip(), "") << "an item without a hint gets none";
    EXPECT_EQ(dialog->windowTitle(), "Oeffnen");
    // The filter text is read as pairs of label and patterns, and the semicolon between patterns
    // becomes a blank: "Texte|*.txt;*.log" gives "Texte (*.txt *.log)".
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Texte (*.txt *.log)", "Alle (*.*)"}));
}

TEST_F(ApplyLanguageTest, EditableComboKeepsItsEditText)
{
    WriteLanguage("[frmTest]\ncbbGenre.Item0=Pop (de)\ncbbGenre.Item1=Rock (de)\n");
    form_.setObjectName("frmTest");
    auto* combo = Add<QComboBox>("cbbGenre");
    combo->setEditable(true);
    combo->addItems({"Pop", "Rock"});
    combo->setCurrentIndex(0);
    // Item 0 is still the current item. Changing its text makes an editable QComboBox copy that
    // text into the edit field, so the typed text survives only if ApplyLanguage preserves it.
    combo->setEditText("Jazz, typed");

    ASSERT_TRUE(ApplyLanguage(&form_));
    EXPECT_EQ(combo->itemText(0), "Pop (de)");
    EXPECT_EQ(combo->currentText(), "Jazz, typed");
}

TEST_F(ApplyLanguageTest, DialogMadeWithTheFormAsParentIsAnotherForm)
{
    WriteLanguage("[frmTest]\nbtnOk=Gut\n[frmDialog]\nbtnOk=Schon\n");
    form_.setObjectName("frmTest");
    Add<QPushButton>("btnOk")->setText("OK");
    auto* dialog = Add<QDialog>("frmDialog");
    auto* dialogOk = Add<QPushButton>("btnOk", dialog);
    dialogOk->setText("OK");

    ASSERT_TRUE(ApplyLanguage(&form_));
    // The dialog's button has the same name, so the search is limited to the form's own children.
    EXPECT_EQ(form_.findChild<QPushButton*>("btnOk", Qt::FindDirectChildrenOnly)->text(), "Gut");
    EXPECT_EQ(dialogOk->text(), "OK") << "the dialog's texts come from its own section";
    ASSERT_TRUE(ApplyLanguage(dialog));
    EXPECT_EQ(dialogOk->text(), "Schon");
}

TEST_F(ApplyLanguageTest, MissingFileLeavesTextsAndSetsTheHintFont)
{
    form_.setObjectName("frmTest");
    form_.setWindowTitle("Design");
    // Without an unusual starting font the form might already match the tooltip font, and the font
    // checks below would prove nothing.
    QFont odd("Monospace", 31);
    form_.setFont(odd);
    Add<QLabel>("lblName")->setText("Name");
    // A missing language file still counts as success; only the null widget below gives false.
    ASSERT_TRUE(ApplyLanguage(&form_));
    EXPECT_EQ(form_.windowTitle(), "Design");
    EXPECT_EQ(form_.findChild<QLabel*>("lblName")->text(), "Name");
    EXPECT_EQ(form_.font().family(), QToolTip::font().family());
    EXPECT_EQ(form_.font().pointSize(), QToolTip::font().pointSize());
    EXPECT_FALSE(ApplyLanguage(nullptr));
}

TEST(FilterToQt, ConvertsPipeFilters)
{
    // The first label already shows its pattern and is kept as it is, while "All Files" gets "
    // (*.*)" added.
    EXPECT_EQ(FilterToQt("MP3 (*.mp3)|*.mp3|All Files|*.*"),
              (QStringList{"MP3 (*.mp3)", "All Files (*.*)"}));
    // Text already in Qt's own form, with ";;" between filters, is only split.
    EXPECT_EQ(FilterToQt("Lists (*.m3u *.pls);;All (*)"),
              (QStringList{"Lists (*.m3u *.pls)", "All (*)"}));
}

TEST(QtMessageBoxes, ClosingTheQuestionWithoutYesAnswersNo)
{
    SetMessageBoxes(std::make_unique<QtMessageBoxes>());
    // AskYesNo blocks in the box's own event loop, so the reply must be queued before the call.
    // The lambda fills caption while AskYesNo is still running.
    QString caption;
    // Close the box the way a user does with Escape, once it is up.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        box->reject();
    });
    EXPECT_FALSE(AskYesNo("Really?"));
    EXPECT_EQ(caption, QString::fromStdString(UIStr[0]));

    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(AskYesNo("Really?"));
    // Removing the boxes also keeps this test's dialogs from appearing in later tests. With none
    // installed the answer is no.
    SetMessageBoxes(nullptr);
    EXPECT_FALSE(AskYesNo("No boxes installed"));
}

}  // namespace
