// The clock adjustment dialog against the loopback time server, with a fake clock setter: the
// clock is set to the server's time and both times are shown; a silent server leaves the dialog
// open without a word; a refused change says so.
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "support/FakeClockSetter.h"
#include "support/TempDir.h"
#include "support/net/LoopbackSntpServer.h"
#include "ui/clock/frmAdjustTimeU.h"

using namespace sorvel;
using Fault = test::LoopbackSntpServer::Fault;

namespace {

// Collects the text of information boxes in a vector that belongs to the fixture, and answers each
// question with no, so that no real box waits for a click.
struct Boxes final : IMessageBoxes {
    std::vector<std::string>* shown;
    explicit Boxes(std::vector<std::string>* s) : shown(s) {}
    bool AskYesNo(const std::string&, QWidget*) override { return false; }
    void ShowInfo(const std::string& text, QWidget*) override { shown->push_back(text); }
};

struct AdjustTimeTest : testing::Test {
    test::TempDir tmp;
    test::LoopbackSntpServer server;
    test::FakeClockSetter setter;
    std::vector<std::string> shown;
    std::unique_ptr<TfrmAdjustTime> dialog;

    void SetUp() override
    {
        SetAppPathForTesting(tmp.Path());
        SetMessageBoxes(std::make_unique<Boxes>(&shown));
        dialog = std::make_unique<TfrmAdjustTime>(setter, nullptr, server.Port());
        dialog->show();
        dialog->ServerCmb()->setEditText("127.0.0.1");
    }
    // Boxes keeps a plain pointer to `shown`, so it is replaced before the fixture and its vector
    // are destroyed.
    void TearDown() override { SetMessageBoxes(nullptr); }
};

}  // namespace

TEST_F(AdjustTimeTest, SetsTheClockToTheServersTimeAndShowsBoth)
{
    server.Skew = 90;
    dialog->findChild<QPushButton*>("btnAdjust")->click();
    ASSERT_EQ(setter.Times.size(), 1u);
    // The difference of the two recorded times must be the skew of 90 seconds, give or take 0.1,
    // so the check does not depend on the time of day.
    EXPECT_NEAR(std::chrono::duration<double>(setter.Times[0] - setter.SetAt[0]).count(), 90, 0.1);
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(shown[0].rfind(UIStr[94], 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("\r\n" + UIStr[95]), std::string::npos);
    EXPECT_NE(shown[0].find("\r\n\r\n" + UIStr[96]), std::string::npos);
    EXPECT_FALSE(dialog->isVisible()) << "closed on success";
    EXPECT_TRUE(dialog->findChild<QPushButton*>("btnAdjust")->isEnabled());
}

TEST_F(AdjustTimeTest, ASilentServerLeavesTheDialogOpenWithoutAWord)
{
    server.FaultMode = Fault::NoReply;
    dialog->btnAdjustClick();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(setter.Times.empty());
    EXPECT_TRUE(dialog->isVisible());
}

// What failed is said: the clock that was not set, or the server that was not found.
TEST_F(AdjustTimeTest, AFailureOnTheWayIsReportedByItsCause)
{
    // One way to fail: the address typed, whether the fake setter refuses the change, and the one
    // message expected.
    struct Case {
        const char* server;
        bool refuse;
        std::string said;
    };
    const Case cases[] = {
        {"127.0.0.1", true, UIStr[97]},
        {"no-such-host.invalid", false,
         "The time server no-such-host.invalid cannot be found. Check the network connection "
         "and the server's name."},
        {"", false, "Choose or type a time server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // The rows share one dialog and one fixture, so the messages of the row before are dropped
        // first.
        shown.clear();
        setter.Refuse = c.refuse;
        dialog->ServerCmb()->setEditText(c.server);
        dialog->btnAdjustClick();
        EXPECT_EQ(shown, std::vector<std::string>{c.said});
        // This holds for the refused change too: the fake setter lists no time that it refused.
        EXPECT_TRUE(setter.Times.empty());
        EXPECT_TRUE(dialog->isVisible());
    }
}

TEST_F(AdjustTimeTest, OffersFiveServersAndAnEmptyEntryAndLooksFinished)
{
    auto* servers = dialog->ServerCmb();
    ASSERT_EQ(servers->count(), 6);
    EXPECT_TRUE(servers->itemText(5).isEmpty());
    EXPECT_TRUE(servers->isEditable());
    // SetUp typed an address into the field; hiding and showing the dialog must bring the choice
    // back to index 0.
    dialog->hide();
    dialog->show();
    EXPECT_EQ(servers->currentIndex(), 0) << "the first server is chosen again on show";
    dialog->adjustSize();
    // The macro must be a string literal, as it is joined to the file name by the preprocessor's
    // adjacent literals, and its folder must exist, since saving a pixmap creates none.
    const std::string png = SORVEL_SCREENSHOT_FOLDER "/frmAdjustTime.png";
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString(png)));
}
