/*
 * Lets the clock's thread play sound through a component that only the main thread touches.
 * PlayInOrder posts the start and sleeps on a condition variable until Done or Abort sets a flag
 * under the mutex.
 */
#include "ui/clock/WaveVoicePlayer.h"

#include "foundation/LogU.h"
#include "recording/WaveUnit.h"

namespace sorvel {

TWaveVoicePlayer::TWaveVoicePlayer(IDispatcher& dispatcher, IAudioDevices& devices)
    : dispatcher_(dispatcher), devices_(devices)
{
}

TWaveVoicePlayer::~TWaveVoicePlayer()
{
    if (out_) {
        // Cleared first, so that stopping cannot call back into a player being destroyed.
        out_->OnDone = nullptr;
        out_->Stop();
    }
}

// Must not run on the main thread: it would block the thread that has to run the posted start.
void TWaveVoicePlayer::PlayInOrder(const std::vector<std::string>& fileNames)
{
    {
        std::lock_guard lock(mutex_);
        if (aborted_) return;
        // Reset before posting; afterwards it could erase a Done that had already come, and the
        // wait would not end.
        done_ = false;
    }
    dispatcher_.Post(life_.Token(), [this, fileNames] { StartOnMainThread(fileNames); });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return done_ || aborted_; });
}

void TWaveVoicePlayer::Abort()
{
    {
        std::lock_guard lock(mutex_);
        // Stays set, so later PlayInOrder calls return at once.
        aborted_ = true;
    }
    cv_.notify_all();
    if (dispatcher_.IsMainThread()) {
        if (out_) out_->Stop();
    } else {
        dispatcher_.Post(life_.Token(), [this] {
            if (out_) out_->Stop();
        });
    }
}

void TWaveVoicePlayer::StartOnMainThread(const std::vector<std::string>& fileNames)
{
    {
        std::lock_guard lock(mutex_);
        // Abort may have come between the post and this run.
        if (aborted_) return;
    }
    try {
        if (!out_) {
            out_ = std::make_unique<TWaveOut>(devices_.CreateWaveOut());
            out_->OnDone = [this] { Done(); };
        }
        out_->PlayInOrder(fileNames);
        // Files that did not start (gone, or empty) have nothing to wait for.
        if (!out_->Playing()) Done();
    } catch (const std::exception& e) {
        if (!errorLogged_) LogE("TalkingClock", e);
        errorLogged_ = true;
        // A failed start also has to wake the waiting thread.
        Done();
    }
}

void TWaveVoicePlayer::Done()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    cv_.notify_all();
}

}  // namespace sorvel
