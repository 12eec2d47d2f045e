// The shut-down countdown as the user sees it: 30 seconds counted down, Cancel and OK.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "support/qt/QtWait.h"
#include "ui/schedule/frmShutDownU.h"

using namespace sorvel;

namespace {

// The countdown is driven a hundred times faster than the clock.
void Hurry(TfrmShutDown& dialog)
{
    // The timer is found by its object name and must be running already. A failed assertion leaves
    // only this helper, so the calling test would go on at the normal pace.
    auto* timer = dialog.findChild<QTimer*>("tmrShutdown");
    ASSERT_TRUE(timer && timer->isActive());
    timer->setInterval(10);
}

TEST(ShutDownDialog, RunsOutConfirmedAfterThirtySeconds)
{
    TfrmShutDown dialog;
    // Opening returns at once, where a blocking exec would not, so the test can reach the label
    // and the timer while the dialog is up.
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Auto shut down");
    auto* countdown = dialog.findChild<QLabel*>("lblCountdown");
    ASSERT_TRUE(countdown);
    EXPECT_TRUE(countdown->text().isEmpty()) << "empty until the first second";
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnCancel")->hasFocus() ||
                dialog.findChild<QPushButton*>("btnCancel")->isDefault());
    Hurry(dialog);
    std::vector<int> shown;
    ASSERT_TRUE(test::WaitFor([&] {
        // An empty label reads as 0 through toInt, so the inner test is needed to keep it out of
        // the list.
        if (shown.empty() || shown.back() != countdown->text().toInt())
            if (!countdown->text().isEmpty()) shown.push_back(countdown->text().toInt());
        return !dialog.isVisible();
    }));
    ASSERT_FALSE(shown.empty());
    // The label starts at 29 and not at 30, because one second is gone when it first gets a text.
    EXPECT_EQ(shown.front(), 29);
    EXPECT_EQ(countdown->text(), "0");
    EXPECT_TRUE(dialog.Confirmed);
}

TEST(ShutDownDialog, CancelStopsItAndOkGoesAtOnce)
{
    struct Case {
        const char* button;
        bool confirmed;
    };
    for (const Case c : {Case{"btnCancel", false}, Case{"btnOk", true}}) {
        TfrmShutDown dialog;
        dialog.open();
        Hurry(dialog);
        // Waiting for 27, the third number shown, proves the countdown was running when the button
        // is clicked.
        ASSERT_TRUE(test::WaitFor(
            [&] { return dialog.findChild<QLabel*>("lblCountdown")->text() == "27"; }));
        dialog.findChild<QPushButton*>(c.button)->click();
        // The click runs its handler before it returns, so the dialog must be hidden here without
        // any further wait.
        EXPECT_FALSE(dialog.isVisible()) << c.button;
        EXPECT_EQ(dialog.Confirmed, c.confirmed) << c.button;
    }
}

}  // namespace
