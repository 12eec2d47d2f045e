// Where the windows meet, as the program wires them under Xvfb: what another program drops on the
// playlist window reaches that window's own handler (the list, the tree, the data update), and a
// program folder that cannot be written leaves the program running with a word to the user.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/PlayerProgram.h"
#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "tools/frmEditorU.h"
#include "tools/frmUpdateDataU.h"
#include "ui/dialogs/DialogTesting.h"
#include "ui/dialogs/frmOpenUrlU.h"
#include "ui/e2e/ProgramFolder.h"
#include "ui/main/frmMainU.h"
#include "ui/options/frmOptionsU.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/schedule/frmTaskU.h"
#include "ui/video/VideoController.h"

using namespace sorvel;
using sorvel::test::LoopbackHttpServer;
using sorvel::test::WaitForProgram;
namespace fs = std::filesystem;

namespace {

constexpr int kStation = 100001;

struct WindowsTogetherTest : testing::Test {
    test::TempDir tmp;
    LoopbackHttpServer server;
    std::unique_ptr<TPlayerProgram> program;

    void SetUp() override
    {
        test::MakeLoopbackProgram(tmp, server, kStation);
        test::WriteLines(tmp.File("User.ini"), {"[Language]", "CurLng=eng"});
        TPlayerOptions options;
        options.engineOptions = test::NullOutputOptions();
        options.exitOnSignals = false;
        program = std::make_unique<TPlayerProgram>(std::move(options));
    }
    void TearDown() override
    {
        if (program) program->Main().close();
        program.reset();
    }
    TfrmMain& Main() { return program->Main(); }
};

// A drag from another program let go over widget at point, as the desktop delivers it.
void Drop(QWidget* widget, const QPoint& at, const QMimeData& data)
{
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &drop);
}

QMimeData* Files(const std::vector<std::string>& files)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    data->setUrls(urls);
    return data;
}

// The text of the next message box shown, closed with OK (other modal windows are left alone).
struct NextMessage {
    std::string text;
    QTimer poll;
    NextMessage()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            text = box->text().toStdString();
            box->accept();
        });
        poll.start(10);
    }
};

TEST_F(WindowsTogetherTest, DropsOnThePlayListWindowReachItsOwnHandler)
{
    TfrmPlayList& list = *Main().PlayList();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    TVideoController& ctrl = *Main().Video();

    // Files dropped on a row of the local play list go in there; the list keeps its entries.
    const std::string a = tmp.Write("a.mp3", "x"), b = tmp.Write("b.mp3", "x"),
                      c = tmp.Write("c.mp3", "x");
    list.SetTreeVisible(false);
    list.List().AddFiles({a, b}, -1);
    auto* rows = list.findChild<QListView*>("lstMusic");
    ASSERT_TRUE(rows);
    std::unique_ptr<QMimeData> file(Files({c}));
    Drop(rows->viewport(), rows->visualRect(rows->model()->index(1, 0)).center(), *file);
    ASSERT_TRUE(WaitForProgram([&] { return list.List().Count() == 3; }));
    EXPECT_EQ(list.List().Entries(), (std::vector<std::string>{a, c, b}));
    EXPECT_EQ(ctrl.Engine(), nullptr) << "a drop on the list plays nothing";

    // A station-data package opens the manual update with it, wherever it falls.
    const std::string package = tmp.Write("data.zip", "PK");
    std::string asked;
    test::WhenModal([&](QWidget* modal) {
        if (auto* update = qobject_cast<TfrmUpdateData*>(modal)) asked = update->Source();
        static_cast<QDialog*>(modal)->reject();
    });
    std::unique_ptr<QMimeData> zip(Files({package}));
    Drop(rows->viewport(), {4, 4}, *zip);
    ASSERT_TRUE(WaitForProgram([&] { return !asked.empty(); })) << "no manual update opened";
    EXPECT_EQ(asked, package);
    EXPECT_EQ(list.List().Count(), 3) << "the package emptied the list";
    // On the video window too, where dropped files otherwise play.
    asked.clear();
    test::WhenModal([&](QWidget* modal) {
        if (auto* update = qobject_cast<TfrmUpdateData*>(modal)) asked = update->Source();
        static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(Main().VideoWindow());
    Drop(Main().VideoWindow(), {4, 4}, *zip);
    ASSERT_TRUE(WaitForProgram([&] { return !asked.empty(); })) << "no manual update opened";
    EXPECT_EQ(asked, package);
    EXPECT_EQ(ctrl.Engine(), nullptr) << "the package was played";

    // An address dropped on a station of the tree opens the station editor with the link; the
    // open task editor follows the station it fell on.
    Main().Logic().Services().Dialogs->OpenTasks();
    auto* tasks = Main().findChild<TfrmTask*>("frmTask");
    ASSERT_TRUE(tasks);
    list.SetTreeVisible(true);
    auto* tree = list.findChild<QTreeView*>("rtvRadio");
    const QModelIndex group = test::FindRow(*tree->model(), "Loopback");
    tree->expand(group);
    ASSERT_TRUE(WaitForProgram([&] { return tree->model()->rowCount(group) == 1; }));
    const QModelIndex station = test::FindRow(*tree->model(), "Loopback FM", group);
    QMimeData link;
    link.setData("text/x-moz-url", "http://127.0.0.1:9/new.mp3\nNew FM");
    Drop(tree->viewport(), tree->visualRect(station).center(), link);
    TfrmEditor* editor = nullptr;
    ASSERT_TRUE(WaitForProgram([&] {
        editor = list.findChild<TfrmEditor*>();
        return editor && editor->isVisible();
    })) << "no station editor opened";
    EXPECT_EQ(editor->edtStationName()->text(), "New FM");
    EXPECT_EQ(editor->cbbStreamUrl()->currentText(), "http://127.0.0.1:9/new.mp3");
    EXPECT_EQ(ctrl.Engine(), nullptr) << "the dropped address played";
    EXPECT_EQ(tasks->Fields().Name, "Loopback FM");
    EXPECT_EQ(tasks->Fields().ID, std::to_string(kStation));
    editor->close();
    tasks->close();
}

// User.ini and plan.dat turned into folders: nothing can be written there, even by root.
TEST_F(WindowsTogetherTest, AProgramFolderThatCannotBeWrittenIsSaidAndTheProgramGoesOn)
{
    TfrmMain& main = Main();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const char* name : {"User.ini", "plan.dat"}) {
        fs::remove(tmp.File(name));
        fs::create_directory(tmp.File(name));
    }
    const auto saidWhy = [](const NextMessage& m, const std::string& file) {
        return m.text.find("cannot save") != std::string::npos &&
               m.text.find(file) != std::string::npos;
    };

    {  // Open Location keeps its history in User.ini.
        test::WhenModal([](QWidget* modal) {
            auto* dialog = static_cast<TfrmOpenUrl*>(modal);
            dialog->SetUrl("http://127.0.0.1:9/typed");
            dialog->findChild<QPushButton*>("btnOk")->click();
        });
        NextMessage said;
        QTimer::singleShot(0, [&] { main.Logic().Services().Dialogs->AskLocation(); });
        ASSERT_TRUE(WaitForProgram([&] { return !said.text.empty(); }));
        EXPECT_TRUE(saidWhy(said, tmp.File("User.ini"))) << said.text;
    }
    {  // The options dialog.
        main.Logic().Services().Dialogs->OpenOptions(-1);
        auto* options = main.findChild<TfrmOptions*>("frmOptions");
        ASSERT_TRUE(options && options->isVisible());
        auto* autoPlay = options->findChild<QCheckBox*>("chkAutoPlay");
        autoPlay->setChecked(!autoPlay->isChecked());
        NextMessage said;
        options->btnApplyClick();
        EXPECT_TRUE(saidWhy(said, tmp.File("User.ini"))) << said.text;
        options->close();
    }
    {  // The task editor's plan.dat.
        main.Logic().Services().Dialogs->OpenTasks();
        auto* tasks = main.findChild<TfrmTask*>("frmTask");
        ASSERT_TRUE(tasks && tasks->isVisible());
        tasks->SetStation(kStation, "Loopback FM");
        NextMessage said;
        tasks->btnAppendClick();
        EXPECT_TRUE(saidWhy(said, tmp.File("plan.dat"))) << said.text;
        EXPECT_EQ(tasks->List()->topLevelItemCount(), 1) << "the plan holds while the program runs";
        tasks->close();
    }
    EXPECT_TRUE(main.isVisible()) << "the program goes on";
}

}  // namespace
