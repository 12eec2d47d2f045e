#include "engines/PlayerU.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace sorvel;

namespace {

// An engine that does nothing but report.
class NullEngine final : public TPlayer {
public:
    using TPlayer::TPlayer;
    void SetBalance(int v) override { Balance = v; }
    void SetVolume(int v) override { Volume = v; }
    void SetMute(bool v) override { Mute = v; }
    int GetPosition() override { return 0; }
    void SetPosition(int) override {}
    void Open(const std::string& url) override { URL = url; }
    int GetBitRate() override { return 0; }
    int GetBufferingProgress() override { return 0; }
    int GetVideoHeight() override { return 0; }
    int GetVideoWidth() override { return 0; }
    bool GetFullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool IsPlaying() override { return false; }
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    void Next() override {}
    void Previous() override {}
    bool IsReady() override { return true; }
    bool HasVideo() override { return false; }
};

struct PlayerTest : testing::Test {
    ManualDispatcher dispatcher;
    QWidget host;
    std::vector<int> seen;
    std::unique_ptr<NullEngine> MakeEngine()
    {
        auto engine = std::make_unique<NullEngine>(&host, dispatcher);
        engine->OnStateChange = [this](TPlayer*, int state) { seen.push_back(state); };
        return engine;
    }
};

}  // namespace

TEST_F(PlayerTest, AFreshEngineIsAHiddenFrameFillingItsHost)
{
    host.resize(300, 200);
    host.show();
    NullEngine engine(&host, dispatcher);
    EXPECT_EQ(engine.State, psNone);
    EXPECT_EQ(engine.Volume, 100);
    EXPECT_EQ(engine.Balance, 0);
    EXPECT_FALSE(engine.Mute);
    EXPECT_EQ(engine.Duration, 0);
    EXPECT_TRUE(engine.isHidden());
    EXPECT_EQ(engine.geometry(), host.rect());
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
        engine.reset();
    };
    engine->ChangeState(psStopped);
    engine->ChangeState(psError);  // queued for the engine that is freed by the first
    dispatcher.RunPending();
    EXPECT_EQ(seen, (std::vector<int>{psStopped}));
}
