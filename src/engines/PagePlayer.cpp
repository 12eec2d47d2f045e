/*
 * Finds out whether an address answers with media or a page, then plays it through an inner
 * engine. Open starts the probe and meanwhile prepares a hidden media engine; Answered puts that
 * spare to use in PlayMedia, or PlayPage drops it and has the page module create a web engine.
 * Open, Stop and the timeout raise generation_, so callbacks holding an older number are ignored.
 * Sound settings are kept here and copied to the engines, and openTimer_ bounds the open.
 */
#include "engines/PagePlayer.h"

#include <QUrl>

#include <utility>

#include "browser/PageModule.h"
#include "engines/ProxyU.h"
#include "engines/StreamUrlParserUnit.h"
#include "engines/WMPlayerU.h"
#include "foundation/StartMarks.h"

namespace sorvel {
namespace {

bool IsHttpAddress(const std::string& address)
{
    const QString scheme = QUrl(QString::fromStdString(address)).scheme().toLower();
    return scheme == "http" || scheme == "https";
}

}  // namespace

TPagePlayer::TPagePlayer(QWidget* owner, IDispatcher& dispatcher, WmpControlOptions options,
                         int openBoundMs, char kind)
    : TPlayer(owner, dispatcher),
      Kind(kind),
      dispatch_(dispatcher),
      options_(std::move(options)),
      openBoundMs_(openBoundMs),
      probe_(dispatcher)
{
    // The probe asks as the media engine that may play the answer will connect.
    if (!options_.netSettings)
        options_.netSettings = [] { return PlayerNetSettings(TEngineClass::WindowsMedia); };
    openTimer_.setSingleShot(true);
    QObject::connect(&openTimer_, &QTimer::timeout, this, [this] {
        // Nothing plays by now: whatever is still on its way is given up.
        ++generation_;
        probe_.Cancel();
        spareMedia_.reset();
        FreeInner();
        // Calls ChangeState directly rather than Report, as the single-shot timer has already run
        // out and needs no stopping.
        ChangeState(psError);
    });
}

TPagePlayer::~TPagePlayer()
{
    ++generation_;
    probe_.Cancel();
    openTimer_.stop();
    FreeInner();
}

void TPagePlayer::SetPage(const std::string& page, char kind)
{
    Page = page;
    Kind = kind;
}

// A plain web page without a page address has its stream address asked. An address that is not
// http or https gives "", and Open then goes straight to PlayPage without a probe.
std::string TPagePlayer::AskedAddress(const std::string& page, char kind, const std::string& url)
{
    // The address the page engine would show.
    const std::string address = page.empty() && kind == skWebPage ? url : page;
    return IsHttpAddress(address) ? address : std::string();
}

void TPagePlayer::Open(const std::string& url)
{
    Duration = 0;
    URL = url;
    ++generation_;
    probe_.Cancel();
    FreeInner();
    // Takes the ticket and leaves 0 behind, so a later Open without a new claim does not use it
    // again.
    mediaTicket_ = std::exchange(startTicket_, 0);
    // A bound of 0 or less leaves the open without a time limit.
    if (openBoundMs_ > 0) openTimer_.start(openBoundMs_);
    address_ = AskedAddress(Page, Kind, url);
    if (address_.empty()) {
        PlayPage();
        return;
    }
    const unsigned generation = generation_;
    probe_.Start(address_, options_.netSettings().httpProxy,
                 [this, generation](TAddressAnswer answer) {
                     if (generation == generation_) Answered(answer);
                 });
    // The answer comes on the probe's own thread meanwhile.
    if (!spareMedia_) spareMedia_ = MakeMedia();
    GiveSound(*spareMedia_);
    if (mediaTicket_ != 0) spareMedia_->ClaimStart(mediaTicket_);
}

void TPagePlayer::Answered(TAddressAnswer answer)
{
    StartMark("the address answered");
    switch (answer) {
        case TAddressAnswer::Media:
            PlayMedia();
            break;
        case TAddressAnswer::Page:
            PlayPage();
            break;
        // An answer that is neither media nor a page is reported as an error at once, without
        // waiting for the timer.
        default:
            spareMedia_.reset();
            Report(psError);
            break;
    }
}

std::unique_ptr<TPlayer> TPagePlayer::MakeMedia()
{
    auto engine = std::make_unique<TWMPlayer>(this, dispatch_, options_);
    // Stays hidden until Use shows it, so it does not cover the frame while the address is being
    // asked.
    engine->hide();
    return engine;
}

void TPagePlayer::PlayMedia()
{
    // The move leaves spareMedia_ null, so the sound setters below do not reach the same engine
    // twice.
    Use(spareMedia_ ? std::move(spareMedia_) : MakeMedia());
    // The ticket goes to whichever engine was taken, the spare or one made on the spot, and
    // mediaTicket_ falls back to 0.
    inner_->ClaimStart(std::exchange(mediaTicket_, 0));
    inner_->Open(address_);
}

void TPagePlayer::PlayPage()
{
    // May also be a spare from an earlier Open that was replaced before its answer came.
    spareMedia_.reset();
    // The page engine is loaded now, the first time a page is needed; without it the address
    // fails over at once.
    IPageModule* pages = PageModule();
    if (!pages) {
        Report(psError);
        return;
    }
    // The open is bounded here, as a whole.
    std::unique_ptr<TPlayer> engine = pages->CreateWebPlayer(*this, dispatch_, options_, 0, Kind);
    // A plain page's address that answered with a page is shown itself: in the plain page's frame
    // its media object would be out of reach of the page's own document.
    const bool plainPage = Page.empty() && Kind == skWebPage && !address_.empty();
    pages->SetPage(*engine, plainPage ? address_ : Page, Kind);
    Use(std::move(engine));
    // Comes last, so that the page, the state callback and the sound are in place before the
    // engine begins to report.
    inner_->Open(URL);
}

void TPagePlayer::Use(std::unique_ptr<TPlayer> engine)
{
    inner_ = std::move(engine);
    const unsigned generation = generation_;
    inner_->OnStateChange = [this, generation](TPlayer* sender, int state) {
        if (generation != generation_) return;
        // Copied before Report, so a listener that reads this player during the state change sees
        // the inner engine's current details.
        Duration = sender->Duration;
        Title = sender->Title;
        Author = sender->Author;
        Copyright = sender->Copyright;
        Report(state);
    };
    inner_->ShowVideo = ShowVideo;
    GiveSound(*inner_);
    inner_->setGeometry(rect());
    inner_->show();
}

void TPagePlayer::GiveSound(TPlayer& engine)
{
    engine.SetMute(Mute);
    engine.SetVolume(Volume);
    engine.SetBalance(Balance);
}

void TPagePlayer::FreeInner()
{
    if (!inner_) return;
    // Taken off first, so a state the engine reports while it is being destroyed does not reach
    // this player.
    inner_->OnStateChange = nullptr;
    inner_.reset();
}

void TPagePlayer::Report(int state)
{
    // The timer is stopped before the state is told: a listener that opens another address inside
    // ChangeState would otherwise have its new timer stopped.
    if (EndsOpen(state)) EndOpen();
    ChangeState(state);
}

void TPagePlayer::EndOpen()
{
    openTimer_.stop();
}

void TPagePlayer::Stop()
{
    ++generation_;
    probe_.Cancel();
    EndOpen();
    spareMedia_.reset();
    FreeInner();
}

void TPagePlayer::SetBalance(int value)
{
    // Kept here as well, because GiveSound copies the stored value into engines that come into use
    // later.
    Balance = value;
    if (inner_) inner_->SetBalance(value);
    if (spareMedia_) spareMedia_->SetBalance(value);
}

void TPagePlayer::SetVolume(int value)
{
    Volume = value;
    if (inner_) inner_->SetVolume(value);
    if (spareMedia_) spareMedia_->SetVolume(value);
}

void TPagePlayer::SetMute(bool value)
{
    Mute = value;
    if (inner_) inner_->SetMute(value);
    if (spareMedia_) spareMedia_->SetMute(value);
}

int TPagePlayer::GetPosition()
{
    // While the address is being asked there is no inner engine, so this and the getters below
    // answer 0 or false.
    return inner_ ? inner_->GetPosition() : 0;
}

void TPagePlayer::SetPosition(int position)
{
    if (inner_) inner_->SetPosition(position);
}

int TPagePlayer::GetBitRate()
{
    return inner_ ? inner_->GetBitRate() : 0;
}

int TPagePlayer::GetBufferingProgress()
{
    return inner_ ? inner_->GetBufferingProgress() : 0;
}

int TPagePlayer::GetVideoHeight()
{
    return inner_ ? inner_->GetVideoHeight() : 0;
}

int TPagePlayer::GetVideoWidth()
{
    return inner_ ? inner_->GetVideoWidth() : 0;
}

bool TPagePlayer::GetFullScreen()
{
    return inner_ && inner_->GetFullScreen();
}

void TPagePlayer::SetFullScreen(bool value)
{
    if (inner_) inner_->SetFullScreen(value);
}

bool TPagePlayer::IsPlaying()
{
    return inner_ && inner_->IsPlaying();
}

bool TPagePlayer::HasVideo()
{
    return inner_ && inner_->HasVideo();
}

void TPagePlayer::RefreshVideo()
{
    if (inner_) inner_->RefreshVideo();
}

void TPagePlayer::Play()
{
    // Without an inner engine, as after Stop, this does nothing; it does not open URL again.
    if (inner_) inner_->Play();
}

void TPagePlayer::Pause()
{
    if (inner_) inner_->Pause();
}

void TPagePlayer::Next()
{
    if (inner_) inner_->Next();
}

void TPagePlayer::Previous()
{
    if (inner_) inner_->Previous();
}

}  // namespace sorvel
