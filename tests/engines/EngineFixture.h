#pragma once
// What the engine tests over real libmpv share: a loopback server, a widget holding the
// engine's control, the engine under test and the states it reported.
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/PlayerU.h"
#include "engines/WMPlayerU.h"
#include "platform/QtDispatcher.h"
#include "platform/media/MediaControlOptions.h"
#include "support/media/NullOutputs.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

namespace sorvel::test {

template <typename TEngine>
struct EngineFixture : testing::Test {
    LoopbackHttpServer server;
    QtDispatcher dispatcher;
    QWidget host;
    std::vector<int> states;
    std::unique_ptr<TEngine> player;

    // No sound card, no picture, no proxy; play lists fetched as the engines fetch them.
    static MediaControlOptions Options()
    {
        MediaControlOptions options = NullOutputOptions();
        options.fetchText = PlayListTextFetcher();
        return options;
    }
    void UsePlayer(MediaControlOptions options)
    {
        player = std::make_unique<TEngine>(&host, dispatcher, std::move(options));
        ASSERT_TRUE(player->IsReady());
        player->OnStateChange = [this](TPlayer*, int state) { states.push_back(state); };
    }
    void TearDown() override
    {
        if (player) player->OnStateChange = nullptr;
        player.reset();
    }

    static HttpRoute Route(std::string body, std::string type)
    {
        HttpRoute r;
        r.body = std::move(body);
        r.contentType = std::move(type);
        // as a file server would: the player then knows the media can seek, so has a length
        r.extraHeaders.emplace_back("Accept-Ranges", "bytes");
        return r;
    }

    static bool WaitFor(const std::function<bool()>& done, int ms = 8000)
    {
        return test::WaitFor(done, ms);
    }
    bool WaitForState(int state, size_t from = 0, int ms = 10000)
    {
        return WaitFor(
            [&] {
                return std::find(states.begin() + std::min(from, states.size()), states.end(),
                                 state) != states.end();
            },
            ms);
    }
    // Lets late reports arrive before checking that none came.
    void Settle(int ms = 500)
    {
        WaitFor([] { return false; }, ms);
    }
    int Count(int state) const
    {
        return static_cast<int>(std::count(states.begin(), states.end(), state));
    }
};

}  // namespace sorvel::test
