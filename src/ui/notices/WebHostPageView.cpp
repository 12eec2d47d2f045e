/*
 * Wraps the embedded browser in the small page interface and hands out two makers, one for each
 * way of setting it up. The constructor configures the host and then hooks its events, which pass
 * on to the callbacks set by the page's owner. The flag failed_ links the events: an error sets
 * it, and the completion that follows clears it without being passed on.
 */
#include "ui/notices/WebHostPageView.h"

#include "browser/WebHost.h"

namespace sorvel {

namespace {

class TWebHostPageView final : public IPageView {
public:
    TWebHostPageView(QWidget* parent, bool noticePane) : host_(new TWebHost(parent))
    {
        host_->DialogBoxes.DisableAll = true;
        host_->DisableErrors.EnableDDE = false;
        host_->DisableErrors.SetfpExceptions(false);
        host_->DisableErrors.ScriptErrorsSuppressed = false;
        host_->SetUserInterfaceOptions(
            {TUserInterfaceOption::DontUse3DBorders, TUserInterfaceOption::DontUseScrollBars});
        // Addresses dropped on the page go to the window's own drop target, never to the page.
        host_->SetRegisterAsDropTarget(false);
        if (noticePane) {
            host_->DisableNavigationSounds(true);
            host_->DisabledPopupMenus = {TIEPopupMenu::rcmAll};
        }
        host_->OnNavigateError = [this](TWebHost*, const std::string&, int) {
            // Set before the callback runs, so the completion that follows this error is already
            // marked as belonging to it.
            failed_ = true;
            if (OnNavigateError) OnNavigateError();
        };
        // The browser reports a failed page as complete after its error.
        host_->OnDocumentComplete = [this](TWebHost*, const std::string&) {
            if (failed_) {
                failed_ = false;
                return;
            }
            if (OnDocumentComplete) OnDocumentComplete();
        };
        host_->OnTitleChange = [this](TWebHost*, const std::string& title) {
            if (OnTitleChange) OnTitleChange(title);
        };
    }
    // The handlers capture this, so they are cleared first: an event raised while the host is
    // being deleted then finds no handler to call.
    ~TWebHostPageView() override
    {
        host_->OnNavigateError = nullptr;
        host_->OnDocumentComplete = nullptr;
        host_->OnTitleChange = nullptr;
        delete host_;
    }
    QWidget* Widget() override { return host_; }
    void Navigate(const std::string& url) override
    {
        // Reset before the new address is given, else an error left over from the last page would
        // swallow this page's completion.
        failed_ = false;
        host_->NavigateUrl(url);
    }

private:
    TWebHost* host_;  // a child of the parent, freed here first
    bool failed_ = false;
};

}  // namespace

TPageViewMaker NoticePanePages()
{
    return [](QWidget* parent) -> std::unique_ptr<IPageView> {
        return std::make_unique<TWebHostPageView>(parent, true);
    };
}

TPageViewMaker BulletinPages()
{
    return [](QWidget* parent) -> std::unique_ptr<IPageView> {
        return std::make_unique<TWebHostPageView>(parent, false);
    };
}

}  // namespace sorvel
