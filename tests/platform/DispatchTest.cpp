/*
 * Drives a ManualDispatcher by hand: the test thread acts as the main thread and RunPending runs
 * the queued calls. Post ties a call to a Lifetime token, while InvokeBlocking makes a worker wait
 * until its call has run, thrown or been dropped by shutdown or destruction. Tests with a worker
 * wait for its call to be queued before they act on the queue.
 */
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

using namespace sorvel;
using namespace std::chrono_literals;

namespace {

// Waits (with a deadline) until a worker has queued its call.
bool WaitForPending(const ManualDispatcher& d, size_t count = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (d.PendingCount() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(ManualDispatcher, PostToAGoneReceiverIsDropped)
{
    ManualDispatcher d;
    // The steps 1, 10 and 100 make the sum show which calls ran.
    int ran = 0;
    auto alive = std::make_unique<Lifetime>();
    auto gone = std::make_unique<Lifetime>();
    d.Post(alive->Token(), [&] { ran += 1; });
    d.Post(gone->Token(), [&] { ran += 10; });
    d.Post({}, [&] { ran += 100; });
    // The receiver goes after its call was posted, so its token must be checked when the call is
    // about to run.
    gone.reset();
    EXPECT_EQ(d.RunPending(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(d.PendingCount(), 0u);
}

TEST(ManualDispatcher, RunPendingAlsoRunsWhatCallsPost)
{
    ManualDispatcher d;
    Lifetime life;
    std::vector<int> order;
    d.Post(life.Token(), [&] {
        order.push_back(1);
        // Posted while call 1 runs, this goes behind call 2, which is already queued, giving 1, 2,
        // 3 in one RunPending.
        d.Post(life.Token(), [&] { order.push_back(3); });
    });
    d.Post(life.Token(), [&] { order.push_back(2); });
    EXPECT_EQ(d.RunPending(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualDispatcher, BlockingCallFromAWorkerRunsOnTheMainThread)
{
    ManualDispatcher d;
    EXPECT_TRUE(d.IsMainThread());
    std::thread::id ranOn;
    bool workerIsMain = true;
    // launch::async forces a real second thread. A deferred task would run inside get() on the
    // test thread, where InvokeBlocking runs the call at once.
    auto result = std::async(std::launch::async, [&] {
        workerIsMain = d.IsMainThread();
        return d.InvokeBlocking([&] { ranOn = std::this_thread::get_id(); });
    });
    // Without this wait RunPending could find an empty queue and return, leaving the worker
    // blocked.
    ASSERT_TRUE(WaitForPending(d));
    EXPECT_EQ(result.wait_for(0s), std::future_status::timeout);  // still waiting for us
    d.RunPending();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    // ranOn and workerIsMain are plain variables, read only once the future is ready, which orders
    // the worker's writes before these reads.
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // On the main thread the call runs at once.
    bool direct = false;
    EXPECT_TRUE(d.InvokeBlocking([&] { direct = true; }));
    EXPECT_TRUE(direct);
}

TEST(ManualDispatcher, WhatABlockingCallThrowsReachesTheWorker)
{
    ManualDispatcher d;
    auto result = std::async(std::launch::async, [&] {
        return d.InvokeBlocking([] { throw std::runtime_error("boom"); });
    });
    ASSERT_TRUE(WaitForPending(d));
    // The lambda throws here on the test thread, but the exception comes out of InvokeBlocking on
    // the worker, and the future then carries it to get().
    d.RunPending();
    EXPECT_THROW(result.get(), std::runtime_error);
}

TEST(ManualDispatcher, ShutdownReleasesAWaitingWorkerAndTheCallNeverRuns)
{
    ManualDispatcher d;
    std::atomic<bool> ran{false};
    auto result =
        std::async(std::launch::async, [&] { return d.InvokeBlocking([&] { ran = true; }); });
    ASSERT_TRUE(WaitForPending(d));
    d.BeginShutdown();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    // Runs the queue after shutdown to show the abandoned call was dropped, not just left
    // unserved.
    d.RunPending();
    EXPECT_FALSE(ran);

    // After shutdown nobody waits and nothing runs, on any thread.
    EXPECT_TRUE(d.ShuttingDown());
    EXPECT_FALSE(d.InvokeBlocking([&] { ran = true; }));
    EXPECT_FALSE(std::async(std::launch::async, [&] {
                     return d.InvokeBlocking([&] { ran = true; });
                 }).get());
    EXPECT_FALSE(ran);
}

TEST(ManualDispatcher, ADispatcherThatGoesReleasesAWaitingWorker)
{
    auto d = std::make_unique<ManualDispatcher>();
    std::atomic<bool> ran{false};
    // The worker uses the object through this reference, because d.reset() changes the unique_ptr
    // itself on the test thread.
    ManualDispatcher& ref = *d;
    auto result =
        std::async(std::launch::async, [&] { return ref.InvokeBlocking([&] { ran = true; }); });
    ASSERT_TRUE(WaitForPending(*d));
    d.reset();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(ran);
}
