#pragma once
// The talking clock's voice without sound: each file "plays" at once, or, while held, until the
// test lets it go (the next one after it); what was played is kept by file name, in order.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ui/clock/TalkingClockU.h"

namespace sorvel::test {

class FakeVoicePlayer final : public IVoicePlayer {
public:
    explicit FakeVoicePlayer(bool hold = false) : hold_(hold) {}

    void PlayInOrder(const std::vector<std::string>& fileNames) override
    {
        std::unique_lock lock(mutex_);
        for (const std::string& fileName : fileNames) {
            if (aborted_) return;
            played_.push_back(fileName);
            cv_.notify_all();
            cv_.wait(lock, [this] { return !hold_ || aborted_; });
        }
    }
    void Abort() override
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        cv_.notify_all();
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        hold_ = false;
        cv_.notify_all();
    }
    // The names played ("now.wav"), or the full paths.
    std::vector<std::string> Names() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& p : played_) names.push_back(std::filesystem::path(p).filename());
        return names;
    }
    std::vector<std::string> Paths() const
    {
        std::lock_guard lock(mutex_);
        return played_;
    }
    bool Aborted() const
    {
        std::lock_guard lock(mutex_);
        return aborted_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> played_;
    bool hold_;
    bool aborted_ = false;
};

}  // namespace sorvel::test
