#pragma once
// The media player control the Windows Media engine drives, over libmpv: its published members
// (URL, uiMode, controls, settings, network, currentMedia) and its three events, with the
// control's own numbers for open states and play states.
//
// How it reports: setting URL gives open state 10 (connecting), then 12 (opening) when the media
// starts to open and 13 (open) once it is; then play states 6 (buffering) and 3 (playing), 2 when
// paused. The end of the media gives play state 8 and then 1 once nothing more plays; stop gives
// 1. A failure gives the media-error event only. A replaced media never reports again.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Dispatch.h"
#include "platform/media/MediaControlOptions.h"
#include "platform/media/MpvCore.h"
#include "platform/media/PlayListText.h"

namespace sorvel {

namespace WmpOpenState {
constexpr int Undefined = 0;
constexpr int MediaLocating = 9;
constexpr int MediaConnecting = 10;
constexpr int MediaOpening = 12;
constexpr int MediaOpen = 13;
}  // namespace WmpOpenState

namespace WmpPlayState {
constexpr int Undefined = 0;
constexpr int Stopped = 1;
constexpr int Paused = 2;
constexpr int Playing = 3;
constexpr int Buffering = 6;
constexpr int Waiting = 7;
constexpr int MediaEnded = 8;
constexpr int Transitioning = 9;
constexpr int Ready = 10;
constexpr int Reconnecting = 11;
}  // namespace WmpPlayState

using WmpControlOptions = MediaControlOptions;

class WmpControl : public QWidget {
public:
    WmpControl(QWidget* parent, IDispatcher& dispatcher, WmpControlOptions options);
    ~WmpControl() override;

    // False when libmpv could not be started: the control is then unusable.
    bool Ok() const;

    std::string URL() const { return url_; }
    void setURL(const std::string& url);
    // The next open takes over the stream the program's start opened under ticket, which goes on
    // playing as that open's (MpvCore.h); the sound set so far and from here on reaches that
    // stream at once.
    void ClaimStart(TStartTicket ticket);
    // Whether an open of url hands it to the player at once; a play list's text is fetched first.
    static bool LoadsAtOnce(const std::string& url);
    std::string uiMode() const { return uiMode_; }
    void setUiMode(const std::string& mode) { uiMode_ = mode; }
    bool stretchToFit() const { return stretchToFit_; }
    void setStretchToFit(bool value);
    // The window holding the control fills the screen. Read back from that window, so a full
    // screen the desktop ended is not reported any more.
    bool fullScreen() const;
    void setFullScreen(bool value);
    int openState() const { return openState_; }
    int playState() const { return playState_; }

    class Controls {
    public:
        bool isAvailable(std::string_view item) const;  // "play", "pause", "stop", "next", ...
        void play();
        void pause();
        void stop();
        void next();
        void previous();
        double currentPosition() const;  // seconds
        void setCurrentPosition(double seconds);

    private:
        friend class WmpControl;
        explicit Controls(WmpControl& c) : c_(c) {}
        WmpControl& c_;
    };
    class Settings {
    public:
        bool autoStart() const { return c_.autoStart_; }
        void setAutoStart(bool value) { c_.autoStart_ = value; }
        bool enableErrorDialogs() const { return false; }
        void setEnableErrorDialogs(bool) {}  // this control never shows dialogs
        bool mute() const;
        void setMute(bool value);
        int volume() const;  // what the player applies, 0..100
        void setVolume(int value);
        int balance() const { return c_.balance_; }
        void setBalance(int value);

    private:
        friend class WmpControl;
        explicit Settings(WmpControl& c) : c_(c) {}
        WmpControl& c_;
    };
    class Network {
    public:
        int bitRate() const;    // bits per second, measured
        int bandWidth() const;  // bits per second the stream announces
        int bufferingProgress() const;

    private:
        friend class WmpControl;
        explicit Network(WmpControl& c) : c_(c) {}
        WmpControl& c_;
    };
    class Media {
    public:
        double duration() const;  // seconds; 0 for media that cannot seek
        int imageSourceWidth() const;
        int imageSourceHeight() const;
        // "Title" falls back to the station name a stream announces.
        std::string getItemInfo(std::string_view name) const;

    private:
        friend class WmpControl;
        explicit Media(WmpControl& c) : c_(c) {}
        WmpControl& c_;
    };
    Controls& controls() { return controls_; }
    Settings& settings() { return settings_; }
    Network& network() { return network_; }
    Media& currentMedia() { return media_; }

    // The control's events; raised on the main thread while it handles the player's news.
    std::function<void(int newState)> OnOpenStateChange;
    std::function<void(int newState)> OnPlayStateChange;
    std::function<void()> OnMediaError;

private:
    class Listener;
    void Open();
    void LoadResolved(const std::vector<std::string>& urls, TStartTicket ticket = 0);
    void SetOpenState(int state);
    void SetPlayState(int state);
    void UpdatePlayState();
    void FailMedia();
    void ApplyScaling();

    IDispatcher& dispatcher_;
    WmpControlOptions options_;
    std::unique_ptr<Listener> listener_;
    std::shared_ptr<WorkerMailbox> mailbox_;
    std::unique_ptr<MpvCore> core_;
    std::string url_;
    TStartTicket startTicket_ = 0;
    std::string uiMode_ = "full";
    bool stretchToFit_ = false;
    bool fullScreen_ = false;
    bool autoStart_ = true;
    bool mute_ = false;
    int volume_ = 100;
    int balance_ = 0;
    int openState_ = WmpOpenState::Undefined;
    int playState_ = WmpPlayState::Undefined;
    bool loaded_ = false;   // the current entry is open
    bool started_ = false;  // its sound or picture has begun to come out
    bool failed_ = false;   // the current entry ended in an error
    bool active_ = false;   // from an open until all it plays has ended or was stopped
    int attempt_ = 0;       // bumped by every open and stop; late list fetches are dropped
    Controls controls_{*this};
    Settings settings_{*this};
    Network network_{*this};
    Media media_{*this};
    Lifetime lifetime_;  // last member
};

}  // namespace sorvel
