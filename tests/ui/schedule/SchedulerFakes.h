/*
 * Stands in for the real actions under the scheduler: each command is appended as text to one
 * list, so a test can compare a whole sequence or count one entry. The clock text is kept apart
 * from that list, which lets the comparisons ignore it. Questions are answered from fields the
 * test sets before it ticks.
 */
#pragma once
// The scheduler's actions as a list of what was asked, in order; the shut-down countdown answers
// as told and may run ticks while it is "open", as the modal dialog does.
#include <functional>
#include <string>
#include <vector>

#include "ui/schedule/SchedulerActions.h"

namespace sorvel::test {

class RecordingActions final : public ISchedulerActions {
public:
    std::vector<std::string> Calls;
    std::string Clock;
    bool ConfirmShutDown = true;
    bool PowerOffAccepted = true;
    std::function<void()> WhileCountdownOpen;
    bool Opening = false;

    void ShowClock(const std::string& text) override { Clock = text; }
    void StartPlay() override { Calls.push_back("StartPlay"); }
    void PlayStation(int id) override { Calls.push_back("PlayStation " + std::to_string(id)); }
    void SetVolume(int volume) override { Calls.push_back("SetVolume " + std::to_string(volume)); }
    void StopPlay() override { Calls.push_back("StopPlay"); }
    void StartRecording() override { Calls.push_back("StartRecording"); }
    void StopRecording() override { Calls.push_back("StopRecording"); }
    void SpeakTime() override { Calls.push_back("SpeakTime"); }
    void CheckForUpdates() override { Calls.push_back("CheckForUpdates"); }
    bool StreamOpening() const override { return Opening; }
    bool ShowShutDownCountdown() override
    {
        Calls.push_back("Countdown");
        // The entry is pushed before the hook runs, so whatever ticks inside the hook ask for
        // lands after "Countdown" in the list.
        if (WhileCountdownOpen) WhileCountdownOpen();
        return ConfirmShutDown;
    }
    void CloseDown() override { Calls.push_back("CloseDown"); }
    bool ShutdownWindows() override
    {
        Calls.push_back("ShutdownWindows");
        return PowerOffAccepted;
    }
    void Terminate() override { Calls.push_back("Terminate"); }
    void TrimWorkingSet() override { Calls.push_back("TrimWorkingSet"); }

    int Count(const std::string& call) const
    {
        int n = 0;
        // The comparison adds 0 or 1, and it is for the whole text: "PlayStation 7" does not count
        // "PlayStation 70".
        for (const auto& c : Calls) n += c == call;
        return n;
    }
};

}  // namespace sorvel::test
