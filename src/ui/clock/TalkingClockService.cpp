#include "ui/clock/TalkingClockService.h"

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"

namespace sorvel {

TTalkingClockService::TTalkingClockService(IDispatcher& dispatcher, TParts parts)
    : dispatcher_(dispatcher), parts_(std::move(parts))
{
}

TTalkingClockService::~TTalkingClockService()
{
    // The player's owner may be gone by now: its mute is restored only by Stop.
    Finish(false);
}

bool TTalkingClockService::CheckSoundFiles()
{
    std::error_code ec;
    if (std::filesystem::exists(GetSoundPath() + CurrentLanguage + "/0.wav", ec)) return true;
    if (parts_.startSoundPackJob) parts_.startSoundPackJob();
    return false;
}

void TTalkingClockService::TalkingClockCommand()
{
    if (CheckSoundFiles()) {
        SpeakTime();
        return;
    }
    const std::string text = UIStr[142];
    if (parts_.showInfo)
        parts_.showInfo(text);
    else
        ShowInfo(text);
}

void TTalkingClockService::SpeakTime()
{
    SpeakTime((parts_.clock ? *parts_.clock : systemClock_).Now());
}

void TTalkingClockService::SpeakTime(TDateTime time)
{
    if (thread_) return;  // a second request while the clock speaks is ignored
    if (parts_.muteTalkClock && *parts_.muteTalkClock && parts_.mute) {
        savedMute_ = parts_.mute->Mute();
        parts_.mute->SetMute(true);
        mutedByClock_ = true;
    }
    player_ = parts_.makePlayer();
    thread_ = std::make_unique<TTalkingClock>(*player_, time, GetSoundPath(), CurrentLanguage);
    const int announcement = ++announcement_;
    // Attached before the thread runs, so its end is never missed.
    thread_->OnTerminate = [this, announcement, token = life_.Token()](TBaseThread&) {
        dispatcher_.Post(token, [this, announcement] { TalkingClockTerminate(announcement); });
    };
    thread_->Resume();
}

void TTalkingClockService::TalkingClockTerminate(int announcement)
{
    // The end of an announcement Stop already finished.
    if (!thread_ || announcement != announcement_) return;
    Finish(true);
}

void TTalkingClockService::MuteCommand(bool mute)
{
    savedMute_ = mute;
}

void TTalkingClockService::Stop()
{
    Finish(true);
}

void TTalkingClockService::Finish(bool restoreMute)
{
    if (thread_) {
        thread_->Stop();
        thread_.reset();  // joined
    }
    player_.reset();
    // Only a mute the clock made is undone, whatever the option says now.
    if (mutedByClock_ && restoreMute && parts_.mute) parts_.mute->SetMute(savedMute_);
    mutedByClock_ = false;
}

}  // namespace sorvel
