/*
 * Embeds a web page in a widget and turns option sets into what that page may do. Download options
 * are packed into a flag word that the request filter reads through a shared atomic, and page
 * settings and the cache mode follow from the same word. The page asks its host at each prompt
 * whether dialogs are off, and hands new-window requests to an overridable host method. The view
 * builds its context menu afresh from the host's public sets. The profile and the filter must
 * exist before the page, and the page before the view shows it.
 */
#include "browser/WebHostCore.h"

#include <QAuthenticator>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <algorithm>

#include "foundation/CommonUQt.h"

namespace sorvel {

// The position in the enum decides the bit, so reordering the enumerators changes the word. The
// first fifteen options start at 0x10 and the rest at 0x10000000: DownloadVideos (1) gives 0x20,
// WorkOffline (18) gives 0x10000000 << 3 = 0x80000000.
uint32_t DownloadFlagWord(const TDownloadControlOptions& options)
{
    uint32_t word = 0;
    for (const TDownloadControlOption o : options) {
        const int i = static_cast<int>(o);
        // Adding works like OR here, because a set holds no option twice and no two options share
        // a bit. The three default options give 0x10 + 0x20 + 0x40 = 0x70.
        word += i < 15 ? 0x10u << i : 0x10000000u << (i - 15);
    }
    return word;
}

// Bits follow the enum order here too: EnablesFormsAutoComplete (14) gives 0x4000,
// ForceSameWindowNavigation (15) skips a bit to 0x10000, and EnableThemes (17) gives 0x40000. The
// default pair is therefore 0x44000.
uint32_t HostFlagWord(const TUserInterfaceOptions& options)
{
    uint32_t word = 0;
    for (const TUserInterfaceOption o : options) {
        const int i = static_cast<int>(o);
        // 0x8000 has no option of its own.
        word += i < 15 ? 1u << i : 0x10000u << (i - 15);
    }
    return word;
}

bool PopupMenuDisabled(const TIEPopupMenus& disabled, TIEPopupMenu menu)
{
    return disabled.count(TIEPopupMenu::rcmAll) > 0 || disabled.count(menu) > 0;
}

namespace {

// Packs the single option with DownloadFlagWord, so the test cannot drift from the way the whole
// word was built.
bool Has(uint32_t word, TDownloadControlOption o)
{
    return (word & DownloadFlagWord({o})) != 0;
}

}  // namespace

// Keeps from the network what the download options leave out: images, sounds and videos,
// frames, and everything when working offline.
class TCustomWebHost::Interceptor_ final : public QWebEngineUrlRequestInterceptor {
public:
    // Shares ownership of the word, so the filter reads valid memory however long it lives, and
    // later option changes reach it without a new filter.
    explicit Interceptor_(std::shared_ptr<std::atomic<uint32_t>> word) : word_(std::move(word)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Loaded once per request, so that all the tests below judge the same set of options even
        // if the host stores a new word meanwhile.
        const uint32_t w = word_->load();
        bool block = false;
        switch (info.resourceType()) {
            case QWebEngineUrlRequestInfo::ResourceTypeImage:
            case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
                block = !Has(w, TDownloadControlOption::DownloadImages);
                break;
            case QWebEngineUrlRequestInfo::ResourceTypeMedia:
                // The resource type does not tell sound from video, so media is blocked only when
                // both options are missing.
                block = !Has(w, TDownloadControlOption::DownloadVideos) &&
                        !Has(w, TDownloadControlOption::DownloadBGSounds);
                break;
            case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
                block = Has(w, TDownloadControlOption::DontDownloadFrame);
                break;
            default:
                break;
        }
        // Offline mode stops only these network schemes; a file: or data: address still loads.
        // QUrl keeps schemes in lower case, so plain comparison is enough.
        const QString scheme = info.requestUrl().scheme();
        if ((Has(w, TDownloadControlOption::ForceOfflineMode) ||
             Has(w, TDownloadControlOption::WorkOffline)) &&
            (scheme == "http" || scheme == "https" || scheme == "ftp"))
            block = true;
        if (block) info.block(true);
    }

private:
    std::shared_ptr<std::atomic<uint32_t>> word_;
};

// The page: dialogs, script messages, file choosers, permissions, log-ins and new windows
// answered as the host decides.
class TCustomWebHost::Page_ final : public QWebEnginePage {
public:
    Page_(QWebEngineProfile* profile, TCustomWebHost& host) : QWebEnginePage(profile), host_(host)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    if (host_.DialogsDisabled())
                        setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        // A null authenticator tells the page engine to give up the log-in, so the request goes on
        // without credentials instead of waiting for a user.
        auto cancelLogIn = [this](const QUrl&, QAuthenticator* auth) {
            if (host_.DialogsDisabled()) *auth = QAuthenticator();
        };
        connect(this, &QWebEnginePage::authenticationRequired, this, cancelLogIn);
        connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
                [cancelLogIn](const QUrl& url, QAuthenticator* auth, const QString&) {
                    cancelLogIn(url, auth);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    host_.NewWindowRequested(request.requestedUrl().toString().toStdString(),
                                             request.isUserInitiated());
                });
    }

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        if (!host_.DialogsDisabled()) QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        // With dialogs disabled the script gets false, as if the user had pressed Cancel, and the
        // base class, which would show the dialog, is not called.
        return !host_.DialogsDisabled() && QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override
    {
        // A suppressed prompt also returns false and leaves result unwritten.
        return !host_.DialogsDisabled() &&
               QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override
    {
        // An empty list means that no file was chosen.
        if (host_.DialogsDisabled()) return {};
        return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    }
    // Script errors and console output of pages are never shown nor logged: pages of stations
    // are not ours to mend.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override
    {
    }
    // No page is ever supplied for a new window; the newWindowRequested handler above passes the
    // address to the host instead.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    TCustomWebHost& host_;
};

// The view: context menus as the host's options allow.
class TCustomWebHost::View_ final : public QWebEngineView {
public:
    View_(TCustomWebHost& host) : QWebEngineView(&host), host_(host) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        event->accept();
        const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
        // The null test must come first, since MenuKind dereferences the request.
        if (!request || PopupMenuDisabled(host_.DisabledPopupMenus, MenuKind(*request))) return;
        QMenu* menu = createStandardContextMenu();
        // popup() returns while the menu is still open, so the menu has to free itself once it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const TIEPopupMenuItem item : host_.DisabledPopupMenuItems) {
            const QWebEnginePage::WebAction action = ActionOf(item);
            // The action belongs to the page and is only taken off this one menu; it stays usable
            // elsewhere. Items without a matching action are skipped.
            if (action != QWebEnginePage::NoWebAction) menu->removeAction(pageAction(action));
        }
        menu->popup(event->globalPos());
    }

private:
    // The order of the tests decides when several apply: an image inside a link is rcmImage, not
    // rcmAnchor, and selected text in an editable field is rcmControl, not rcmSelText.
    static TIEPopupMenu MenuKind(const QWebEngineContextMenuRequest& r)
    {
        if (r.mediaType() == QWebEngineContextMenuRequest::MediaTypeImage)
            return TIEPopupMenu::rcmImage;
        if (r.mediaType() != QWebEngineContextMenuRequest::MediaTypeNone)
            return TIEPopupMenu::rcmControl;
        if (r.isContentEditable()) return TIEPopupMenu::rcmControl;
        if (!r.linkUrl().isEmpty()) return TIEPopupMenu::rcmAnchor;
        if (!r.selectedText().isEmpty()) return TIEPopupMenu::rcmSelText;
        return TIEPopupMenu::rcmDefault;
    }
    static QWebEnginePage::WebAction ActionOf(TIEPopupMenuItem item)
    {
        switch (item) {
            case TIEPopupMenuItem::rcsBack:
                return QWebEnginePage::Back;
            case TIEPopupMenuItem::rcsForward:
                return QWebEnginePage::Forward;
            case TIEPopupMenuItem::rcsSelectAll:
                return QWebEnginePage::SelectAll;
            case TIEPopupMenuItem::rcsPaste:
                return QWebEnginePage::Paste;
            case TIEPopupMenuItem::rcsRefresh:
                return QWebEnginePage::Reload;
            case TIEPopupMenuItem::rcsViewSource:
                return QWebEnginePage::ViewSource;
            case TIEPopupMenuItem::rcsSavePageBkg:
                return QWebEnginePage::SavePage;
            case TIEPopupMenuItem::rcsOpenNWindow:
                return QWebEnginePage::OpenLinkInNewWindow;
            case TIEPopupMenuItem::rcsOpenLink:
                return QWebEnginePage::OpenLinkInThisWindow;
            default:
                return QWebEnginePage::NoWebAction;
        }
    }

    TCustomWebHost& host_;
};

TCustomWebHost::TCustomWebHost(QWidget* parent)
    : QWidget(parent), downloadWord_(std::make_shared<std::atomic<uint32_t>>(0))
{
    // No storage name: the profile keeps cookies, cache and storage in memory only.
    profile_ = std::make_unique<QWebEngineProfile>();
    // Files a page offers to download are never written; the program shows pages, it does not
    // save them.
    QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested, profile_.get(),
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    interceptor_ = std::make_unique<Interceptor_>(downloadWord_);
    page_ = std::make_unique<Page_>(profile_.get(), *this);
    page_->setUrlRequestInterceptor(interceptor_.get());
    // The view is a child widget of the host and also held by a unique_ptr. Members are destroyed
    // before the QWidget base deletes its children, and a dying child leaves its parent's list, so
    // it is deleted once.
    view_ = std::make_unique<View_>(*this);
    view_->setPage(page_.get());
    // A drop on a page is the program's to handle (its windows take dropped addresses); the page
    // never navigates to it.
    view_->setAcceptDrops(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_.get());
    setFocusProxy(view_.get());
    // The shared word starts at 0, which would block images and media, so the default options must
    // be applied before anything loads. Both calls use page_ and so have to follow its creation.
    ApplyDownloadOptions();
    SetUserInterfaceOptions(uiOptions_);
}

TCustomWebHost::~TCustomWebHost()
{
    // Detaches the filter while both objects still exist. The members then go in reverse order of
    // declaration: view, page, filter, profile, which keeps the profile alive longer than its
    // page, as Qt requires.
    page_->setUrlRequestInterceptor(nullptr);
}

// The host keeps ownership of what these three accessors return; callers must not delete it or use
// it after the host is gone.
QWebEnginePage* TCustomWebHost::Page() const
{
    return page_.get();
}
QWebEngineProfile* TCustomWebHost::Profile() const
{
    return profile_.get();
}
QWebEngineView* TCustomWebHost::View() const
{
    return view_.get();
}

void TCustomWebHost::SetDownloadOptions(const TDownloadControlOptions& value)
{
    downloadOptions_ = value;
    ApplyDownloadOptions();
}

void TCustomWebHost::ApplyDownloadOptions()
{
    const uint32_t word = DownloadFlagWord(downloadOptions_);
    // Requests the filter sees from here on are judged by the new options; those already let
    // through are not recalled.
    downloadWord_->store(word);
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::AutoLoadImages,
                    Has(word, TDownloadControlOption::DownloadImages));
    s->setAttribute(QWebEngineSettings::JavascriptEnabled,
                    !Has(word, TDownloadControlOption::DontExecuteScripts));
    // Affects this host alone, because the profile is not shared. The caching choice stays in
    // memory, in keeping with a profile that writes nothing to disk.
    profile_->setHttpCacheType(Has(word, TDownloadControlOption::DownloadAndIgnoreCache)
                                   ? QWebEngineProfile::NoCache
                                   : QWebEngineProfile::MemoryHttpCache);
}

void TCustomWebHost::SetUserInterfaceOptions(const TUserInterfaceOptions& value)
{
    // The constructor passes uiOptions_ itself, making this a self-assignment, which std::set
    // allows; value still holds the options for the tests below.
    uiOptions_ = value;
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::ShowScrollBars,
                    !value.count(TUserInterfaceOption::DontUseScrollBars));
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls,
                    !value.count(TUserInterfaceOption::DisableLocalFileAccess));
}

void TCustomWebHost::SetZoomPercent(int value)
{
    // Compares the value before clamping: 1000 is stored as 500, so a repeated 1000 passes this
    // test and sets the same factor again.
    if (value == zoomPercent_) return;
    // The page engine's range is 25 % to 500 %.
    zoomPercent_ = std::clamp(value, 25, 500);
    // Dividing by 100.0 keeps the fraction: 150 gives 1.5, where integer division would give 1.
    page_->setZoomFactor(zoomPercent_ / 100.0);
}

void TCustomWebHost::NewWindowRequested(const std::string& url, bool userInitiated)
{
    // Requests that a script makes by itself are dropped without notice. An override that does not
    // call this method replaces that rule as well.
    if (userInitiated) OpenURL(url);
}

}  // namespace sorvel
