// Completions travel to the main thread in order and only to the session that queued them.
#include <gtest/gtest.h>

#include "platform/audio/WaveDevice.h"

namespace sorvel {
namespace {

TEST(WaveCompletions, DeliversInOrderAndDropsWhatAnEndedSessionHadInFlight)
{
    ManualDispatcher dispatcher;
    WaveHeader a, b, c;
    std::vector<std::pair<int, WaveHeader*>> seen;
    {
        WaveCompletions completions(dispatcher);
        const uint64_t first = completions.Begin([&](WaveHeader* h) { seen.push_back({1, h}); });
        completions.Post(first, &a);
        completions.Post(first, &b);
        dispatcher.RunPending();
        EXPECT_EQ(seen, (std::vector<std::pair<int, WaveHeader*>>{{1, &a}, {1, &b}}));
        EXPECT_TRUE(a.dwFlags & WHDR_DONE);

        // Posted by the first session, delivered while the second is open: dropped.
        completions.Post(first, &c);
        completions.End();
        const uint64_t second = completions.Begin([&](WaveHeader* h) { seen.push_back({2, h}); });
        EXPECT_NE(first, second);
        completions.Post(second, &a);
        dispatcher.RunPending();
        EXPECT_EQ(seen.back(), (std::pair<int, WaveHeader*>{2, &a}));
        EXPECT_EQ(seen.size(), 3u);

        completions.Post(second, &b);  // still queued when the device goes
    }
    EXPECT_EQ(dispatcher.RunPending(), 0);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(WaveCompletions, AHandlerMayEndItsOwnSession)
{
    ManualDispatcher dispatcher;
    WaveCompletions completions(dispatcher);
    WaveHeader a, b;
    int calls = 0;
    const uint64_t s = completions.Begin([&](WaveHeader*) {
        ++calls;
        completions.End();
    });
    completions.Post(s, &a);
    completions.Post(s, &b);
    dispatcher.RunPending();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sorvel
