#pragma once
// The update results as the main window runs them: the logic (TUpdateResults, TNoticeBoard) over
// the info bar with its notice pane and the bulletin window. The program hands in what lies
// outside the notices (IUpdateResultsUI: messages, tree, jobs, self-update, the bulletin window).
#include <functional>
#include <memory>
#include <random>

#include <QPointer>

#include "ui/notices/InfoBar.h"
#include "ui/notices/NoticeBoard.h"
#include "ui/notices/UpdateResults.h"
#include "ui/seams/UpdateResultsSeam.h"

namespace sorvel {

class TUpdateResultsService final : public IUpdateResultsService, private INoticeView {
public:
    struct Services {
        std::unique_ptr<IUpdateResultsUI> ui;
        TInfoBar* infoBar = nullptr;  // the main window's
        std::function<void(const std::string&)> openUrl;
        // The main window's working-set countdown.
        std::function<void(int ticks)> trimWorkingSetIn;
    };
    explicit TUpdateResultsService(Services services);
    ~TUpdateResultsService() override;

    // TThreadsManager::OnUpdate
    void ThreadsManagerUpdate(uint8_t mode, uint8_t status, const TUpdateFileRec& info);

    TUpdateResults& Results() { return results_; }
    TNoticeBoard& Notices() { return notices_; }

    // IUpdateResultsService
    void Tick() override { notices_.Tick(); }
    void MainWindowShown() override { notices_.MainWindowShown(); }
    int NoticeCountdown() const override { return notices_.NoticeCountdown; }
    void SetNoticeCountdown(int seconds) override { notices_.NoticeCountdown = seconds; }
    void nUpdateDataClick() override { results_.nUpdateDataClick(); }
    void nUpdateBinClick() override { results_.nUpdateBinClick(); }
    bool DataJobRunning() const override { return results_.DataJobRunning; }
    bool ProgramJobRunning() const override { return results_.ProgramJobRunning; }
    void CloseDown() override { results_.CloseDown(); }
    void NewProgramRuns(int pid) override { s_.ui->NewProgramRuns(pid); }

private:
    // INoticeView
    void NavigatePane(const std::string& url) override;
    bool PaneExists() const override { return infoBar_ && infoBar_->PaneExists(); }
    void ParkPane() override;
    void MovePaneIntoPlace() override;
    bool ShowPicture(const std::string& file) override;
    bool HasPicture() const override { return infoBar_ && infoBar_->HasPicture(); }
    void OpenURL(const std::string& url) override;
    void TrimWorkingSetIn(int ticks) override;
    int Random(int n) override;

    Services s_;
    QPointer<TInfoBar> infoBar_;
    TNoticeBoard notices_;
    TUpdateResults results_;
    std::mt19937 random_;
};

}  // namespace sorvel
