/*
 * Exercises the life of a worker thread: made suspended, started by Resume, asked to end by Stop,
 * and joined by WaitFor. LoopThread supplies a body that runs until terminated and two promises
 * through which the tests follow its start and end without guessing at timing. Further tests cover
 * the pause and wake flags, a job that deletes itself, and an exception thrown by the body.
 */
#include "foundation/BaseThreadUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

using namespace sorvel;
using namespace std::chrono_literals;

namespace {

// Runs until asked to terminate; reports when its body starts and when the thread is done.
class LoopThread : public TBaseThread {
public:
    explicit LoopThread(bool alwaysSignal = false)
    {
        FAlwaysSignal = alwaysSignal;
        OnTerminate = [this](TBaseThread&) { done.set_value(); };
    }
    // The thread has to be over before this class's members go, because the body and the
    // termination event use them. A base destructor would run too late for that.
    ~LoopThread() override
    {
        Stop();
        WaitFor();
    }
    std::promise<void> started;
    std::promise<void> done;
    std::atomic<int> runs{0};

protected:
    void Execute() override
    {
        // Counted before the promise is set, so a test that has seen started can rely on the
        // count.
        ++runs;
        started.set_value();
        while (!Terminated()) std::this_thread::sleep_for(1ms);
    }
};

bool Within(std::promise<void>& p, std::chrono::seconds limit = 5s)
{
    // A promise gives out its future only once, so a second call for the same promise would throw.
    return p.get_future().wait_for(limit) == std::future_status::ready;
}

TEST(TBaseThread, IsMadeSuspendedAndStartsOnceOnResume)
{
    LoopThread t;
    auto started = t.started.get_future();
    // Not being ready after 50 ms shows that construction alone does not run the body.
    EXPECT_EQ(started.wait_for(50ms), std::future_status::timeout);
    t.Resume();
    t.Resume();
    ASSERT_EQ(started.wait_for(5s), std::future_status::ready);
    t.Stop();
    ASSERT_TRUE(Within(t.done));
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.runs, 1);
}

TEST(TBaseThread, StopEndsARunningThreadAndSignalsIt)
{
    LoopThread t;
    t.Resume();
    ASSERT_TRUE(Within(t.started));
    t.Stop();
    EXPECT_TRUE(Within(t.done));
    EXPECT_TRUE(t.Terminated());
    EXPECT_TRUE(t.Signaled());
}

TEST(TBaseThread, StopBeforeStartEndsWithoutRunningTheBody)
{
    LoopThread t;
    t.Stop();
    EXPECT_TRUE(Within(t.done));
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.runs, 0);
}

TEST(TBaseThread, PauseAndWakeFlags)
{
    LoopThread plain;
    plain.Pause();
    EXPECT_TRUE(plain.PauseRequested());
    plain.Wake(false);
    EXPECT_FALSE(plain.PauseRequested());
    EXPECT_FALSE(plain.Signaled()) << "an unforced wake signals only an always-signalled thread";
    plain.Terminate();
    plain.Pause();
    EXPECT_FALSE(plain.PauseRequested()) << "no pause once terminating";

    LoopThread always(true);
    always.Wake(false);
    EXPECT_TRUE(always.Signaled());
}

TEST(TBaseThread, JobMayFreeItselfFromItsTerminationEvent)
{
    struct Quick : TBaseThread {
        void Execute() override {}
    };
    // An empty body ends at once, often before Resume has returned: many jobs, so that one ends
    // that soon.
    for (int i = 0; i < 200; ++i) {
        auto* job = new Quick;
        // The event's own state is used after the object (and its event member) is gone.
        auto promise = std::make_shared<std::promise<void>>();
        // Taken before the promise is moved into the event below, after which this variable is
        // null.
        auto freed = promise->get_future();
        job->OnTerminate = [promise = std::move(promise)](TBaseThread& self) {
            delete &self;
            promise->set_value();
        };
        job->Resume();
        ASSERT_EQ(freed.wait_for(5s), std::future_status::ready) << "job " << i;
    }
}

TEST(TBaseThread, ExceptionFromTheBodyIsKeptNotFatal)
{
    struct Throwing : TBaseThread {
        void Execute() override { throw std::runtime_error("boom"); }
    } t;
    t.Resume();
    // The exception is stored by the worker thread, so it is read only after the join.
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
}

}  // namespace
