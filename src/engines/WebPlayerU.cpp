#include "engines/WebPlayerU.h"

#include <QFile>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cmath>
#include <sstream>
#include <utility>

#include "engines/ProxyU.h"
#include "engines/WMPlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/media/AsxPlayList.h"

namespace sorvel {
namespace {

int SecondsToMs(double seconds)
{
    return static_cast<int>(std::lround(seconds * 1000));
}

// The address lands inside an attribute of the template: it must not end it or add markup.
std::string HtmlAttributeEscape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ReadFileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

TWebPlayer::TWebPlayer(QWidget* owner, IDispatcher& dispatcher, WebPlayerOptions options)
    : TPlayer(owner, dispatcher), dispatch_(dispatcher), options_(std::move(options))
{
    if (!options_.wmp.netSettings)
        options_.wmp.netSettings = [] { return PlayerNetSettings(TEngineClass::WindowsMedia); };
    if (!options_.wmp.fetchText) options_.wmp.fetchText = PlayListTextFetcher();
    // The page shows what it shows; the object's own picture never does.
    if (options_.wmp.vo.empty()) options_.wmp.vo = "null";
    if (!options_.makeRealAudio)
        options_.makeRealAudio = [this](QWidget* frame) {
            return MakeRealAudioObject(frame, dispatch_, options_.wmp);
        };

    openTimer_.setSingleShot(true);
    QObject::connect(&openTimer_, &QTimer::timeout, this, [this] {
        // Nothing plays by now: whatever is still on its way is given up.
        const bool loading = std::exchange(opening_, false);
        ReleaseObjects();
        if (loading && browser_) browser_->Stop();
        ChangeState(psError);
    });
}

TWebPlayer::~TWebPlayer()
{
    PollTimer.reset();
    openTimer_.stop();
    if (browser_) {
        browser_->OnDocumentComplete = nullptr;
        browser_->OnNavigateError = nullptr;
        browser_->Page()->disconnect(this);
    }
    ReleaseObjects();
    // The page goes while this engine is whole: an answer the page still owes it is dropped.
    ++generation_;
    browser_.reset();
}

TWebHost* TWebPlayer::Browser()
{
    return &EnsureBrowser();
}

TWebHost& TWebPlayer::EnsureBrowser()
{
    if (browser_) return *browser_;
    // The page is never shown (what plays is the object's, through the program's own control),
    // so it stays in a window of its own that never opens. In the engine's frame, the page
    // engine's way of drawing would have the toolkit remake the window holding the frame, and
    // with it the windows players draw into, and make that window's drawing depend on GL.
    browser_ = std::make_unique<TWebHost>(nullptr);
    browser_->OnDocumentComplete = [this](TWebHost*, const std::string&) { DocumentComplete(); };
    browser_->OnNavigateError = [this](TWebHost*, const std::string&, int) { NavigateError(); };
    browser_->DialogBoxes.DisableAll = true;
    browser_->DisableErrors.EnableDDE = false;
    browser_->DisableErrors.SetfpExceptions(false);
    browser_->DisableErrors.ScriptErrorsSuppressed = false;
    // The page may run its scripts but fetches no images, videos or background sounds.
    browser_->SetDownloadOptions({});
    // The page engine's own process ending (killed, crashed, or never started) ends this open,
    // never the program: the next open starts a new one.
    QObject::connect(browser_->Page(), &QWebEnginePage::renderProcessTerminated, this,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status == QWebEnginePage::NormalTerminationStatus || !open_) return;
                         opening_ = false;
                         ReleaseObjects();
                         EndOpen();
                         ChangeState(psError);
                     });
    return *browser_;
}

std::string TWebPlayer::ReadTemplate()
{
    const std::string folder =
        options_.scriptFolder.empty() ? GetAppPath() + "Script/" : options_.scriptFolder;
    const std::string bytes = ReadFileBytes(folder + "svfl" + Kind + ".dat");
    return bytes.empty() ? std::string() : XorString(bytes, kTemplateKey);
}

void TWebPlayer::LoadTemplate()
{
    std::string page = ReadTemplate();
    const size_t p = page.find("%URL%");
    if (p == std::string::npos) {
        opening_ = false;
        Report(psNoUrlInTemplate);
        return;
    }
    page.replace(p, 5, HtmlAttributeEscape(URL));
    std::stringstream stream(page);
    EnsureBrowser().LoadFromStream(stream);
}

void TWebPlayer::Open(const std::string& url)
{
    Duration = 0;
    if (PollTimer) PollTimer->stop();
    ReleaseObjects();
    LastObjectState = 0;
    URL = url;
    ++generation_;
    open_ = true;
    opening_ = true;
    if (options_.pageTimeoutMs > 0) openTimer_.start(options_.pageTimeoutMs);
    if (Page.empty())
        LoadTemplate();
    else
        EnsureBrowser().NavigateUrl(Page, 0);
}

void TWebPlayer::Report(int state)
{
    if (EndsOpen(state)) EndOpen();
    ChangeState(state);
}

void TWebPlayer::EndOpen()
{
    openTimer_.stop();
}

void TWebPlayer::ObjectFailed()
{
    // One report per failure; the object is not asked to play again.
    if (objectFailed_) return;
    objectFailed_ = true;
    if (PollTimer) PollTimer->stop();
    Report(psError);
}

void TWebPlayer::DocumentComplete()
{
    // Only an open's page is searched; the blank page of a stop is not.
    if (!opening_) return;
    opening_ = false;
    FindMediaObject();
}

void TWebPlayer::NavigateError()
{
    // A page that cannot be had plays nothing: the next address is tried.
    if (!opening_) return;
    opening_ = false;
    Report(psError);
}

void TWebPlayer::FindMediaObject()
{
    QPointer<TWebPlayer> self(this);
    const unsigned generation = generation_;
    EnsureBrowser().Page()->runJavaScript(MediaObjectsScript(), QWebEngineScript::ApplicationWorld,
                                          [self, generation](const QVariant& result) {
                                              if (!self || self->generation_ != generation) return;
                                              self->TakeMediaObject(ParseMediaObjects(result));
                                          });
}

void TWebPlayer::TakeMediaObject(const std::vector<WebMediaObjectInfo>& objects)
{
    if (wmpObject_ || realObject_) return;
    const std::string location = EnsureBrowser().LocationURL();
    const QUrl base = QUrl(QString::fromStdString(location));
    // A page from the network may name streams, never a file of this machine.
    const bool remote = IsNetworkStreamAddress(location);
    for (const WebMediaObjectInfo& object : objects) {
        const std::string address = MediaObjectAddress(object);
        if (address.empty()) continue;  // an object that offers nothing to play
        // An address relative to the page is taken as the page's browser would.
        std::string url = address;
        const QUrl target(QString::fromStdString(address));
        if (target.isRelative() && base.isValid() && !base.isRelative())
            url = base.resolved(target).toString().toStdString();
        if (remote && !IsNetworkStreamAddress(url)) continue;
        const bool autoStart = MediaObjectAutoStart(object);
        switch (MediaKindOfClassId(object.classId)) {
            case TWebMediaKind::WindowsMedia:
                if (TakeWmpObject(url, autoStart)) return;
                break;
            case TWebMediaKind::RealPlayer:
                if (TakeRealObject(url, autoStart)) return;
                break;
            case TWebMediaKind::None:
                break;
        }
    }
}

bool TWebPlayer::TakeWmpObject(const std::string& url, bool autoStart)
{
    auto control = std::make_unique<WmpControl>(this, dispatch_, options_.wmp);
    if (!control->Ok()) return false;
    control->hide();
    control->setUiMode("invisible");
    control->settings().setAutoStart(autoStart);
    // The control reports a failure by this event only; the page then plays nothing.
    control->OnMediaError = [this] { ObjectFailed(); };
    wmpObject_ = std::move(control);
    GiveObjectTheSound();
    wmpObject_->setURL(url);
    StartPoll(&TWebPlayer::WmpPoll);
    return true;
}

bool TWebPlayer::TakeRealObject(const std::string& url, bool autoStart)
{
    std::unique_ptr<IRealAudio> object = options_.makeRealAudio(this);
    if (!object) return false;
    object->SetAutoStart(autoStart);
    object->OnError = [this] { ObjectFailed(); };
    realObject_ = std::move(object);
    GiveObjectTheSound();
    realObject_->SetSource(url);
    StartPoll(&TWebPlayer::RealPoll);
    return true;
}

void TWebPlayer::StartPoll(void (TWebPlayer::*poll)())
{
    if (!PollTimer) PollTimer = std::make_unique<QTimer>();
    PollTimer->disconnect();
    PollTimer->setInterval(100);
    QObject::connect(PollTimer.get(), &QTimer::timeout, this, [this, poll] { (this->*poll)(); });
    PollTimer->start();
}

void TWebPlayer::GiveObjectTheSound()
{
    // A new object would start at its own default volume; it is heard at the engine's from its
    // first sample on, and keeps it for when it is unmuted.
    if (wmpObject_) {
        wmpObject_->settings().setVolume(Volume);
        wmpObject_->settings().setMute(Mute);
        wmpObject_->settings().setBalance(Balance);
    } else if (realObject_) {
        realObject_->SetVolume(Volume);
        realObject_->SetMute(Mute);
    }
}

void TWebPlayer::SetUpPlaying(int duration)
{
    SetVolume(Volume);
    SetMute(Mute);
    SetBalance(Balance);
    Duration = duration;
}

void TWebPlayer::WmpPoll()
{
    if (!wmpObject_) {
        PollTimer->stop();
        return;
    }
    WmpControl& o = *wmpObject_;
    const int s = o.playState();
    if (s != LastObjectState) {
        LastObjectState = s;
        const int state = WmpPlayStateToPlayerState(s);
        if (state == psPlaying) {
            SetUpPlaying(SecondsToMs(o.currentMedia().duration()));
            o.setUiMode("invisible");
        }
        if (state >= 0) Report(state);
        return;
    }
    // A page whose object does not start by itself plays all the same.
    const bool idle = o.openState() == 0 || o.openState() == 6 || s == 0 || s == 10;
    if (!o.settings().autoStart() && idle && o.controls().isAvailable("play")) o.controls().play();
}

void TWebPlayer::RealPoll()
{
    if (!realObject_) {
        PollTimer->stop();
        return;
    }
    IRealAudio& o = *realObject_;
    const int s = o.GetPlayState();
    if (s != LastObjectState) {
        LastObjectState = s;
        switch (s) {
            case 0:
                Report(psStopped);
                break;
            case 1:
                Report(psConnecting);
                break;
            case 2:
                Report(psBuffering);
                break;
            case 3:
                SetUpPlaying(o.GetLength());
                Report(psPlaying);
                break;
            case 4:
                Report(psPaused);
                break;
            default:
                break;
        }
        return;
    }
    if (!o.GetAutoStart() && s <= 0) o.DoPlay();
}

void TWebPlayer::ReleaseObjects()
{
    if (wmpObject_) wmpObject_->OnMediaError = nullptr;
    wmpObject_.reset();
    if (realObject_) realObject_->OnError = nullptr;
    realObject_.reset();
    objectFailed_ = false;
}

void TWebPlayer::SetBalance(int value)
{
    Balance = value;
    if (wmpObject_) wmpObject_->settings().setBalance(value);
}

void TWebPlayer::SetVolume(int value)
{
    Volume = value;
    if (Mute) return;
    if (wmpObject_)
        wmpObject_->settings().setVolume(value);
    else if (realObject_)
        realObject_->SetVolume(value);
}

void TWebPlayer::SetMute(bool value)
{
    Mute = value;
    if (wmpObject_)
        wmpObject_->settings().setMute(value);
    else if (realObject_)
        realObject_->SetMute(value);
}

int TWebPlayer::GetPosition()
{
    if (wmpObject_)
        LastPosition = SecondsToMs(wmpObject_->controls().currentPosition());
    else if (realObject_)
        LastPosition = realObject_->GetPosition();
    return LastPosition;
}

void TWebPlayer::SetPosition(int position)
{
    if (position == LastPosition || (!wmpObject_ && !realObject_)) return;
    LastPosition = position;
    if (wmpObject_)
        wmpObject_->controls().setCurrentPosition(position / 1000.0);
    else
        realObject_->SetPosition(position);
}

int TWebPlayer::GetBitRate()
{
    if (wmpObject_) {
        const int rate = wmpObject_->network().bitRate();
        return rate > 0 ? rate : wmpObject_->network().bandWidth();
    }
    if (realObject_) {
        const int rate = realObject_->GetBandwidthCurrent();
        return rate >= 1 ? rate : realObject_->GetBandwidthAverage();
    }
    return 0;
}

int TWebPlayer::GetBufferingProgress()
{
    if (wmpObject_) return wmpObject_->network().bufferingProgress();
    if (realObject_) {
        const int e = realObject_->GetBufferingTimeElapsed();
        const int r = realObject_->GetBufferingTimeRemaining();
        return e + r > 0 ? e * 100 / (e + r) : 0;
    }
    return 0;
}

// A page's object never shows its own picture.
int TWebPlayer::GetVideoHeight()
{
    return 0;
}

int TWebPlayer::GetVideoWidth()
{
    return 0;
}

bool TWebPlayer::GetFullScreen()
{
    return false;
}

void TWebPlayer::SetFullScreen(bool) {}

bool TWebPlayer::IsPlaying()
{
    return false;
}

bool TWebPlayer::HasVideo()
{
    return false;
}

void TWebPlayer::RefreshVideo() {}

void TWebPlayer::Play()
{
    if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("play")) wmpObject_->controls().play();
    } else if (realObject_) {
        realObject_->DoPlay();
    }
}

void TWebPlayer::Pause()
{
    if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("pause")) wmpObject_->controls().pause();
    } else if (realObject_) {
        realObject_->DoPause();
    }
}

void TWebPlayer::Next()
{
    if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("next")) wmpObject_->controls().next();
    } else if (realObject_) {
        realObject_->DoNextItem();
    }
}

void TWebPlayer::Previous()
{
    if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("previous")) wmpObject_->controls().previous();
    } else if (realObject_) {
        realObject_->DoPrevItem();
    }
}

void TWebPlayer::Stop()
{
    ReleaseObjects();
    LastObjectState = 0;
    ++generation_;
    open_ = false;
    opening_ = false;
    EndOpen();
    // A page engine that was never started has no page to blank.
    if (browser_) browser_->NavigateUrl("about:blank", 0);
}

}  // namespace sorvel
