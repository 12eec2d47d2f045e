// The program in Simplified and Traditional Chinese, as a new user meets it under Xvfb with the
// shipped program folder: the clock adjustment, the local list's pop-up menu, the exchange tool's
// file dialog and the word about hotkeys another program holds show no English. And that word
// comes once for a set of held hotkeys, again only when the set changes.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "support/qt/QtWait.h"
#include "tools/StationTools.h"
#include "ui/clock/frmAdjustTimeU.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/schedule/frmTaskU.h"
#include "ui/seams/StationToolsSeam.h"

// Xlib last: its macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace sorvel;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

// Latin letters a reader of a Chinese window would meet: what is left of a text once the
// mnemonics ("(&I)"), file patterns ("(*.txt)"), sizes in KB and the program's name are taken out.
QString EnglishIn(QString text)
{
    text.remove(QRegularExpression(R"(\(&.\))"))
        .remove(QRegularExpression(R"(\(\*[^)]*\))"))
        .remove(QRegularExpression(R"(\bKB\b)"))
        .remove("Sorvel");
    QStringList words;
    auto it = QRegularExpression("[A-Za-z]+").globalMatch(text);
    while (it.hasNext()) words << it.next().captured();
    return words.join(' ');
}

// The texts a window shows: its caption, labels, buttons, column titles and list items; combo
// boxes named in skip hold data (host names), not texts of the program.
QStringList ShownTexts(QWidget* window, const QStringList& skip = {})
{
    QStringList texts{window->windowTitle()};
    for (auto* l : window->findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible()) texts << b->text();
    for (auto* h : window->findChildren<QHeaderView*>())
        if (h->isVisible() && h->model())
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i))
                    texts << h->model()->headerData(i, h->orientation()).toString();
    for (auto* c : window->findChildren<QComboBox*>())
        if (c->isVisible() && !c->isEditable() && !skip.contains(c->objectName()))
            for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    return texts;
}

void ExpectNoEnglish(const QStringList& texts, const std::string& where)
{
    for (const QString& t : texts)
        EXPECT_EQ(EnglishIn(t).toStdString(), "") << where << ": \"" << t.toStdString() << "\"";
}

// Holds Ctrl+Alt+<key> on the X server, as a desktop that keeps those keys does; released when
// this goes.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<KeySym> keys) : display_(XOpenDisplay(nullptr))
    {
        if (!display_) return;
        const Window root = DefaultRootWindow(display_);
        for (KeySym k : keys)
            XGrabKey(display_, XKeysymToKeycode(display_, k), ControlMask | Mod1Mask, root, True,
                     GrabModeAsync, GrabModeAsync);
        XSync(display_, False);
    }
    ~HeldKeys()
    {
        if (display_) XCloseDisplay(display_);
    }
    bool Held() const { return display_ != nullptr; }

private:
    Display* display_;
};

// The message boxes shown, closed with OK; in Chinese each is checked for English and saved as a
// picture for a person to look at.
struct MessageBoxes {
    std::vector<std::string> texts;
    bool chinese = false;
    std::string shotName;
    QString data;  // a text of the user's the box repeats (a server's name)
    QTimer poll;
    MessageBoxes()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !QTest::qWaitForWindowExposed(box)) return;
            texts.push_back(box->text().toStdString());
            if (chinese) {
                test::Screenshot(*box, shotName);
                QStringList shown = ShownTexts(box);
                if (!data.isEmpty()) shown.replaceInStrings(data, "");
                ExpectNoEnglish(shown, shotName);
            }
            box->accept();
        });
        poll.start(10);
    }
};

using test::MakeShippedProgram;
using test::TopLevel;

std::unique_ptr<TPlayerProgram> StartProgram()
{
    return test::MakeTestProgram();
}

struct TranslatedWindows : testing::TestWithParam<const char*> {
    test::TempDir tmp;
    std::unique_ptr<TPlayerProgram> program;
    void TearDown() override
    {
        if (program) program->Main().close();
        program.reset();
        test::ProgramFolder::SetLanguage("eng");
    }
};

}  // namespace

TEST_P(TranslatedWindows, ShowNoEnglish)
{
    const std::string lang = GetParam();
    MakeShippedProgram(tmp, lang);
    const HeldKeys held{XK_Left, XK_Right};
    ASSERT_TRUE(held.Held());
    MessageBoxes boxes;
    boxes.chinese = true;
    boxes.shotName = "held-hotkeys-" + lang;
    program = StartProgram();
    TfrmMain& main = program->Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // The held hotkeys, named as the options' hotkey page names them.
    ASSERT_TRUE(WaitForProgram([&] { return !boxes.texts.empty(); })) << "no word of held keys";
    const IniFile language(tmp.File("Language/" + lang + ".ini"));
    // As read: the word joiners that keep each name on one line are drawn as nothing.
    const std::string read =
        QString::fromStdString(boxes.texts[0]).remove(QChar(0x2060)).toStdString();
    for (const char* row : {"lvHotkeys.Item2", "lvHotkeys.Item3"})
        EXPECT_NE(read.find(language.ReadString("frmOptions", row, "?")), std::string::npos)
            << read;

    // The clock adjustment, and its word when the server's name is not known.
    main.Logic().Services().Dialogs->OpenAdjustTime();
    auto* adjust = TopLevel<TfrmAdjustTime>();
    ASSERT_TRUE(adjust && QTest::qWaitForWindowExposed(adjust));
    ExpectNoEnglish(ShownTexts(adjust, {"ServerCmb"}), "Adjust Time");
    test::Screenshot(*adjust, "adjust-time-" + lang);
    adjust->ServerCmb()->setEditText("no-such-host.invalid");
    boxes.shotName = "adjust-time-fault-" + lang;
    boxes.data = "no-such-host.invalid";
    adjust->findChild<QAbstractButton*>("btnAdjust")->click();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_NE(boxes.texts[1].find("no-such-host.invalid"), std::string::npos) << boxes.texts[1];
    adjust->close();

    // The local list's pop-up menu.
    TfrmPlayList& list = *main.PlayList();
    list.SetTreeVisible(false);
    QMenu* listMenu = nullptr;
    for (auto* m : list.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->objectName() == "nFileInfomation_LB") listMenu = m;
    ASSERT_TRUE(listMenu);
    listMenu->popup(list.mapToGlobal(list.rect().center()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(listMenu));
    QStringList items;
    for (QAction* a : listMenu->actions())
        if (!a->isSeparator()) items << a->text();
    ExpectNoEnglish(items, "local list menu");
    test::Screenshot(*listMenu, "local-list-menu-" + lang);
    listMenu->hide();
    list.SetTreeVisible(true);

    // The exchange tool's file dialog, over a folder and a file with Chinese names.
    fs::create_directories(tmp.File("exchange/电台"));
    tmp.Write("exchange/数据.txt", "x");
    TPlayListTree& tree = list.Tree();
    tree.Items().SetSelected(tree.Items().Child(NoNode, 0));
    bool looked = false;
    test::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        dialog->setDirectory(QString::fromStdString(tmp.File("exchange")));
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_TRUE(view);
        dialog->setViewMode(QFileDialog::Detail);
        ASSERT_TRUE(
            WaitForProgram([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
        QStringList shown = ShownTexts(dialog, {"lookInCombo"});
        for (int row = 0; row < 2; ++row)
            for (int column = 1; column < 4; ++column)
                shown << view->model()->index(row, column, view->rootIndex()).data().toString();
        ExpectNoEnglish(shown, "exchange file dialog");
        test::Screenshot(*dialog, "exchange-file-dialog-" + lang);
        looked = true;
        dialog->reject();
    });
    dynamic_cast<IStationToolMenu&>(*main.Logic().Services().StationTools)
        .RunToolCommand(TStationToolCommand::ImportData);
    EXPECT_TRUE(looked) << "no file dialog";
}

INSTANTIATE_TEST_SUITE_P(Chinese, TranslatedWindows, testing::Values("chs", "cht"));

// Under a desktop that holds some of the hotkeys, the user hears of them at the first start, not
// at the next while the same keys are held, and again once another key is held too.
TEST(HeldHotkeysNotice, ShownOnceForEachSetOfHeldKeys)
{
    test::TempDir tmp;
    MakeShippedProgram(tmp, "eng");
    const auto start = [] {
        MessageBoxes boxes;
        auto program = StartProgram();
        // Queued behind the notice, which is showing (or was just closed) when this runs.
        int expected = -1;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                const bool showing =
                    qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
                expected = showing || !boxes.texts.empty() ? 1 : 0;
            },
            Qt::QueuedConnection);
        EXPECT_TRUE(
            WaitForProgram([&] { return expected >= 0 && int(boxes.texts.size()) == expected; }));
        program->Main().close();
        program.reset();
        return boxes.texts;
    };
    std::vector<std::string> told;
    {
        const HeldKeys held{XK_Left};
        told = start();
        ASSERT_EQ(told.size(), 1u) << "first start";
        EXPECT_NE(told[0].find("Previous"), std::string::npos) << told[0];
        EXPECT_TRUE(start().empty()) << "second start, the same key held";
    }
    const HeldKeys held{XK_Left, XK_Up};
    told = start();
    ASSERT_EQ(told.size(), 1u) << "another key held";
    EXPECT_NE(told[0].find("Increase Volume"), std::string::npos) << told[0];
    EXPECT_EQ(IniFile(tmp.File("User.ini")).ReadString("Options", "HeldHotkeys", ""),
              "Preview,IncVol");
}

// The task editor's station picker offers the stations of groups the tree has not opened yet:
// By Genre is read when its sub-menu opens.
TEST(TaskStationPicker, GroupsNotYetOpenedInTheTreeFillWhenTheirMenuOpens)
{
    test::TempDir tmp;
    MakeShippedProgram(tmp, "eng");
    auto program = StartProgram();
    program->Main().Logic().Services().Dialogs->OpenTasks();
    auto* tasks = TopLevel<TfrmTask>();
    ASSERT_TRUE(tasks);
    tasks->pmMenuPopup();
    QMenu* genres = nullptr;
    for (auto* m : tasks->findChild<QMenu*>("pmMenu")->findChildren<QMenu*>())
        if (m->title() == "By Genre") genres = m;
    ASSERT_TRUE(genres);
    emit genres->aboutToShow();
    QAction* station = nullptr;
    for (QMenu* genre : genres->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        for (QAction* a : genre->actions())
            if (!station && !a->menu() && a->data().toInt() > 0) station = a;
    ASSERT_TRUE(station) << "By Genre offers no station";
    station->trigger();
    EXPECT_EQ(tasks->Fields().Name, station->text().toStdString());
    EXPECT_EQ(tasks->Fields().ID, std::to_string(station->data().toInt()));
    program->Main().close();
}
