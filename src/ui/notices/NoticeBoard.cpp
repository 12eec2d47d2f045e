#include "ui/notices/NoticeBoard.h"

#include <algorithm>
#include <filesystem>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"

namespace sorvel {

namespace {

int CountItems(const std::string& list)
{
    return int(std::count(list.begin(), list.end(), '\t'));
}

}  // namespace

void TNoticeBoard::SetNotices(const std::string& list, int count)
{
    noticeList_ = list;
    // A count beyond the items would pick notices that are not there.
    noticeCount_ = std::clamp(count, 0, CountItems(list));
    // The list is new: its first notice shows even when the old list had one notice on show.
    currentNotice_ = 0;
    pictureOfList_ = false;
    noticeOrder_.clear();
    noticeRemaining_ = 0;
    if (noticeCount_ > 1) ResetNoticeOrder();
    NoticeCountdown = 1;
}

void TNoticeBoard::ResetNoticeOrder()
{
    noticeRemaining_ = noticeCount_;
    noticeOrder_.resize(noticeCount_);
    for (int i = 0; i < noticeCount_; ++i) noticeOrder_[i] = i + 1;
}

void TNoticeBoard::ShowNotice()
{
    // 1. Choose the notice.
    int k = currentNotice_;
    if (noticeCount_ < 2) {
        if (currentNotice_ == 1) return;
        k = 1;
    } else {
        const int start = view_.Random(std::max(noticeRemaining_, 1));
        for (int i = std::max(start, 0); i < int(noticeOrder_.size()); ++i)
            if (noticeOrder_[i] != 0) {
                k = noticeOrder_[i];
                noticeOrder_[i] = 0;
                break;
            }
        if (noticeRemaining_ < 2)
            ResetNoticeOrder();
        else
            --noticeRemaining_;
    }
    currentNotice_ = k;

    // 2.-3.
    const std::string item = GetField(noticeList_, k, '\t');
    if (item.empty()) return;
    PaneShowCountdown = 0;

    // 4. A page notice loads in the parked pane.
    if (item[0] != 'F') {
        view_.NavigatePane(item.substr(1));
        TrimWorkingSetIn(15);
        return;
    }
    // 5. A picture notice shows its cached picture.
    const std::string file = GetCachePath() + std::to_string(k);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    // The single picture of this list is on show already.
    if (view_.HasPicture() && noticeCount_ < 2 && pictureOfList_) return;
    if (!view_.ShowPicture(file)) return;
    pictureOfList_ = true;
    TrimWorkingSetIn(2);
}

void TNoticeBoard::NoticeDocumentComplete()
{
    if (PaneShowCountdown != -1) PaneShowCountdown = 3;
    TrimWorkingSetIn(3);
}

void TNoticeBoard::NoticeNavigateError()
{
    PaneShowCountdown = -1;
    view_.ParkPane();
    TrimWorkingSetIn(2);
}

std::string TNoticeBoard::CurrentItem() const
{
    return currentNotice_ > 0 ? GetField(noticeList_, currentNotice_, '\t') : std::string();
}

void TNoticeBoard::pbInfoBarClick()
{
    const std::string item = CurrentItem();
    if (!item.empty() && item[0] == 'F')
        view_.OpenURL(item.substr(1));
    else if (!WebSite2Url.empty())
        view_.OpenURL(WebSite2Url);
    NoticeCountdown = 2;
}

void TNoticeBoard::Tick()
{
    if (NoticeCountdown > 0 && --NoticeCountdown == 0 && noticeCount_ > 0 && !noticeList_.empty())
        ShowNotice();
    if (PaneShowCountdown > 0 && --PaneShowCountdown == 0 && view_.PaneExists()) {
        view_.MovePaneIntoPlace();
        TrimWorkingSetIn(2);
    }
}

}  // namespace sorvel
