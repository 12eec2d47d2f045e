/*
 * Checks what an engine owes its owner, using the null player: its starting values, its place in
 * the host and the way its state reports travel. ChangeState only queues a report on the manual
 * dispatcher; RunPending then stores the state and calls OnStateChange. The tests change or free
 * the engine between those two steps, or inside the handler, to see what becomes of reports still
 * queued.
 */
#include "engines/NullPlayerU.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sorvel;

namespace {

struct PlayerTest : testing::Test {
    ManualDispatcher dispatcher;
    QWidget host;
    std::vector<int> seen;
    std::unique_ptr<TNullPlayer> MakeEngine()
    {
        auto engine = std::make_unique<TNullPlayer>(&host, dispatcher, true);
        engine->OnStateChange = [this](TPlayer*, int state) { seen.push_back(state); };
        return engine;
    }
};

}  // namespace

TEST_F(PlayerTest, AFreshEngineIsAHiddenFrameFillingItsHost)
{
    host.resize(300, 200);
    host.show();
    TNullPlayer engine(&host, dispatcher, true);
    EXPECT_EQ(engine.State, psNone);
    EXPECT_EQ(engine.Volume, 100);
    EXPECT_EQ(engine.Balance, 0);
    EXPECT_FALSE(engine.Mute);
    EXPECT_EQ(engine.Duration, 0);
    EXPECT_TRUE(engine.isHidden());
    EXPECT_EQ(engine.geometry(), host.rect());
    // No event loop runs before the next check, so the engine has to follow within the resize
    // itself.
    host.resize(640, 360);
    EXPECT_EQ(engine.geometry(), host.rect());
}

TEST_F(PlayerTest, ReportsArriveLaterInOrderAndAreStored)
{
    auto engine = MakeEngine();
    engine->ChangeState(psConnecting);
    engine->ChangeState(psPlaying);
    EXPECT_TRUE(seen.empty()) << "a report never reaches the owner inside the engine call";
    dispatcher.RunPending();
    EXPECT_EQ(seen, (std::vector<int>{psConnecting, psPlaying}));
    EXPECT_EQ(engine->State, psPlaying);
}

TEST_F(PlayerTest, AReportWithoutHandlerIsDropped)
{
    auto engine = MakeEngine();
    engine->ChangeState(psPlaying);
    dispatcher.RunPending();
    engine->OnStateChange = nullptr;
    engine->ChangeState(psStopped);
    dispatcher.RunPending();
    // Without a handler the report is not stored either, so the state stays at the last one
    // delivered.
    EXPECT_EQ(engine->State, psPlaying);
}

TEST_F(PlayerTest, AFreedEngineReceivesNoReport)
{
    auto engine = MakeEngine();
    engine->ChangeState(psError);
    engine.reset();
    dispatcher.RunPending();
    EXPECT_TRUE(seen.empty());
}

TEST_F(PlayerTest, TheOwnerMayFreeTheEngineFromItsHandler)
{
    auto engine = MakeEngine();
    engine->OnStateChange = [&](TPlayer*, int state) {
        seen.push_back(state);
        // Comes after the push because it destroys the engine while its own handler is still
        // running.
        engine.reset();
    };
    engine->ChangeState(psStopped);
    engine->ChangeState(psError);  // queued for the engine that is freed by the first
    dispatcher.RunPending();
    EXPECT_EQ(seen, (std::vector<int>{psStopped}));
}
