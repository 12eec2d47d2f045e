/*
 * Puts a media player control behind the TPlayer interface. The constructor builds the control,
 * sets it up and hooks its events; after that, calls to open, seek or drive playback are forwarded
 * to it. Events come back as numbers, pass through two code tables and end in ChangeState, once
 * the media details are read or the sound and picture are set up. Volume, mute and balance live in
 * the player's own fields and are handed over again when playing starts. If the control could not
 * be made, control_ stays null, calls skip it and the getters return zero or false.
 */
#include "engines/WMPlayerU.h"

#include <QVBoxLayout>

#include <cmath>

#include "platform/PascalStr.h"

namespace sorvel {
namespace {

int SecondsToMs(double seconds)
{
    // Rounds to the nearest millisecond instead of cutting off: 0.0296 s gives 30, not 29.
    return static_cast<int>(std::lround(seconds * 1000));
}

// The file-name part of an address without its extension: the title of media that names none.
std::string TitleFromUrl(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int WmpOpenStateToPlayerState(int openState)
{
    // Codes outside the table give -1, which ControlOpenStateChange drops without a report.
    switch (openState) {
        case 9:
        case 10:
            return psConnecting;
        case 12:
            return psOpening;
        case 13:
            return psMediaOpen;
        default:
            return -1;
    }
}

int WmpPlayStateToPlayerState(int playState)
{
    switch (playState) {
        case 1:
            return psStopped;
        case 2:
            return psPaused;
        case 3:
            return psPlaying;
        case 6:
            return psBuffering;
        case 7:
        case 11:
            return psConnecting;
        case 8:
            return psMediaEnded;
        default:
            return -1;
    }
}

UrlTextFetcher PlayListTextFetcher(int timeoutMs)
{
    return TimedUrlTextFetcher(timeoutMs);
}

TWMPlayer::TWMPlayer(QWidget* owner, IDispatcher& dispatcher, WmpControlOptions options)
    : TPlayer(owner, dispatcher)
{
    // Only hooks left empty are filled in, and this must come before options is moved into the
    // control.
    if (!options.netSettings)
        options.netSettings = [] { return PlayerNetSettings(TEngineClass::WindowsMedia); };
    if (!options.fetchText) options.fetchText = PlayListTextFetcher();
    auto control = std::make_unique<WmpControl>(this, dispatcher, std::move(options));
    // A control that is not Ok is destroyed when the constructor returns; control_ is then null
    // and IsReady answers false.
    if (control->Ok()) {
        control_ = std::move(control);
        auto* layout = new QVBoxLayout(this);  // owned by the frame
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control_.get());
        control_->setStretchToFit(true);
        control_->setUiMode("none");
        // Stays hidden until SetUpPlaying finds a picture to show.
        control_->hide();
        control_->settings().setEnableErrorDialogs(false);
        control_->settings().setAutoStart(true);
        control_->OnOpenStateChange = [this](int s) { ControlOpenStateChange(s); };
        control_->OnPlayStateChange = [this](int s) { ControlPlayStateChange(s); };
        control_->OnMediaError = [this] { ControlMediaError(); };
    }
    // The video window handles mouse and keys itself.
    setEnabled(false);
}

TWMPlayer::~TWMPlayer()
{
    // The control is destroyed after this body has run, so an event raised while it closes would
    // otherwise call into a half-destroyed player.
    if (control_) {
        control_->OnOpenStateChange = nullptr;
        control_->OnPlayStateChange = nullptr;
        control_->OnMediaError = nullptr;
    }
}

void TWMPlayer::SetBalance(int value)
{
    Balance = value;
    if (control_) control_->settings().setBalance(value);
}

void TWMPlayer::SetVolume(int value)
{
    Volume = value;
    // While muted the value is only remembered; SetMute(false) passes it on.
    if (control_ && !Mute) control_->settings().setVolume(value);
}

void TWMPlayer::SetMute(bool value)
{
    Mute = value;
    if (!control_) return;
    control_->settings().setMute(value);
    if (!value) control_->settings().setVolume(Volume);
}

int TWMPlayer::GetPosition()
{
    return control_ ? SecondsToMs(control_->controls().currentPosition()) : 0;
}

void TWMPlayer::SetPosition(int position)
{
    // Dividing by 1000.0 keeps the fraction: 1500 gives 1.5 s, where integer division would give
    // 1.
    if (control_) control_->controls().setCurrentPosition(position / 1000.0);
}

void TWMPlayer::Open(const std::string& url)
{
    URL = url;
    if (control_) control_->setURL(url);
}

void TWMPlayer::ClaimStart(TStartTicket ticket)
{
    if (control_) control_->ClaimStart(ticket);
}

int TWMPlayer::GetBitRate()
{
    if (!control_) return 0;
    const int rate = control_->network().bitRate();
    // Falls back to the bandwidth figure while the control gives no positive bit rate.
    return rate > 0 ? rate : control_->network().bandWidth();
}

int TWMPlayer::GetBufferingProgress()
{
    return control_ ? control_->network().bufferingProgress() : 0;
}

int TWMPlayer::GetVideoHeight()
{
    return control_ ? control_->currentMedia().imageSourceHeight() : 0;
}

int TWMPlayer::GetVideoWidth()
{
    return control_ ? control_->currentMedia().imageSourceWidth() : 0;
}

bool TWMPlayer::GetFullScreen()
{
    return control_ && control_->fullScreen();
}

void TWMPlayer::SetFullScreen(bool value)
{
    if (!control_) return;
    control_->setFullScreen(value);
    control_->setStretchToFit(!value);
}

bool TWMPlayer::IsPlaying()
{
    // Playing is judged by whether the control offers "pause", not by the last state reported.
    return control_ && control_->controls().isAvailable("pause");
}

void TWMPlayer::Play()
{
    if (control_ && control_->controls().isAvailable("play")) control_->controls().play();
}

void TWMPlayer::Pause()
{
    if (control_ && control_->controls().isAvailable("pause")) control_->controls().pause();
}

void TWMPlayer::Stop()
{
    if (control_ && control_->controls().isAvailable("stop")) control_->controls().stop();
}

void TWMPlayer::Next()
{
    if (control_ && control_->controls().isAvailable("next")) control_->controls().next();
}

void TWMPlayer::Previous()
{
    if (control_ && control_->controls().isAvailable("previous")) control_->controls().previous();
}

bool TWMPlayer::IsReady()
{
    return control_ != nullptr;
}

bool TWMPlayer::HasVideo()
{
    // isHidden tells only whether the control itself was hidden, so the answer stays the same
    // while a parent window is not shown.
    return control_ && !control_->isHidden();
}

void TWMPlayer::ControlOpenStateChange(int newState)
{
    const int state = WmpOpenStateToPlayerState(newState);
    // Read before the state is reported, so that whoever reacts to psMediaOpen already finds the
    // new title and duration.
    if (state == psMediaOpen) ReadMediaInfo();
    if (state >= 0) ChangeState(state);
}

void TWMPlayer::ReadMediaInfo()
{
    WmpControl::Media& media = control_->currentMedia();
    Duration = SecondsToMs(media.duration());
    Title = media.getItemInfo("Title");
    if (Title.empty()) Title = TitleFromUrl(control_->URL());
    Author = media.getItemInfo("Author");
    Copyright = media.getItemInfo("Copyright");
}

void TWMPlayer::ControlPlayStateChange(int newState)
{
    const int state = WmpPlayStateToPlayerState(newState);
    if (state == psPlaying) SetUpPlaying();
    if (state >= 0) ChangeState(state);
}

void TWMPlayer::SetUpPlaying()
{
    // Values set before playing are applied again here. The order of volume and mute does no harm:
    // SetVolume holds back while muted, and SetMute sends the volume once more when not.
    SetVolume(Volume);
    SetMute(Mute);
    SetBalance(Balance);
    Duration = SecondsToMs(control_->currentMedia().duration());
    // Both sizes must be above zero; sound without a picture hides the control, which also makes
    // HasVideo false.
    if (ShowVideo && GetVideoWidth() > 0 && GetVideoHeight() > 0) {
        control_->setUiMode("none");
        control_->show();
    } else {
        control_->setUiMode("Invisible");
        control_->hide();
    }
}

void TWMPlayer::ControlMediaError()
{
    ChangeState(psError);
}

}  // namespace sorvel
