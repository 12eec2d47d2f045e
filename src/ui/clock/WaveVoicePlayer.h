#pragma once
// The talking clock's voice through a wave-out component of the sound server. The component
// lives on the main thread: the clock's thread hands the announcement's files over and waits
// until the last has been heard to its end; the component plays them as one sound, each file's
// sound right after the one before. A sound server that cannot play is logged once and the
// announcement goes silent.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/audio/AudioDevices.h"
#include "ui/clock/TalkingClockU.h"

namespace sorvel {

class TWaveOut;

class TWaveVoicePlayer final : public IVoicePlayer {
public:
    // Made and freed on the main thread; devices outlive it.
    TWaveVoicePlayer(IDispatcher& dispatcher, IAudioDevices& devices);
    ~TWaveVoicePlayer() override;

    void PlayInOrder(const std::vector<std::string>& fileNames) override;
    void Abort() override;

private:
    void StartOnMainThread(const std::vector<std::string>& fileNames);
    void Done();

    IDispatcher& dispatcher_;
    IAudioDevices& devices_;
    std::unique_ptr<TWaveOut> out_;  // main thread only
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    bool aborted_ = false;
    bool errorLogged_ = false;
    Lifetime life_;
};

}  // namespace sorvel
