#pragma once
// What the main window does with the update jobs' reports (TThreadsManager::OnUpdate): the station
// tree reloads after new data, the user is told what a job did (a tray balloon while the tray icon
// shows, else a message box), a staged program is offered, installed or announced on the upgrade
// label, the bulletin window opens, and the notices of the info bar are replaced. It also runs the
// two manual update commands of the main menu. No display: it acts through IUpdateResultsUI.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/notices/NoticeBoard.h"

namespace sorvel {

struct TUpdateFileRec;

class IUpdateResultsUI {
public:
    virtual ~IUpdateResultsUI() = default;
    virtual bool TrayIconVisible() const = 0;
    virtual bool AutoUpdate() const = 0;
    virtual void ShowBalloon(const std::string& text) = 0;
    virtual void ShowInfo(const std::string& text) = 0;
    // The playlist window's station tree.
    virtual void ReloadTree() = 0;
    virtual int TreeNodeCount() const = 0;
    virtual void SaveTree() = 0;
    // The busy mark of the tree's update-data node.
    virtual void ClearUpdateMark() = 0;
    // The update jobs, and the scheduler's count towards the next periodic check.
    virtual void StartJob(uint8_t mode, bool force) = 0;
    virtual void DataJobStarted() = 0;
    // The self-update hand-over.
    virtual bool IsNewProgramReady() = 0;
    virtual std::string RunningProgramVersion() = 0;
    virtual std::string StagedProgramVersion() = 0;
    // Tells (mandatory) or asks, then hands over to the staged program.
    virtual void InstallProgramUpdate(bool mandatory) = 0;
    // The new program says that it runs: this one closes down and ends.
    virtual void NewProgramRuns(int /*pid*/) {}
    // The (hidden) version label.
    virtual void SetVersionCaption(const std::string& caption) = 0;
    virtual void OpenURL(const std::string& url) = 0;
    // The bulletin window: made when there is none, then navigated; closed with the program.
    virtual void ShowBulletin(int mode, const std::string& url, const std::string& params) = 0;
    virtual void CloseBulletin() = 0;
    // Called by the UI when the bulletin window has gone (set by TUpdateResults).
    std::function<void()> OnBulletinDestroyed;
};

class TUpdateResults {
public:
    TUpdateResults(IUpdateResultsUI& ui, TNoticeBoard& notices);

    // A job's report, on the main thread.
    void ThreadsManagerUpdate(uint8_t mode, uint8_t status, const TUpdateFileRec& info);
    void nUpdateDataClick();
    void nUpdateBinClick();
    void ShowUpgradeLabel();
    void lblVersionClick();
    // The program closes: the bulletin goes, and reports that still arrive are dropped.
    void CloseDown();

    // A job started from the menu has not reported yet (its menu item is disabled meanwhile).
    bool DataJobRunning = false;
    bool ProgramJobRunning = false;
    // Set by the manual commands for the rest of the run: later checks report failures and
    // "latest" results too.
    bool DataReporting = false;
    bool ProgramReporting = false;

private:
    // A balloon while the tray icon shows, else a message box.
    void Tell(const std::string& text);
    void DataReport(uint8_t status, const TUpdateFileRec& info);
    void ProgramReport(uint8_t status, const TUpdateFileRec& info);

    IUpdateResultsUI& ui_;
    TNoticeBoard& notices_;
    bool closed_ = false;
};

}  // namespace sorvel
