// The delay timer: a pending tray click wins over a held button; a held volume button repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/schedule/DelayTimer.h"

using namespace sorvel;

namespace {

// Keeps the timer's calls in one list, so a test compares the whole sequence, order included.
// HeldSkinButton answers from held and records nothing; the tests use -1 for no button held.
struct Host final : IDelayTimerHost {
    int held = -1;
    std::vector<std::string> calls;
    void StopDelayTimer() override { calls.push_back("Stop"); }
    void TrayClick() override { calls.push_back("TrayClick"); }
    int HeldSkinButton() const override { return held; }
    void IncreaseVolume() override { calls.push_back("Up"); }
    void DecreaseVolume() override { calls.push_back("Down"); }
    void RepaintVolume() override { calls.push_back("Repaint"); }
};

TEST(DelayTimer, EachTickDoesOneThing)
{
    struct Case {
        bool trayPending;
        int held;
        std::vector<std::string> calls;
    };
    // The first case holds 24 as well, yet expects no volume call: the click ends that tick. 23 is
    // a held button that does not repeat, so it stops the timer just as -1 does.
    const Case cases[] = {
        {true, 24, {"Stop", "TrayClick"}},
        {false, 24, {"Up", "Repaint"}},
        {false, 25, {"Down", "Repaint"}},
        {false, 23, {"Stop"}},
        {false, -1, {"Stop"}},
    };
    for (const auto& c : cases) {
        Host host;
        host.held = c.held;
        TDelayTimer timer(host);
        timer.TrayClickPending = c.trayPending;
        timer.tmrDelayTimer();
        EXPECT_EQ(host.calls, c.calls) << c.trayPending << " " << c.held;
        // Checked after every case: were the flag still set after the click, the next tick would
        // click again.
        EXPECT_FALSE(timer.TrayClickPending);
    }
}

TEST(DelayTimer, HeldButtonRepeatsUntilLetGo)
{
    Host host;
    host.held = 24;
    TDelayTimer timer(host);
    // Three ticks give three Up and Repaint pairs; the fourth, after release, adds the single
    // Stop.
    for (int i = 0; i < 3; ++i) timer.tmrDelayTimer();
    host.held = -1;
    timer.tmrDelayTimer();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Up", "Repaint", "Up", "Repaint", "Up",
                                                    "Repaint", "Stop"}));
}

}  // namespace
