#pragma once
// The RealPlayer control the RealPlayer engine drives, over libmpv: its methods by their own
// names, play states 0 stopped, 1 contacting, 2 buffering, 3 playing, 4 paused, and its clip
// events.
//
// How it reports: a new Source stops what plays (state 0); DoPlay gives play state 1, then the
// clip's title, author and copyright (those it has), the clip-opened event and state 2 once the
// clip is open, and 3 when it is heard. A finite clip's end gives the clip-closed event, then state
// 0; DoStop gives state 0. A failure, a "pnm:" address (a protocol this player does not speak) and
// a live stream that breaks off give the error event and nothing after it. Lists (.ram, .rpm: one
// address a line) play their entries in turn; the entries this player cannot play are passed over.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/media/MediaControlOptions.h"
#include "platform/media/MpvCore.h"
#include "platform/media/PlayListText.h"

namespace sorvel {

namespace RealPlayState {
constexpr int Stopped = 0;
constexpr int Contacting = 1;
constexpr int Buffering = 2;
constexpr int Playing = 3;
constexpr int Paused = 4;
}  // namespace RealPlayState

// True when the address's path (without query) ends in ".ram" or ".rpm".
bool IsRealPlayListUrl(std::string_view url);
// The addresses of a .ram or .rpm list in order: one a line, "#" lines are comments, "--stop--"
// ends the list. Entries this player cannot play ("pnm:") are left out, and a list from the
// network may name only network streams.
std::vector<std::string> ParseRealPlayList(std::string_view text, const std::string& listUrl);

class RealAudioControl final : public QWidget {
public:
    RealAudioControl(QWidget* parent, IDispatcher& dispatcher, MediaControlOptions options);
    ~RealAudioControl() override;

    bool Ok() const { return core_ != nullptr; }  // false when libmpv could not start

    std::string Source() const { return source_; }
    void SetSource(const std::string& source);
    void SetControls(const std::string& controls) { controls_ = controls; }
    void SetImageStatus(bool) {}
    void SetNoLogo(bool) {}
    void SetEnableMessageBox(bool) {}  // this control never shows message boxes

    void DoPlay();
    void DoPause();
    void DoStop();
    void DoNextItem();
    void DoPrevItem();
    int GetPlayState() const { return playState_; }
    int GetPosition() const;  // milliseconds
    void SetPosition(int ms);
    int GetLength() const;  // milliseconds; 0 for a live stream
    int GetClipWidth() const;
    int GetClipHeight() const;
    bool CanPause() const { return core_ && playState_ == RealPlayState::Playing; }
    void SetVolume(int volume);
    void SetMute(bool mute);
    int GetBandwidthCurrent() const;  // bits per second, measured
    int GetBandwidthAverage() const;  // bits per second the stream announces
    // The window holding the control fills the screen; read back from that window.
    bool GetFullScreen() const;
    void SetFullScreen();
    void SetOriginalSize();

    // The control's events, raised on the main thread.
    std::function<void(int newState)> OnPlayStateChange;
    std::function<void(int flags, int percentage)> OnBuffering;
    std::function<void(const std::string& text)> OnErrorMessage;
    std::function<void(const std::string& title)> OnTitleChange;
    std::function<void(const std::string& author)> OnAuthorChange;
    std::function<void(const std::string& copyright)> OnCopyrightChange;
    std::function<void(const std::string& shortClipName, const std::string& url)> OnClipOpened;
    std::function<void()> OnClipClosed;

private:
    class Listener;
    void Open();
    void LoadResolved(const std::vector<std::string>& urls);
    void SetPlayState(int state);
    void UpdatePlayState();
    void ReportClipOpened();
    void Fail(const std::string& text);
    void FailLater(const std::string& text);

    IDispatcher& dispatcher_;
    MediaControlOptions options_;
    std::unique_ptr<Listener> listener_;
    std::shared_ptr<WorkerMailbox> mailbox_;
    std::unique_ptr<MpvCore> core_;
    std::string source_;
    std::string controls_;
    std::vector<std::string> entries_;  // what the current load plays
    int playState_ = RealPlayState::Stopped;
    bool fullScreen_ = false;
    bool loaded_ = false;
    bool started_ = false;
    bool failed_ = false;
    bool active_ = false;  // from DoPlay until all it plays has ended or was stopped
    int attempt_ = 0;      // bumped by every open and stop; late answers are dropped
    int lastBuffering_ = -1;
    Lifetime lifetime_;  // last member
};

}  // namespace sorvel
