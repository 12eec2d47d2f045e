#pragma once
// The talking clock: speaks the time from the voice files. The commands and the scheduler start
// it; the Mute command tells it the user's choice, which it restores when it has spoken. Bound in
// src/app/PlayerWindows.cpp (BindServices).
#include "platform/DateTime.h"

namespace sorvel {

class ITalkingClock {
public:
    virtual ~ITalkingClock() = default;
    // Speaks the current time now, unless an announcement is under way (the scheduler's call).
    virtual void SpeakTime() = 0;
    // Speaks the given time now (the scheduler's, with the time of its tick); the same rule.
    virtual void SpeakTime(TDateTime time) = 0;
    // The menu's, the hotkey's and the clock display's: the voice files are checked first.
    virtual void TalkingClockCommand() = 0;
    // The user muted or unmuted the player.
    virtual void MuteCommand(bool mute) = 0;
    // Close-down: silent at once; the player's mute as the user left it.
    virtual void Stop() = 0;
};

class NullTalkingClock : public ITalkingClock {
public:
    void SpeakTime() override {}
    void SpeakTime(TDateTime) override {}
    void TalkingClockCommand() override {}
    void MuteCommand(bool) override {}
    void Stop() override {}
};

}  // namespace sorvel
