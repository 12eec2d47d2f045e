/*
 * Wraps a web engine page so callers can start a load and, if they wish, block until it ends. Each
 * load request raises requested_, which the page's loading signal lowers once the load starts.
 * ReadyState combines that flag with the page's own loading state, and WaitWhileBusy polls it
 * while pumping events. The same loading signal raises the handlers the program has set.
 */
#include "browser/WebHost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <iterator>
#include <sstream>

#include "browser/WebHostControlComponent.h"
#include "foundation/CommonUQt.h"

namespace sorvel {

void TDisableErrors::SetfpExceptions(bool value)
{
    fpExceptions_ = value;
    SetFloatingPointExceptions(value);
}

TWebHost::TWebHost(QWidget* parent) : TCustomWebHost(parent)
{
    // Taken before any change, so ApplyUserAgent builds on the engine's own agent and repeated
    // calls don't pile up suffixes.
    defaultUserAgent_ = Profile()->httpUserAgent().toStdString();
    QWebEnginePage* page = Page();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        const std::string url = info.url().toString().toStdString();
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                requested_ = false;
                return;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                return;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                // A failed load raises OnNavigateError and then OnDocumentComplete as well; a
                // stopped one raises neither.
                if (OnNavigateError) {
                    // A copy: the handler may replace it.
                    const auto handler = OnNavigateError;
                    handler(this, url, info.errorCode());
                }
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                break;
        }
        if (OnDocumentComplete) {
            const auto handler = OnDocumentComplete;
            handler(this, url);
        }
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (OnTitleChange) {
            const auto handler = OnTitleChange;
            handler(this, title.toStdString());
        }
    });
}

TWebHost::~TWebHost()
{
    destroying_ = true;
}

void TWebHost::SetUserAgent(const std::string& value)
{
    userAgent_ = value;
    ApplyUserAgent();
}

void TWebHost::SetUserAgentMode(TUserAgentMode value)
{
    userAgentMode_ = value;
    ApplyUserAgent();
}

void TWebHost::ApplyUserAgent()
{
    // Each host has its own profile, so its agent never changes another browser's.
    std::string agent = defaultUserAgent_;
    // With the text "Abc", uaInternal sends "Abc" alone and uaRegistry sends the default followed
    // by " (Abc)". An empty text leaves the default in either mode.
    if (userAgentMode_ == TUserAgentMode::uaInternal && !userAgent_.empty())
        agent = userAgent_;
    else if (userAgentMode_ == TUserAgentMode::uaRegistry && !userAgent_.empty())
        agent = defaultUserAgent_ + " (" + userAgent_ + ")";
    Profile()->setHttpUserAgent(QString::fromStdString(agent));
}

bool TWebHost::RegisterAsDropTarget() const
{
    return View()->acceptDrops();
}

void TWebHost::SetRegisterAsDropTarget(bool value)
{
    View()->setAcceptDrops(value);
}

bool TWebHost::NavigateUrl(const std::string& url, int timeOut)
{
    const QString text = QString::fromStdString(url);
    if (QFileInfo(text).isDir()) {
        requested_ = true;
        Page()->load(QUrl::fromLocalFile(QDir(text).absolutePath()));
    } else {
        // The bounds only detect a blank address: " \r\n" ends with first and last both 3. The
        // unsigned cast keeps UTF-8 bytes above 127 from counting as blanks.
        size_t first = 0, last = url.size();
        while (first < last && static_cast<unsigned char>(url[first]) <= ' ') ++first;
        while (last > first && static_cast<unsigned char>(url[last - 1]) <= ' ') --last;
        if (first == last) return true;
        // An address the engine cannot even parse starts no load, so nothing would end the wait.
        const QUrl target = QUrl::fromUserInput(text);
        if (!target.isValid()) return true;
        requested_ = true;
        Page()->load(target);
    }
    // Zero returns without waiting; a negative value waits with no time limit.
    return timeOut == 0 || WaitWhileBusy(timeOut);
}

int TWebHost::LoadFromStream(std::istream& stream)
{
    // A stream already read to its end carries state bits that would make later reads fail, so
    // they are cleared before rewinding.
    stream.clear();
    stream.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(stream),
                            std::istreambuf_iterator<char>()};
    requested_ = true;
    Page()->setHtml(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())),
                    QUrl("about:blank"));
    // The load has only been requested here; WaitWhileBusy tells when it is over.
    return 0;
}

int TWebHost::LoadFromStrings(const std::vector<std::string>& strings)
{
    std::stringstream stream;
    for (const std::string& line : strings) stream << line << "\r\n";
    return LoadFromStream(stream);
}

void TWebHost::GoAboutBlank(bool wait)
{
    requested_ = true;
    Page()->load(QUrl("about:blank"));
    // Here 0 means no time limit, unlike in NavigateUrl, where it means no wait.
    if (wait) WaitWhileBusy(0);
}

void TWebHost::Stop()
{
    // A load stopped before it started may send no start signal, and the flag left up would hold
    // ReadyState at 1.
    requested_ = false;
    Page()->triggerAction(QWebEnginePage::Stop);
}

int TWebHost::ReadyState() const
{
    // The page may not report loading right after a request; without the flag a wait begun then
    // would end at once.
    return requested_ || Page()->isLoading() ? 1 : 4;
}

bool TWebHost::WaitWhileBusy(int timeOut)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 startTime = QDateTime::currentMSecsSinceEpoch();
    QPointer<TWebHost> self(this);
    bool ok = true;
    // The self pointer is tested first, because handlers and events run below may delete the host,
    // and its members must not be read after that.
    while (self && !destroying_ && ReadyState() != 4) {
        bool cancel = false;
        // The handler gets timeOut by reference, so a new value applies from the check just below.
        if (OnBusyWait) OnBusyWait(this, startTime, timeOut, cancel);
        if (cancel || cancelWait_ || (timeOut > 0 && clock.elapsed() > timeOut)) {
            ok = false;
            break;
        }
        if (QCoreApplication::closingDown()) break;
        // Each pass runs events for about a millisecond, which lets the loading signals arrive;
        // other program code can run here too.
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A cancel is used up by one wait. One requested while no wait runs stays set and ends the
    // next wait if the page is busy.
    if (self) cancelWait_ = false;
    return ok;
}

std::string TWebHost::LocationURL() const
{
    return Page()->url().toString().toStdString();
}

void TWebHost::NewWindowRequested(const std::string& url, bool userInitiated)
{
    // Windows that a page opens without a user action are dropped.
    if (!userInitiated) return;
    if (OnOpenExternal)
        OnOpenExternal(url);
    else
        OpenURL(url);
}

}  // namespace sorvel
