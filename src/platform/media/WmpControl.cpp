/*
 * Turns calls on the control into commands for an MpvCore, and the core's news into open states,
 * play states and the error event. An open runs from setURL or play through Open to LoadResolved,
 * with a fetch and a parse in between when the address names a play list. From then on the
 * Listener moves the shared flags loaded_, started_, failed_ and active_, and the play state
 * follows from them and the core's snapshot. Controls, Settings, Network and Media hold a
 * reference to the control and read that same state. The core may be null, so code that reaches it
 * tests the pointer first.
 */
#include "platform/media/WmpControl.h"

#include <cmath>
#include <utility>

#include "platform/PascalStr.h"
#include "platform/media/AsxPlayList.h"
#include "platform/media/PlayListText.h"

namespace sorvel {
namespace {

// Where a list's text is fetched from. A Windows Media server answers its own protocol and HTTP
// on the same address, and a list is fetched over HTTP as the player would roll over to it.
std::string ListFetchAddress(const std::string& url)
{
    for (const char* scheme : {"mms://", "mmsh://", "mmst://"})
        if (StartsText(scheme, url)) return "http://" + url.substr(std::string_view(scheme).size());
    return url;
}

// An absent key and an empty value both give an empty string, which getItemInfo takes as the cue
// to try its second key.
std::string MetadataValue(const MpvSnapshot& s, std::string_view key)
{
    for (const auto& [k, v] : s.metadata)
        if (SameText(k, key)) return v;
    return {};
}

}  // namespace

class WmpControl::Listener final : public IMpvListener {
public:
    explicit Listener(WmpControl& c) : c_(c) {}

    void MpvEntryStarted() override
    {
        c_.loaded_ = false;
        c_.started_ = false;
        // The new entry wipes the failure of the one before, so a list whose first entry fails and
        // whose second plays through ends in Stopped, not in the media error.
        c_.failed_ = false;
        c_.SetOpenState(WmpOpenState::MediaOpening);
    }
    void MpvEntryLoaded() override
    {
        // Set before the event goes out: a handler that asks for the duration or picture size
        // would get 0 while this is false.
        c_.loaded_ = true;
        c_.SetOpenState(WmpOpenState::MediaOpen);
        c_.UpdatePlayState();
    }
    void MpvPlaybackStarted() override
    {
        c_.started_ = true;
        c_.UpdatePlayState();
    }
    void MpvEntryEnded(MpvEndReason reason) override
    {
        c_.loaded_ = false;
        // Any other reason only clears loaded_; no state is reported for it here.
        if (reason == MpvEndReason::Eof)
            c_.SetPlayState(WmpPlayState::MediaEnded);
        else if (reason == MpvEndReason::Error)
            c_.failed_ = true;  // reported once nothing else of the list plays
    }
    void MpvIdle() override
    {
        // Cleared before the report, so a handler of Stopped can call play() and have the address
        // opened again.
        c_.active_ = false;
        if (c_.failed_)
            c_.FailMedia();
        else
            c_.SetPlayState(WmpPlayState::Stopped);
    }
    void MpvPropertyChanged(MpvProperty property) override
    {
        if (property == MpvProperty::Pause || property == MpvProperty::PausedForCache)
            c_.UpdatePlayState();
    }

private:
    WmpControl& c_;
};

WmpControl::WmpControl(QWidget* parent, IDispatcher& dispatcher, WmpControlOptions options)
    : QWidget(parent),
      dispatcher_(dispatcher),
      options_(std::move(options)),
      listener_(std::make_unique<Listener>(*this))
{
    // Here, not among the initialisers: the lifetime, the last member, exists only now.
    mailbox_ = std::make_shared<WorkerMailbox>(dispatcher_, lifetime_.Token());
    // Started last because it is handed the listener. A null result is what Ok() reports as false.
    core_ = StartControlCore(*this, dispatcher_, options_, *listener_, Qt::black);
}

WmpControl::~WmpControl()
{
    mailbox_->Close();
    // The handlers are emptied before the core goes, so news that comes while it shuts down cannot
    // reach an owner that may itself be going away. The core is dropped here, while the listener
    // and the flags it writes still exist.
    OnOpenStateChange = nullptr;
    OnPlayStateChange = nullptr;
    OnMediaError = nullptr;
    core_.reset();
}

bool WmpControl::Ok() const
{
    return core_ != nullptr;
}

void WmpControl::setURL(const std::string& url)
{
    url_ = url;
    if (url_.empty()) {
        // A list text still on its way for the old address no longer matches the number and is
        // dropped.
        ++attempt_;
        if (core_) core_->Stop();
        active_ = loaded_ = false;
        return;
    }
    // Without autoStart the address is only stored, and play() opens it.
    if (autoStart_) Open();
}

void WmpControl::ClaimStart(TStartTicket ticket)
{
    startTicket_ = ticket;
    if (core_) core_->TakeStartSound(ticket);
}

bool WmpControl::LoadsAtOnce(const std::string& url)
{
    return !IsAsxPlayListUrl(url);
}

void WmpControl::Open()
{
    // Taking the ticket also clears it, so it serves one open only. A play list uses it up too,
    // though LoadResolved is then called without it.
    const TStartTicket ticket = std::exchange(startTicket_, 0);
    const int attempt = ++attempt_;
    active_ = true;
    loaded_ = started_ = failed_ = false;
    SetPlayState(WmpPlayState::Transitioning);
    SetOpenState(WmpOpenState::MediaConnecting);
    if (LoadsAtOnce(url_)) {
        LoadResolved({url_}, ticket);
        return;
    }
    // What played before falls silent now: its end must not be reported while the list is
    // fetched. The list is fetched off the main thread; its answer is dropped when another open
    // or a stop came first, or when the control is gone.
    if (core_) core_->Stop();
    // Relative entries are resolved against where the text came from.
    const std::string listUrl = ListFetchAddress(url_);
    // listUrl is captured by value because url_ can change before the text arrives: setURL without
    // autoStart stores a new address and leaves attempt_ alone.
    FetchListText(listUrl, options_.fetchText, mailbox_,
                  [this, attempt, listUrl](const std::string& text) {
                      // If this open was number 4 and stop() has since made it 5, the answer
                      // belongs to an abandoned open and changes nothing.
                      if (attempt != attempt_) return;
                      const auto urls = ParseAsxPlayList(text, listUrl);
                      if (urls.empty())
                          FailMedia();
                      else
                          LoadResolved(urls);
                  });
}

void WmpControl::LoadResolved(const std::vector<std::string>& urls, TStartTicket ticket)
{
    // Asked for at every load, so changed network settings count from the next open on.
    const MpvNetSettings net = options_.netSettings ? options_.netSettings() : MpvNetSettings{};
    // A missing core ends up here as well, so opening on a control that could not start raises the
    // media error.
    if (!core_ || !core_->LoadFiles(urls, net, ticket)) FailMedia();
}

// Writes both states directly instead of through the setters, so only OnMediaError is raised. With
// the states back at Undefined, the next open reports Transitioning and MediaConnecting afresh.
// Everything is reset before the handler runs, so it may set another URL.
void WmpControl::FailMedia()
{
    active_ = loaded_ = failed_ = false;
    playState_ = WmpPlayState::Undefined;
    openState_ = WmpOpenState::Undefined;
    if (OnMediaError) OnMediaError();
}

// Repeats are swallowed, and the state is stored before the handler runs, so openState() read
// inside it gives the new value. SetPlayState works the same way.
void WmpControl::SetOpenState(int state)
{
    if (state == openState_) return;
    openState_ = state;
    if (OnOpenStateChange) OnOpenStateChange(state);
}

void WmpControl::SetPlayState(int state)
{
    if (state == playState_) return;
    playState_ = state;
    if (OnPlayStateChange) OnPlayStateChange(state);
}

void WmpControl::UpdatePlayState()
{
    // Until the entry is open, the state set by Open, Transitioning, stays as it is.
    if (!loaded_ || !core_) return;
    // By phase: paused, buffering, playing.
    static constexpr int kStates[] = {WmpPlayState::Paused, WmpPlayState::Buffering,
                                      WmpPlayState::Playing};
    // The phase's number is the index into the table, so the table and the phase enum must keep
    // the same order.
    SetPlayState(kStates[static_cast<int>(MediaPhaseOf(core_->Snapshot(), started_))]);
}

void WmpControl::setStretchToFit(bool value)
{
    stretchToFit_ = value;
    ApplyScaling();
}

void WmpControl::ApplyScaling()
{
    // Full screen always fits the picture to the screen; only a window may show it unscaled.
    if (core_) core_->SetUnscaled(!stretchToFit_ && !fullScreen_);
}

bool WmpControl::fullScreen() const
{
    // Both must hold, so a window that other code made full screen does not count either.
    return fullScreen_ && window()->isFullScreen();
}

void WmpControl::setFullScreen(bool value)
{
    // Must be set before ApplyScaling, which reads it.
    fullScreen_ = value;
    ApplyScaling();
    QWidget* top = window();
    // Only the full-screen flag changes: a window not shown yet takes it when it is shown, and
    // a maximised one is maximised again afterwards.
    top->setWindowState(value ? top->windowState() | Qt::WindowFullScreen
                              : top->windowState() & ~Qt::WindowFullScreen);
}

// --- controls

bool WmpControl::Controls::isAvailable(std::string_view item) const
{
    if (!c_.core_) return false;
    if (SameText(item, "play"))
        return !c_.url_.empty() && (c_.playState_ == WmpPlayState::Paused || !c_.active_);
    if (SameText(item, "pause")) return c_.playState_ == WmpPlayState::Playing;
    if (SameText(item, "stop")) return c_.active_;
    // Positions count from 0: with three entries, position 2 is the last, as 2 + 1 < 3 fails.
    if (SameText(item, "next"))
        return c_.loaded_ && c_.core_->PlaylistPos() + 1 < c_.core_->PlaylistCount();
    if (SameText(item, "previous")) return c_.loaded_ && c_.core_->PlaylistPos() > 0;
    return false;
}

void WmpControl::Controls::play()
{
    if (!c_.core_) return;
    // Resumes a paused media, otherwise opens the address if nothing is active; while connecting,
    // buffering or playing it does nothing. After a resume the new play state comes from the
    // listener, not from here.
    if (c_.playState_ == WmpPlayState::Paused)
        c_.core_->SetPause(false);
    else if (!c_.active_ && !c_.url_.empty())
        c_.Open();
}

void WmpControl::Controls::pause()
{
    if (c_.core_ && c_.playState_ == WmpPlayState::Playing) c_.core_->SetPause(true);
}

void WmpControl::Controls::stop()
{
    if (!c_.core_ || !c_.active_) return;
    // Drops a list text that is still being fetched, which would otherwise start playing after the
    // stop.
    ++c_.attempt_;
    c_.core_->Stop();
    c_.active_ = c_.loaded_ = false;
    // Reported at once, without waiting for the core; a Stopped that MpvIdle sets afterwards is a
    // repeat and raises no second event.
    c_.SetPlayState(WmpPlayState::Stopped);
}

void WmpControl::Controls::next()
{
    if (c_.core_) c_.core_->PlaylistNext();
}

void WmpControl::Controls::previous()
{
    if (c_.core_) c_.core_->PlaylistPrevious();
}

double WmpControl::Controls::currentPosition() const
{
    return c_.core_ && c_.loaded_ ? c_.core_->Snapshot().timePos : 0.0;
}

void WmpControl::Controls::setCurrentPosition(double seconds)
{
    if (c_.core_ && c_.loaded_) c_.core_->Seek(seconds);
}

// --- settings

bool WmpControl::Settings::mute() const
{
    return c_.core_ ? c_.core_->Snapshot().mute : c_.mute_;
}

void WmpControl::Settings::setMute(bool value)
{
    // Kept beside the core's own value so that the getter has an answer when there is no core;
    // volume does the same.
    c_.mute_ = value;
    if (c_.core_) c_.core_->SetMute(value);
}

int WmpControl::Settings::volume() const
{
    // The core's volume can be fractional, so it is rounded: 49.6 reads as 50.
    return c_.core_ ? static_cast<int>(std::lround(c_.core_->Snapshot().volume)) : c_.volume_;
}

void WmpControl::Settings::setVolume(int value)
{
    c_.volume_ = value;
    if (c_.core_) c_.core_->SetVolume(value);
}

void WmpControl::Settings::setBalance(int value)
{
    c_.balance_ = value;
    if (c_.core_) c_.core_->SetBalance(value);
}

// --- network

int WmpControl::Network::bitRate() const
{
    if (!c_.core_ || !c_.loaded_) return 0;
    const MpvSnapshot& s = c_.core_->Snapshot();
    return static_cast<int>(s.audioBitrate + s.videoBitrate);
}

int WmpControl::Network::bandWidth() const
{
    if (!c_.core_ || !c_.loaded_) return 0;
    // The announced rate is in kilobits, so "128" gives 128000; a missing or unreadable value
    // gives 0.
    return StrToIntDef(Trim(MetadataValue(c_.core_->Snapshot(), "icy-br")), 0) * 1000;
}

int WmpControl::Network::bufferingProgress() const
{
    return c_.core_ ? c_.core_->Snapshot().cacheBufferingState : 0;
}

// --- current media

double WmpControl::Media::duration() const
{
    if (!c_.core_ || !c_.loaded_) return 0;
    const MpvSnapshot& s = c_.core_->Snapshot();
    return s.seekable ? s.duration : 0.0;
}

int WmpControl::Media::imageSourceWidth() const
{
    return c_.core_ && c_.loaded_ ? c_.core_->Snapshot().videoWidth : 0;
}

int WmpControl::Media::imageSourceHeight() const
{
    return c_.core_ && c_.loaded_ ? c_.core_->Snapshot().videoHeight : 0;
}

std::string WmpControl::Media::getItemInfo(std::string_view name) const
{
    if (!c_.core_) return {};
    const MpvSnapshot& s = c_.core_->Snapshot();
    // The asked name is tried as a key first; only an empty result for Title or Author goes on to
    // another key.
    std::string value = MetadataValue(s, name);
    if (value.empty() && SameText(name, "Title")) value = MetadataValue(s, "icy-name");
    if (value.empty() && SameText(name, "Author")) value = MetadataValue(s, "artist");
    return value;
}

}  // namespace sorvel
