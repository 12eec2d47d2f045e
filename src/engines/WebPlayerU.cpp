#include "engines/WebPlayerU.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cmath>
#include <sstream>
#include <utility>

#include "engines/WMPlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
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

bool IsMediaContentType(const std::string& contentType)
{
    const std::string type = LowerCase(Trim(contentType.substr(0, contentType.find(';'))));
    if (type.starts_with("audio/") || type.starts_with("video/")) return true;
    // Ogg and the play lists the players read, under the application types servers give them.
    for (const char* other :
         {"application/ogg", "application/x-ogg", "application/x-mpegurl",
          "application/vnd.apple.mpegurl", "application/pls+xml", "application/x-scpls"})
        if (type == other) return true;
    return false;
}

TWebPlayer::TWebPlayer(QWidget* owner, IDispatcher& dispatcher, WebPlayerOptions options)
    : TPlayer(owner, dispatcher), dispatch_(dispatcher), options_(std::move(options))
{
    if (!options_.wmp.netSettings)
        options_.wmp.netSettings = [] {
            return GlobalRegistry ? ReadWmpNetSettings(*GlobalRegistry) : MpvNetSettings{};
        };
    if (!options_.wmp.fetchText) options_.wmp.fetchText = PlayListTextFetcher();
    directOptions_ = options_.wmp;
    // The page shows what it shows; the object's own picture never does.
    if (options_.wmp.vo.empty()) options_.wmp.vo = "null";
    if (!options_.makeRealAudio)
        options_.makeRealAudio = [this](QWidget* frame) {
            return MakeRealAudioObject(frame, dispatch_, options_.wmp);
        };
    auto* layout = new QVBoxLayout(this);  // owned by the frame; holds the page once made
    layout->setContentsMargins(0, 0, 0, 0);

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
    network_.reset();
}

TWebHost* TWebPlayer::Browser()
{
    return &EnsureBrowser();
}

TWebHost& TWebPlayer::EnsureBrowser()
{
    if (browser_) return *browser_;
    browser_ = std::make_unique<TWebHost>(this);
    layout()->addWidget(browser_.get());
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
                         if (status == QWebEnginePage::NormalTerminationStatus || !open_ || direct_)
                             return;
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
    opening_ = false;
    openTimer_.start(options_.pageTimeoutMs);
    // The address the page engine would show: the page, or the address itself in the plain
    // page's frame. One that answers with media needs no page engine.
    const std::string address = Page.empty() && Kind == skWebPage ? url : Page;
    const QString scheme = QUrl(QString::fromStdString(address)).scheme().toLower();
    if (scheme == "http" || scheme == "https") {
        ProbeAddress(address);
        // The probe's answer comes on the network's own thread meanwhile.
        spareDirect_ = MakeDirect();
    } else {
        LoadPage();
    }
}

void TWebPlayer::LoadPage()
{
    spareDirect_.reset();
    opening_ = true;
    if (Page.empty())
        LoadTemplate();
    else
        EnsureBrowser().NavigateUrl(Page, 0);
}

void TWebPlayer::ProbeAddress(const std::string& address)
{
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(QUrl(QString::fromStdString(address)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    probe_.reset(reply);
    // The headers decide; the body of a stream is never read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, address] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400)) return;
        const std::string type =
            reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
        ProbeAnswered(address, status.toInt() < 300 && IsMediaContentType(type), false);
    });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        // Ended before its headers: an answer that is not HTTP at all (a radio server's own
        // status line) is for the media engine; no answer at all fails the open.
        const bool protocol = reply->error() == QNetworkReply::ProtocolFailure;
        ProbeAnswered(address, protocol, !protocol && reply->error() != QNetworkReply::NoError);
    });
}

void TWebPlayer::ProbeAnswered(const std::string& address, bool media, bool failed)
{
    EndProbe();
    if (media) {
        PlayDirect(address);
    } else if (failed) {
        spareDirect_.reset();
        Report(psError);
    } else {
        LoadPage();
    }
}

void TWebPlayer::EndProbe()
{
    if (!probe_) return;
    QNetworkReply* reply = probe_.release();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

std::unique_ptr<TPlayer> TWebPlayer::MakeDirect()
{
    auto player = std::make_unique<TWMPlayer>(this, dispatch_, directOptions_);
    player->hide();
    return player;
}

void TWebPlayer::PlayDirect(const std::string& address)
{
    direct_ = spareDirect_ ? std::move(spareDirect_) : MakeDirect();
    direct_->OnStateChange = [this](TPlayer* sender, int state) {
        Duration = sender->Duration;
        Title = sender->Title;
        Author = sender->Author;
        Copyright = sender->Copyright;
        Report(state);
    };
    direct_->ShowVideo = ShowVideo;
    direct_->SetMute(Mute);
    direct_->SetVolume(Volume);
    direct_->SetBalance(Balance);
    if (browser_) browser_->hide();
    direct_->show();
    direct_->Open(address);
}

void TWebPlayer::Report(int state)
{
    // The open ends once its media plays or it has failed; later states are the media's own.
    if (state == psPlaying || state == psError || state == psNoUrlInTemplate) EndOpen();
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
    if (wmpObject_ || realObject_ || direct_) return;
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
    EndProbe();
    if (wmpObject_) wmpObject_->OnMediaError = nullptr;
    wmpObject_.reset();
    if (realObject_) realObject_->OnError = nullptr;
    realObject_.reset();
    if (direct_) direct_->OnStateChange = nullptr;
    direct_.reset();
    spareDirect_.reset();
    objectFailed_ = false;
    if (browser_) browser_->show();
}

void TWebPlayer::SetBalance(int value)
{
    Balance = value;
    if (direct_)
        direct_->SetBalance(value);
    else if (wmpObject_)
        wmpObject_->settings().setBalance(value);
}

void TWebPlayer::SetVolume(int value)
{
    Volume = value;
    if (direct_) {
        direct_->SetVolume(value);
        return;
    }
    if (Mute) return;
    if (wmpObject_)
        wmpObject_->settings().setVolume(value);
    else if (realObject_)
        realObject_->SetVolume(value);
}

void TWebPlayer::SetMute(bool value)
{
    Mute = value;
    if (direct_)
        direct_->SetMute(value);
    else if (wmpObject_)
        wmpObject_->settings().setMute(value);
    else if (realObject_)
        realObject_->SetMute(value);
}

int TWebPlayer::GetPosition()
{
    if (direct_)
        LastPosition = direct_->GetPosition();
    else if (wmpObject_)
        LastPosition = SecondsToMs(wmpObject_->controls().currentPosition());
    else if (realObject_)
        LastPosition = realObject_->GetPosition();
    return LastPosition;
}

void TWebPlayer::SetPosition(int position)
{
    if (position == LastPosition || (!wmpObject_ && !realObject_ && !direct_)) return;
    LastPosition = position;
    if (direct_)
        direct_->SetPosition(position);
    else if (wmpObject_)
        wmpObject_->controls().setCurrentPosition(position / 1000.0);
    else
        realObject_->SetPosition(position);
}

int TWebPlayer::GetBitRate()
{
    if (direct_) return direct_->GetBitRate();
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
    if (direct_) return direct_->GetBufferingProgress();
    if (wmpObject_) return wmpObject_->network().bufferingProgress();
    if (realObject_) {
        const int e = realObject_->GetBufferingTimeElapsed();
        const int r = realObject_->GetBufferingTimeRemaining();
        return e + r > 0 ? e * 100 / (e + r) : 0;
    }
    return 0;
}

// A page's object never shows its own picture; media played directly shows what it has.
int TWebPlayer::GetVideoHeight()
{
    return direct_ ? direct_->GetVideoHeight() : 0;
}

int TWebPlayer::GetVideoWidth()
{
    return direct_ ? direct_->GetVideoWidth() : 0;
}

bool TWebPlayer::GetFullScreen()
{
    return direct_ && direct_->GetFullScreen();
}

void TWebPlayer::SetFullScreen(bool value)
{
    if (direct_) direct_->SetFullScreen(value);
}

bool TWebPlayer::IsPlaying()
{
    return direct_ && direct_->IsPlaying();
}

bool TWebPlayer::HasVideo()
{
    return direct_ && direct_->HasVideo();
}

void TWebPlayer::RefreshVideo()
{
    if (direct_) direct_->RefreshVideo();
}

void TWebPlayer::Play()
{
    if (direct_) {
        direct_->Play();
    } else if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("play")) wmpObject_->controls().play();
    } else if (realObject_) {
        realObject_->DoPlay();
    }
}

void TWebPlayer::Pause()
{
    if (direct_) {
        direct_->Pause();
    } else if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("pause")) wmpObject_->controls().pause();
    } else if (realObject_) {
        realObject_->DoPause();
    }
}

void TWebPlayer::Next()
{
    if (direct_) {
        direct_->Next();
    } else if (wmpObject_) {
        if (wmpObject_->controls().isAvailable("next")) wmpObject_->controls().next();
    } else if (realObject_) {
        realObject_->DoNextItem();
    }
}

void TWebPlayer::Previous()
{
    if (direct_) {
        direct_->Previous();
    } else if (wmpObject_) {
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
