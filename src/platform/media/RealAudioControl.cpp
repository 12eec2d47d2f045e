/*
 * Turns the control's calls into commands for a libmpv core, and the core's events, received by
 * the nested listener, into play states and clip events. A play request either loads the source
 * directly or first fetches and parses a list, and both ways end in the same load. The flags for
 * active, loaded, started and failed are shared by the calls and the listener and decide what is
 * reported. Answers that arrive later carry the attempt number they were made under and are
 * dropped once it has changed.
 */
#include "platform/media/RealAudioControl.h"

#include <cmath>

#include "platform/PascalStr.h"
#include "platform/media/AsxPlayList.h"

namespace sorvel {
namespace {

// The protocol of the old servers; no player here speaks it.
bool IsPnmAddress(std::string_view url)
{
    return StartsText("pnm:", Trim(url));
}

// Takes the first entry whose key matches, and gives an empty string when there is none, which
// callers treat as "not announced".
std::string MetadataValue(const MpvSnapshot& s, std::string_view key)
{
    for (const auto& [k, v] : s.metadata)
        if (SameText(k, key)) return v;
    return {};
}

// The clip's short name: a local file as a "file://" address, a stream by its last path part.
std::string ShortClipName(const std::string& url)
{
    if (IsLocalAddress(url)) return StartsText("file://", url) ? url : "file://" + url;
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? url : name;
}

}  // namespace

bool IsRealPlayListUrl(std::string_view url)
{
    const std::string_view path = url.substr(0, url.find_first_of("?#"));
    return EndsText(".ram", path) || EndsText(".rpm", path);
}

std::vector<std::string> ParseRealPlayList(std::string_view text, const std::string& listUrl)
{
    const bool remote = !IsLocalAddress(listUrl);
    std::vector<std::string> urls;
    for (const std::string& raw : SplitString(text, "\n")) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line == "--stop--") break;
        if (IsPnmAddress(line)) continue;
        // A list from the network must not make the player open files of this machine.
        if (remote && !IsNetworkStreamAddress(line)) continue;
        urls.push_back(line);
    }
    return urls;
}

class RealAudioControl::Listener final : public IMpvListener {
public:
    explicit Listener(RealAudioControl& c) : c_(c) {}

    // Both flags describe the current entry only, so they start over with each one of a list.
    void MpvEntryStarted() override { c_.loaded_ = c_.started_ = false; }
    void MpvEntryLoaded() override
    {
        c_.loaded_ = true;
        c_.failed_ = false;  // an entry of the list plays: the list has not failed
        c_.ReportClipOpened();
        c_.UpdatePlayState();
    }
    void MpvPlaybackStarted() override
    {
        c_.started_ = true;
        c_.UpdatePlayState();
    }
    void MpvEntryEnded(MpvEndReason reason) override
    {
        const bool wasOpen = c_.loaded_;
        // A live stream has no natural end, so an end of file after it was heard counts as a lost
        // connection; for a finite clip the same reason is a normal end.
        const bool brokeOff = reason == MpvEndReason::Eof && c_.started_ && c_.core_ &&
                              MpvIsLive(c_.core_->Snapshot());
        // Cleared before the closed event, so a handler that asks for position or length gets 0;
        // the copy above remembers that the clip was open.
        c_.loaded_ = false;
        if (reason == MpvEndReason::Error || brokeOff)
            c_.failed_ = true;  // reported once nothing else of the list plays
        else if (wasOpen && c_.OnClipClosed)
            c_.OnClipClosed();
    }
    void MpvIdle() override
    {
        // Cleared before any event is raised, so a handler may call DoPlay again and have it open
        // the source.
        c_.active_ = false;
        if (c_.failed_)
            c_.Fail(c_.started_ ? "The connection to the server was lost."
                                : "The clip could not be played.");
        else
            c_.SetPlayState(RealPlayState::Stopped);
    }
    void MpvPropertyChanged(MpvProperty property) override
    {
        if (property == MpvProperty::Pause || property == MpvProperty::PausedForCache)
            c_.UpdatePlayState();
        if (property == MpvProperty::CacheBufferingState && c_.loaded_) {
            const int percent = c_.core_->Snapshot().cacheBufferingState;
            // Only a changed percentage is reported. Each open resets the last value to -1, so
            // even a first 0 gets through.
            if (percent != c_.lastBuffering_ && c_.OnBuffering) {
                c_.lastBuffering_ = percent;
                c_.OnBuffering(0, percent);
            }
        }
    }

private:
    RealAudioControl& c_;
};

RealAudioControl::RealAudioControl(QWidget* parent, IDispatcher& dispatcher,
                                   MediaControlOptions options)
    : QWidget(parent),
      dispatcher_(dispatcher),
      options_(std::move(options)),
      listener_(std::make_unique<Listener>(*this))
{
    // Here, not among the initialisers: the lifetime, the last member, exists only now.
    mailbox_ = std::make_shared<WorkerMailbox>(dispatcher_, lifetime_.Token());
    core_ = StartControlCore(*this, dispatcher_, options_, *listener_, Qt::black);
}

RealAudioControl::~RealAudioControl()
{
    // Closed first, so a worker still fetching a list can no longer post. The handlers are then
    // emptied before the core goes, so nothing raised during its shutdown reaches the owner, and
    // the core is released while the members its listener writes to still exist.
    mailbox_->Close();
    OnPlayStateChange = nullptr;
    OnBuffering = nullptr;
    OnErrorMessage = nullptr;
    OnTitleChange = OnAuthorChange = OnCopyrightChange = nullptr;
    OnClipOpened = nullptr;
    OnClipClosed = nullptr;
    core_.reset();
}

void RealAudioControl::SetSource(const std::string& source)
{
    // Setting the same source again neither stops nor restarts what plays.
    if (source == source_) return;
    source_ = source;
    // Another clip (or none) replaces what plays: the old one stops and says nothing more.
    ++attempt_;
    if (core_ && active_) core_->Stop();
    active_ = loaded_ = false;
    SetPlayState(RealPlayState::Stopped);
}

void RealAudioControl::DoPlay()
{
    if (!core_) return;
    // A paused clip resumes where it is. In the other states an active attempt makes the call do
    // nothing, so repeated calls do not reopen the stream.
    if (playState_ == RealPlayState::Paused) {
        core_->SetPause(false);
        return;
    }
    if (!active_ && !source_.empty()) Open();
}

void RealAudioControl::Open()
{
    // The local copy is what the fetch callback compares later; the member moves on with the next
    // open, stop or change of source.
    const int attempt = ++attempt_;
    active_ = true;
    loaded_ = started_ = failed_ = false;
    lastBuffering_ = -1;
    SetPlayState(RealPlayState::Contacting);
    // Checked after the contacting state is reported, so the caller sees state 1 and then the
    // error, as with other failures.
    if (IsPnmAddress(source_)) {
        FailLater("The protocol of this address is not supported.");
        return;
    }
    if (!IsRealPlayListUrl(source_)) {
        LoadResolved({source_});
        return;
    }
    // What played before falls silent now: its end must not be reported while the list is
    // fetched. An answer that comes after another open or a stop is dropped.
    core_->Stop();
    const std::string listUrl = source_;
    FetchListText(listUrl, options_.fetchText, mailbox_,
                  [this, attempt, listUrl](const std::string& text) {
                      if (attempt != attempt_) return;
                      const auto urls = ParseRealPlayList(text, listUrl);
                      if (urls.empty())
                          Fail("The list names nothing that can be played.");
                      else
                          LoadResolved(urls);
                  });
}

void RealAudioControl::LoadResolved(const std::vector<std::string>& urls)
{
    // Kept in load order, because ReportClipOpened uses the core's play list position as an index
    // into it.
    entries_ = urls;
    // Asked for at each load, so changed settings apply from the next one; without a provider the
    // defaults are used.
    const MpvNetSettings net = options_.netSettings ? options_.netSettings() : MpvNetSettings{};
    if (!core_->LoadFiles(urls, net)) Fail("The clip could not be played.");
}

void RealAudioControl::Fail(const std::string& text)
{
    // The error is the last word on this clip: no stopped state follows it.
    active_ = loaded_ = failed_ = false;
    // Written directly instead of through SetPlayState, so GetPlayState reads 0 without a state
    // event being raised.
    playState_ = RealPlayState::Stopped;
    if (OnErrorMessage) OnErrorMessage(text);
}

void RealAudioControl::FailLater(const std::string& text)
{
    // Never from inside the call that asked to play.
    dispatcher_.Post(lifetime_.Token(), [this, attempt = attempt_, text] {
        // A stop or a new source between the request and this call has changed the number, and the
        // error is then no longer wanted.
        if (attempt == attempt_) Fail(text);
    });
}

void RealAudioControl::SetPlayState(int state)
{
    // UpdatePlayState runs on several events that may leave the phase as it was; this keeps
    // repeats from the owner. The state is stored before the event, so a handler reading it back
    // gets the new one.
    if (state == playState_) return;
    playState_ = state;
    if (OnPlayStateChange) OnPlayStateChange(state);
}

void RealAudioControl::UpdatePlayState()
{
    // Until an entry is open the last state stands, which keeps "contacting" in place while the
    // stream connects.
    if (!loaded_ || !core_) return;
    // By phase: paused, buffering, playing.
    static constexpr int kStates[] = {RealPlayState::Paused, RealPlayState::Buffering,
                                      RealPlayState::Playing};
    // The phase serves as the index, so the table's order must stay that of the phase enumeration.
    SetPlayState(kStates[static_cast<int>(MediaPhaseOf(core_->Snapshot(), started_))]);
}

void RealAudioControl::ReportClipOpened()
{
    const MpvSnapshot& s = core_->Snapshot();
    std::string title = MetadataValue(s, "title");
    // Streams often carry no title tag, and the station name stands in for it.
    if (title.empty()) title = MetadataValue(s, "icy-name");
    std::string author = MetadataValue(s, "artist");
    if (author.empty()) author = MetadataValue(s, "author");
    const std::string copyright = MetadataValue(s, "copyright");
    if (!title.empty() && OnTitleChange) OnTitleChange(title);
    if (!author.empty() && OnAuthorChange) OnAuthorChange(author);
    if (!copyright.empty() && OnCopyrightChange) OnCopyrightChange(copyright);
    // With two entries and position 1 the event names the second entry's address, not the list's.
    // A position outside the entries falls back to the source.
    const int pos = core_->PlaylistPos();
    const std::string url =
        pos >= 0 && pos < static_cast<int>(entries_.size()) ? entries_[pos] : source_;
    if (OnClipOpened) OnClipOpened(ShortClipName(url), url);
}

void RealAudioControl::DoPause()
{
    // The state is not set here: it changes when the core reports its pause property.
    if (CanPause()) core_->SetPause(true);
}

void RealAudioControl::DoStop()
{
    if (!core_ || !active_) return;
    // Also abandons a list still being fetched and an error still waiting to be delivered.
    ++attempt_;
    core_->Stop();
    active_ = loaded_ = false;
    // Reported at once rather than on the core's idle event; a second "stopped" from there would
    // be swallowed as a repeat.
    SetPlayState(RealPlayState::Stopped);
}

void RealAudioControl::DoNextItem()
{
    // With three entries at position 2 the test is 3 < 3, so the last entry keeps playing.
    if (core_ && loaded_ && core_->PlaylistPos() + 1 < core_->PlaylistCount())
        core_->PlaylistNext();
}

void RealAudioControl::DoPrevItem()
{
    if (core_ && loaded_ && core_->PlaylistPos() > 0) core_->PlaylistPrevious();
}

int RealAudioControl::GetPosition() const
{
    // The core counts in seconds: 12.3456 becomes 12346 milliseconds.
    return core_ && loaded_ ? static_cast<int>(std::lround(core_->Snapshot().timePos * 1000)) : 0;
}

void RealAudioControl::SetPosition(int ms)
{
    if (core_ && loaded_) core_->Seek(ms / 1000.0);
}

int RealAudioControl::GetLength() const
{
    if (!core_ || !loaded_) return 0;
    const MpvSnapshot& s = core_->Snapshot();
    return s.seekable ? static_cast<int>(std::lround(s.duration * 1000)) : 0;
}

int RealAudioControl::GetClipWidth() const
{
    return core_ && loaded_ ? core_->Snapshot().videoWidth : 0;
}

int RealAudioControl::GetClipHeight() const
{
    return core_ && loaded_ ? core_->Snapshot().videoHeight : 0;
}

void RealAudioControl::SetVolume(int volume)
{
    if (core_) core_->SetVolume(volume);
}

void RealAudioControl::SetMute(bool mute)
{
    if (core_) core_->SetMute(mute);
}

int RealAudioControl::GetBandwidthCurrent() const
{
    if (!core_ || !loaded_) return 0;
    const MpvSnapshot& s = core_->Snapshot();
    return static_cast<int>(s.audioBitrate + s.videoBitrate);
}

int RealAudioControl::GetBandwidthAverage() const
{
    if (!core_ || !loaded_) return 0;
    // The station announces kilobits: "128" gives 128000, and a missing or unreadable value gives
    // 0.
    return StrToIntDef(Trim(MetadataValue(core_->Snapshot(), "icy-br")), 0) * 1000;
}

bool RealAudioControl::GetFullScreen() const
{
    // The flag alone is not enough, as the window can leave full screen by other means.
    return fullScreen_ && window()->isFullScreen();
}

void RealAudioControl::SetFullScreen()
{
    fullScreen_ = true;
    // Only the full screen bit is added, so a maximized window is still maximized once
    // SetOriginalSize removes that bit.
    window()->setWindowState(window()->windowState() | Qt::WindowFullScreen);
}

void RealAudioControl::SetOriginalSize()
{
    fullScreen_ = false;
    window()->setWindowState(window()->windowState() & ~Qt::WindowFullScreen);
}

}  // namespace sorvel
