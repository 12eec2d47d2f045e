#pragma once
// The notices of the main window's info bar and the countdowns the one-second tick runs for them:
// a notice report replaces the list, the notices then show in a random order that starts over
// once each was shown; a page notice loads in a parked pane that moves into the info bar three
// seconds after the page has loaded, a picture notice shows its cached picture at once. No
// display: the main window draws through INoticeView.
#include <string>
#include <vector>

namespace sorvel {

class INoticeView {
public:
    virtual ~INoticeView() = default;
    // The notice pane: made on first use, then navigated (no time-out); its page reports back
    // through TNoticeBoard::NoticeDocumentComplete or NoticeNavigateError.
    virtual void NavigatePane(const std::string& url) = 0;
    virtual bool PaneExists() const = 0;
    // Below the window, out of sight, while its page loads or after it failed.
    virtual void ParkPane() = 0;
    virtual void MovePaneIntoPlace() = 0;
    // The info bar's picture: loaded from file (parking the pane) and shown; false when the file
    // could not be loaded.
    virtual bool ShowPicture(const std::string& file) = 0;
    virtual bool HasPicture() const = 0;
    virtual void OpenURL(const std::string& url) = 0;
    // The main window's working-set countdown: the working set is trimmed after ticks seconds.
    virtual void TrimWorkingSetIn(int ticks) = 0;
    // 0 <= result < n
    virtual int Random(int n) = 0;
};

class TNoticeBoard {
public:
    explicit TNoticeBoard(INoticeView& view) : view_(view) {}

    // A notice report: items each ended by a TAB; count is clamped to the items there are.
    void SetNotices(const std::string& list, int count);
    void ResetNoticeOrder();
    void ShowNotice();
    void NoticeDocumentComplete();
    void NoticeNavigateError();
    void pbInfoBarClick();
    // The main window's Show command: the next notice follows 5 seconds later.
    void MainWindowShown() { NoticeCountdown = 5; }
    // The main window's one-second tick: the notice and pane countdowns.
    void Tick();
    // Sets the main window's working-set countdown (bulletin closed, data-update result).
    void TrimWorkingSetIn(int ticks) { view_.TrimWorkingSetIn(ticks); }

    // Seconds; 0 idle. PaneShowCountdown -1: the last notice page failed.
    int NoticeCountdown = 0;
    int PaneShowCountdown = 0;

    const std::string& NoticeList() const { return noticeList_; }
    int NoticeCount() const { return noticeCount_; }
    int CurrentNotice() const { return currentNotice_; }
    const std::vector<int>& NoticeOrder() const { return noticeOrder_; }
    int NoticeRemaining() const { return noticeRemaining_; }

private:
    std::string CurrentItem() const;

    INoticeView& view_;
    std::string noticeList_;
    int noticeCount_ = 0;
    std::vector<int> noticeOrder_;  // 1..count, 0 marks a notice shown in this round
    int noticeRemaining_ = 0;
    int currentNotice_ = 0;
    bool pictureOfList_ = false;  // a picture of the current list was shown
};

}  // namespace sorvel
