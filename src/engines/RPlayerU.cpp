/*
 * Drives a RealAudioControl and turns its events into the shared states. Open raises Swapping,
 * which makes Report drop states until buffering, playing or an opened clip lowers it; errors and
 * the opened clip go to ChangeState directly. Volume and mute are kept in the frame's fields and
 * applied again when a clip starts to play. If the control couldn't be made, control_ stays null
 * and the commands do nothing.
 */
#include "engines/RPlayerU.h"

#include <QVBoxLayout>

#include "engines/ProxyU.h"
#include "engines/WMPlayerU.h"
#include "platform/PascalStr.h"

namespace sorvel {

int RealPlayStateToPlayerState(int playState)
{
    switch (playState) {
        case RealPlayState::Stopped:
            return psStopped;
        case RealPlayState::Contacting:
            return psConnecting;
        case RealPlayState::Buffering:
            return psBuffering;
        case RealPlayState::Playing:
            return psPlaying;
        case RealPlayState::Paused:
            return psPaused;
        default:
            return -1;
    }
}

TRPlayer::TRPlayer(QWidget* owner, IDispatcher& dispatcher, MediaControlOptions options)
    : TPlayer(owner, dispatcher)
{
    // Defaults fill only the hooks the caller left null, and must be set before options is moved
    // into the control.
    if (!options.netSettings)
        options.netSettings = [] { return PlayerNetSettings(TEngineClass::Real); };
    if (!options.fetchText) options.fetchText = PlayListTextFetcher();
    auto control = std::make_unique<RealAudioControl>(this, dispatcher, std::move(options));
    // A control that isn't Ok is never stored and is freed when the constructor ends.
    if (control->Ok()) {
        control_ = std::move(control);
        control_->SetControls("ImageWindow");
        auto* layout = new QVBoxLayout(this);  // owned by the frame
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control_.get());
        control_->hide();  // shown once a clip with a picture plays
        control_->SetImageStatus(false);
        control_->SetNoLogo(false);
        control_->SetEnableMessageBox(false);
        control_->OnPlayStateChange = [this](int s) { ControlPlayStateChange(s); };
        control_->OnBuffering = [this](int, int percent) { BufferPercent = percent; };
        // Goes past Report on purpose: a failure while Swapping is on must still be heard, or the
        // open would give no final state.
        control_->OnErrorMessage = [this](const std::string&) { ChangeState(psError); };
        control_->OnTitleChange = [this](const std::string& t) { Title = t; };
        control_->OnAuthorChange = [this](const std::string& a) { Author = a; };
        control_->OnCopyrightChange = [this](const std::string& c) { Copyright = c; };
        control_->OnClipOpened = [this](const std::string& name, const std::string&) {
            ControlClipOpened(name);
        };
        // Through Report, so the old clip closing during a swap isn't taken for the end of the new
        // one.
        control_->OnClipClosed = [this] { Report(psMediaEnded); };
    }
    // The video window handles mouse and keys itself.
    setEnabled(false);
}

TRPlayer::~TRPlayer()
{
    // The control is a member, so it is destroyed after this body, when the engine is already
    // partly gone. With the handlers cleared, an event it raises then can't call back into the
    // engine.
    Swapping = true;
    if (!control_) return;
    control_->OnPlayStateChange = nullptr;
    control_->OnBuffering = nullptr;
    control_->OnErrorMessage = nullptr;
    control_->OnTitleChange = control_->OnAuthorChange = control_->OnCopyrightChange = nullptr;
    control_->OnClipOpened = nullptr;
    control_->OnClipClosed = nullptr;
}

void TRPlayer::Report(int state)
{
    if (!Swapping) ChangeState(state);
}

void TRPlayer::SetVolume(int value)
{
    Volume = value;
    // While muted the value is only stored. SetVolume(30) under mute reaches the control when
    // SetMute(false) passes Volume on.
    if (control_ && !Mute) control_->SetVolume(value);
}

void TRPlayer::SetMute(bool value)
{
    Mute = value;
    if (!control_) return;
    control_->SetMute(value);
    if (!value) control_->SetVolume(Volume);
}

int TRPlayer::GetPosition()
{
    return control_ ? control_->GetPosition() : 0;
}

void TRPlayer::SetPosition(int position)
{
    if (control_) control_->SetPosition(position);
}

void TRPlayer::Open(const std::string& url)
{
    URL = url;
    if (!control_) return;
    // Raised before the stop below, so that stop isn't reported as the end of the new open.
    Swapping = true;
    // The same clip again is stopped and cleared first, so that it opens anew.
    const std::string source = control_->Source();
    if (source == url || source == "file://" + url) {
        if (control_->GetPlayState() != RealPlayState::Stopped) control_->DoStop();
        control_->SetSource("");
    }
    // ControlClipOpened makes up a title only when Title is empty, so a title left from the last
    // clip would stick.
    Copyright.clear();
    Author.clear();
    Title.clear();
    control_->SetSource(url);
    control_->DoPlay();
}

int TRPlayer::GetBitRate()
{
    if (!control_) return 0;
    const int current = control_->GetBandwidthCurrent();
    // Below 1 there is no current rate to show, and the average stands in.
    return current >= 1 ? current : control_->GetBandwidthAverage();
}

int TRPlayer::GetVideoHeight()
{
    return control_ ? control_->GetClipHeight() : 0;
}

int TRPlayer::GetVideoWidth()
{
    return control_ ? control_->GetClipWidth() : 0;
}

bool TRPlayer::GetFullScreen()
{
    return control_ && control_->GetFullScreen();
}

void TRPlayer::SetFullScreen(bool value)
{
    if (!control_) return;
    if (value)
        control_->SetFullScreen();
    else
        control_->SetOriginalSize();
}

bool TRPlayer::IsPlaying()
{
    return control_ && control_->CanPause();
}

void TRPlayer::Play()
{
    if (control_) control_->DoPlay();
}

void TRPlayer::Pause()
{
    if (control_) control_->DoPause();
}

void TRPlayer::Stop()
{
    if (control_) control_->DoStop();
}

void TRPlayer::Next()
{
    if (control_) control_->DoNextItem();
}

void TRPlayer::Previous()
{
    if (control_) control_->DoPrevItem();
}

bool TRPlayer::HasVideo()
{
    // isHidden tells the control's own flag, set in SetUpPlaying, so the answer holds even while
    // the frame around it is hidden.
    return control_ && !control_->isHidden();
}

void TRPlayer::ControlPlayStateChange(int newState)
{
    switch (newState) {
        case RealPlayState::Buffering:
            // Lowered before the Report below, so this buffering is itself reported. Stopped and
            // contacting leave Swapping as it is and are dropped during a swap.
            Swapping = false;
            break;
        case RealPlayState::Playing:
            SetUpPlaying();
            break;
        default:
            break;
    }
    const int state = RealPlayStateToPlayerState(newState);
    if (state >= 0) Report(state);
}

void TRPlayer::SetUpPlaying()
{
    // Under mute this call leaves the control alone; SetMute then applies the mute, or the volume
    // when there is none.
    SetVolume(Volume);
    SetMute(Mute);
    SetBalance(Balance);
    Swapping = false;
    Duration = control_->GetLength();
    // Decided anew for each clip that plays: one without a picture hides the control an earlier
    // clip had shown.
    control_->setVisible(ShowVideo && GetVideoWidth() > 0 && GetVideoHeight() > 0);
}

void TRPlayer::ControlClipOpened(const std::string& shortClipName)
{
    Swapping = false;
    Duration = control_->GetLength();
    if (Title.empty()) {
        if (shortClipName.find("file://") != std::string::npos) {
            const std::string name = ExtractFileName(shortClipName);
            const size_t dot = name.rfind('.');
            // Cut at the last dot only: "song.live.rm" becomes "song.live".
            Title = dot == std::string::npos ? name : name.substr(0, dot);
        } else {
            Title = shortClipName;
        }
    }
    ChangeState(psMediaOpen);
}

}  // namespace sorvel
