/*
 * Turns the decisions of the one-second scheduler into calls on the running program.
 * MakeProgramScheduler builds one object that holds a clock, the actions and the scheduler logic;
 * its methods forward to that logic, which calls back through the actions to the windows, the
 * services, the update jobs and the power-off. The partners are read only during construction, for
 * the playlist window and the video controller.
 */
#include "app/PlayerSchedule.h"

#include <QAction>
#include <QCoreApplication>

#include "foundation/CommonU.h"
#include "network/ThreadsManagerU.h"
#include "ui/schedule/Scheduler.h"
#include "ui/dialogs/frmShutDownU.h"
#include "ui/video/VideoController.h"

namespace sorvel {

namespace {

// Owns nothing it acts on. The controller, playlist window and power-off may be null, and the
// methods check for that; services are looked up at each call, so one bound later is the one used.
class TProgramSchedulerActions final : public ISchedulerActions {
public:
    TProgramSchedulerActions(TfrmMain& main, TMainPartners& p, ISystemShutdown* shutdown)
        : main_(main), list_(p.PlayList.get()), video_(p.Video), shutdown_(shutdown)
    {
    }

    void ShowClock(const std::string& text) override
    {
        // Only while the windows are not hidden in the tray (the menu then offers Hide).
        const auto* hide = main_.findChild<QAction*>("nHide");
        // With no action of that name the text is shown.
        if (hide && !hide->isVisible()) return;
        main_.ShowClock(text);
    }
    void StartPlay() override
    {
        if (video_) video_->StartPlay();
    }
    void PlayStation(int id) override
    {
        if (video_) video_->PlayStation(id);
    }
    void SetVolume(int volume) override { main_.Logic().SetVolume(volume); }
    void StopPlay() override
    {
        if (video_) video_->StopPlay();
    }
    // The recorder names the file after what plays.
    void StartRecording() override { main_.Logic().Services().Recorder->StartTimedRecording(); }
    void StopRecording() override { main_.Logic().Services().Recorder->StopRecording(); }
    void SpeakTime() override { main_.Logic().Services().TalkingClock->SpeakTime(); }
    void CheckForUpdates() override
    {
        // The tree's edits are saved before a job can bring new data, and also when no jobs
        // manager exists.
        if (list_) list_->SaveTree();
        if (TThreadsManager* manager = ThreadsManager()) manager->StartJob(umAll, false);
    }
    bool StreamOpening() const override { return video_ && video_->Opening(); }
    bool ShowShutDownCountdown() override
    {
        // exec() runs an event loop of its own: timers go on firing while the countdown is up, and
        // the caller waits here for the answer.
        TfrmShutDown dialog(&main_);
        dialog.exec();
        return dialog.Confirmed;
    }
    // The main window's close runs the close-down and ends the event loop.
    void CloseDown() override { main_.close(); }
    bool ShutdownWindows() override { return shutdown_ && shutdown_->ShutdownWindows(); }
    void Terminate() override { QCoreApplication::quit(); }
    // Without the qualifier this would call itself without end.
    void TrimWorkingSet() override { sorvel::TrimWorkingSet(); }

private:
    TfrmMain& main_;
    TfrmPlayList* list_;
    TVideoController* video_;
    ISystemShutdown* shutdown_;
};

class TProgramScheduler final : public IScheduler {
public:
    TProgramScheduler(TfrmMain& main, TMainPartners& p, const TSystemServices& system)
        : actions_(main, p, system.shutdown),
          scheduler_(system.clock ? *system.clock : systemClock_, actions_,
                     main.Logic().Settings().Options)
    {
    }
    void Start(TDateTime lastUpdateCheck) override { scheduler_.Start(lastUpdateCheck); }
    void DataJobStarted(TDateTime now) override { scheduler_.DataJobStarted(now); }
    void Tick() override { scheduler_.Tick(); }
    void StartAutoPlay() override { scheduler_.StartAutoPlay(); }
    void TrimWorkingSetIn(int ticks) override { scheduler_.TrimWorkingSetIn(ticks); }

private:
    // Declared before the scheduler, which is handed the clock and the actions: they must be built
    // first and destroyed last.
    SystemWallClock systemClock_;
    TProgramSchedulerActions actions_;
    TScheduler scheduler_;
};

}  // namespace

std::unique_ptr<IScheduler> MakeProgramScheduler(TfrmMain& main, TMainPartners& partners,
                                                 const TSystemServices& system)
{
    return std::make_unique<TProgramScheduler>(main, partners, system);
}

}  // namespace sorvel
