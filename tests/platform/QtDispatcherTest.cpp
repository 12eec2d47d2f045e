/*
 * The tests check how work passes from worker threads to the main thread, which runs the Qt event
 * loop: posted calls, blocking calls, and what becomes of both when a receiver, the dispatcher or
 * the program goes away. The test body is itself the main thread, so nothing queued runs until it
 * processes events.
 */
#include "platform/QtDispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <future>

#include "support/qt/QtWait.h"

using namespace sorvel;
using namespace std::chrono_literals;
using sorvel::test::WaitFor;

TEST(QtDispatcher, PostsRunOnTheMainThreadWhileTheReceiverLives)
{
    QtDispatcher d;
    auto alive = std::make_unique<Lifetime>();
    auto gone = std::make_unique<Lifetime>();
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_FALSE(d.IsMainThread());
        d.Post(gone->Token(), [&] { ran += 10; });
        d.Post(alive->Token(), [&] {
            ranOn = std::this_thread::get_id();
            ran += 1;
        });
    });
    // The order matters: both calls must be queued before the receiver of the first one is
    // destroyed, and neither can run until events are processed below.
    worker.join();
    gone.reset();
    ASSERT_TRUE(WaitFor([&] { return ran != 0; }));
    QCoreApplication::processEvents();
    // The steps 10 and 1 show in the sum which call ran. Exactly 1 means that only the call with a
    // living receiver did.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(d.IsMainThread());
}

TEST(QtDispatcher, CallsQueuedWhenTheDispatcherGoesAreDropped)
{
    Lifetime life;
    bool ran = false;
    {
        QtDispatcher d;
        d.Post(life.Token(), [&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QtDispatcher, BlockingCallFromAWorker)
{
    QtDispatcher d;
    std::thread::id ranOn;
    auto result = std::async(std::launch::async, [&] {
        return d.InvokeBlocking([&] { ranOn = std::this_thread::get_id(); });
    });
    // The main thread has to keep processing events here. Calling get() straight away would
    // deadlock, with the worker waiting for this thread and this thread for the worker.
    ASSERT_TRUE(WaitFor([&] { return result.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(result.get());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtDispatcher, ShutdownReleasesAWaitingWorker)
{
    QtDispatcher d;
    std::atomic<bool> ran{false};
    std::atomic<bool> calling{false};
    auto result = std::async(std::launch::async, [&] {
        calling = true;
        return d.InvokeBlocking([&] { ran = true; });
    });
    // The main thread does not run its queue here, so the worker can only be released by
    // shutdown (or, had shutdown come first, be refused at once: the same outcome).
    while (!calling) std::this_thread::yield();
    d.BeginShutdown();
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    // After shutdown has begun, a new blocking call returns false without running its function.
    EXPECT_FALSE(d.InvokeBlocking([&] { ran = true; }));
    EXPECT_FALSE(ran);
}
