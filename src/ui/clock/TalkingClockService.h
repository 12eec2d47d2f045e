#pragma once
// The main window's talking clock: at most one announcement at a time, on a thread of its own.
// With MuteTalkClock on, the player is muted while the clock speaks and given back the mute it
// had - or the one the user chose meanwhile - when the clock has finished. Runs on the main
// thread; the thread's end is handled there too.
#include <functional>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "ui/clock/TalkingClockU.h"
#include "ui/seams/TalkingClockSeam.h"

namespace sorvel {

// The player's mute as the clock sees it.
class IPlayerMute {
public:
    virtual ~IPlayerMute() = default;
    virtual bool Mute() const = 0;
    virtual void SetMute(bool mute) = 0;
};

class TTalkingClockService final : public ITalkingClock {
public:
    using PlayerMaker = std::function<std::unique_ptr<IVoicePlayer>()>;
    struct TParts {
        PlayerMaker makePlayer;  // one voice player an announcement, made on the main thread
        std::unique_ptr<IPlayerMute> mute;
        const IWallClock* clock = nullptr;    // none: the system's
        const bool* muteTalkClock = nullptr;  // the MuteTalkClock option; none: off
        // The sound pack is fetched when the voice files are missing (none: nothing is).
        std::function<void()> startSoundPackJob;
        // The "try again later" box (none: ShowInfo without an owner).
        std::function<void(const std::string&)> showInfo;
    };
    TTalkingClockService(IDispatcher& dispatcher, TParts parts);
    ~TTalkingClockService() override;

    void SpeakTime() override;
    // Speaks the given time now; SpeakTime() reads the clock once for it.
    void SpeakTime(TDateTime time) override;
    void TalkingClockCommand() override;
    void MuteCommand(bool mute) override;
    void Stop() override;

    // Sound/<language>/0.wav is there; otherwise the sound pack is asked for.
    bool CheckSoundFiles();
    bool Speaking() const { return thread_ != nullptr; }

private:
    void TalkingClockTerminate(int announcement);
    void Finish(bool restoreMute);

    IDispatcher& dispatcher_;
    TParts parts_;
    SystemWallClock systemClock_;
    std::unique_ptr<IVoicePlayer> player_;
    std::unique_ptr<TTalkingClock> thread_;  // RunningTalkingClock
    int announcement_ = 0;
    bool mutedByClock_ = false;
    bool savedMute_ = false;  // SavedMute
    Lifetime life_;           // last: posted ends are dropped once the service is gone
};

}  // namespace sorvel
