/*
 * Ties the notice board and the update results to the real info bar and the program's services. It
 * is itself the view the notice board draws through, passing those calls to the bar, while the
 * bar's events go back to the board. The info bar and the two service functions may be absent, and
 * calls to them then do nothing.
 */
#include "ui/notices/UpdateResultsService.h"

#include <chrono>

#include "network/UpdateThreadUnit.h"

namespace sorvel {

// The members are built in the order they are declared: results_ needs the UI in s_ and a finished
// notices_.
TUpdateResultsService::TUpdateResultsService(Services services)
    : s_(std::move(services)),
      infoBar_(s_.infoBar),
      notices_(*this),
      results_(*s_.ui, notices_),
      // The notice order differs from run to run.
      random_(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    if (!infoBar_) return;
    infoBar_->OnDocumentComplete = [this] { notices_.NoticeDocumentComplete(); };
    infoBar_->OnNavigateError = [this] { notices_.NoticeNavigateError(); };
    infoBar_->OnClick = [this] { notices_.pbInfoBarClick(); };
}

TUpdateResultsService::~TUpdateResultsService()
{
    // The bulletin reports its end to the notices, which go before the UI does.
    s_.ui->CloseBulletin();
    // Cleared after the close, so the bulletin's end is still reported, but before results_, which
    // the callback uses, is destroyed.
    s_.ui->OnBulletinDestroyed = nullptr;
    // The guarded pointer is null if the bar was deleted first.
    if (!infoBar_) return;
    infoBar_->OnDocumentComplete = nullptr;
    infoBar_->OnNavigateError = nullptr;
    infoBar_->OnClick = nullptr;
}

void TUpdateResultsService::ThreadsManagerUpdate(uint8_t mode, uint8_t status,
                                                 const TUpdateFileRec& info)
{
    results_.ThreadsManagerUpdate(mode, status, info);
}

void TUpdateResultsService::NavigatePane(const std::string& url)
{
    if (infoBar_) infoBar_->NavigatePane(url);
}

void TUpdateResultsService::ParkPane()
{
    if (infoBar_) infoBar_->ParkPane();
}

void TUpdateResultsService::MovePaneIntoPlace()
{
    if (infoBar_) infoBar_->MovePaneIntoPlace();
}

bool TUpdateResultsService::ShowPicture(const std::string& file)
{
    return infoBar_ && infoBar_->ShowPicture(file);
}

void TUpdateResultsService::OpenURL(const std::string& url)
{
    if (s_.openUrl) s_.openUrl(url);
}

void TUpdateResultsService::TrimWorkingSetIn(int ticks)
{
    if (s_.trimWorkingSetIn) s_.trimWorkingSetIn(ticks);
}

int TUpdateResultsService::Random(int n)
{
    // The distribution needs a range that is not reversed, so 0 or 1 gives 0; 3 gives 0 to 2.
    return n > 1 ? std::uniform_int_distribution<int>(0, n - 1)(random_) : 0;
}

}  // namespace sorvel
