#pragma once
// The update jobs' results on the main window: the notices of the info bar with their countdowns,
// the bulletin window, and the two manual update commands. Bound in src/app/PlayerUpdates.cpp
// (BindUpdateResults); the main logic hands it its one-second tick, the Show command and the
// close.
namespace sorvel {

class IUpdateResultsService {
public:
    virtual ~IUpdateResultsService() = default;
    // The one-second tick: the notice and notice-pane countdowns.
    virtual void Tick() = 0;
    // The Show command: the next notice follows 5 seconds later.
    virtual void MainWindowShown() = 0;
    // The manual update commands of the main menu, and whether the job each started still runs.
    virtual void nUpdateDataClick() = 0;
    virtual void nUpdateBinClick() = 0;
    virtual bool DataJobRunning() const = 0;
    virtual bool ProgramJobRunning() const = 0;
    // The program closes: the bulletin closes, later reports are dropped.
    virtual void CloseDown() = 0;
    // Seconds until the next notice shows (0 none pending); playback holds it while a station
    // connects.
    virtual int NoticeCountdown() const { return 0; }
    virtual void SetNoticeCountdown(int /*seconds*/) {}
    // The new program of a self-update says that it runs (pid: its process).
    virtual void NewProgramRuns(int /*pid*/) {}
};

class NullUpdateResultsService : public IUpdateResultsService {
public:
    void Tick() override {}
    void MainWindowShown() override {}
    void nUpdateDataClick() override {}
    void nUpdateBinClick() override {}
    bool DataJobRunning() const override { return false; }
    bool ProgramJobRunning() const override { return false; }
    void CloseDown() override {}
};

}  // namespace sorvel
