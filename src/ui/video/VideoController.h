#pragma once
// The playback controller behind the video window: what plays (a station's addresses, one
// address, or one play-list file), the one current engine, failover to the next address, the
// reconnect countdown and the station statistics. Every play, pause, stop, seek, volume and
// mute request of the program goes through it. Runs on the main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/StreamUrlParserUnit.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "ui/video/PlaybackOptions.h"
#include "ui/video/StartPlan.h"
#include "ui/video/VideoInterfaces.h"

namespace sorvel {

class TVideoController {
public:
    struct Services {
        IStationStore& store;
        IEngineFactory& engines;
        IDispatcher& dispatcher;  // the queue the engines report through
        IMonotonicClock& clock;
        ICheckTimer& checkTimer;
        IVideoDisplay& display;
        IVideoSounds& sounds;
        IPlayListServices& playList;
        ILocalPlayList& localList;
        IOpenUrlDialog& openUrl;
        // Fetches the page of a "cf=" address; empty: a plain blocking download.
        UrlTextFetcher fetchPage = {};
        // What each engine reads when it opens; empty: the players' settings (PlayerNetSettings).
        TNetSettingsOf netSettings = {};
    };

    explicit TVideoController(Services services);
    ~TVideoController();
    TVideoController(const TVideoController&) = delete;
    TVideoController& operator=(const TVideoController&) = delete;

    TPlaybackOptions Options;
    bool Seeking = false;  // the user drags the position slider
    // > 0 a station id, 0 an ad-hoc address, -1 a play-list file. The main window sets it
    // before StartPlay when nothing was chosen yet.
    int CurrentStation = 0;

    // The start opened plan's stream before the windows: the first open takes it over when it
    // opens just what was planned; any other first open leaves it to stop.
    void ExpectStart(TStartPlan plan) { start_ = std::move(plan); }

    void PlayStation(int id);
    void PlayUrl(const std::string& url, const std::string& title, char kind);
    void PlayFile(const std::string& fileName);
    void PlayPlayListItem();
    void PlayNext(int mode);
    void PlayPrevious();
    void StartPlay();
    void PlayPause();
    void Pause();
    void StopPlay();
    void SetVolume(int value);
    void SetBalance(int value);
    void SetMute(bool value);
    bool IsPlaying() const;
    bool HasDuration() const;
    void SeekFraction(double fraction);
    void UpdatePositionBar();
    std::string GetUserUrl() const;
    void SetUserUrl(const std::string& s);
    std::string GetPlayingName() const;
    void dropUrlFilesDrop(const TDroppedData& data);
    // A station-data package dropped here (a .zip) goes to the manual data update, not to play.
    std::function<void(const std::string& package)> OnDataPackage;
    bool VideoWanted() const;

    // The one-second tick: the progress display, then the reconnect countdown.
    void tmrCheckTimer();
    // The engine's state report, delivered from the queue.
    void EngineStateChange(int state);

    TPlayer* Engine() const { return engine_.get(); }
    IVideoSounds& Sounds() const { return s_.sounds; }
    char EngineKind() const { return engineKind_; }
    char CurrentKind() const { return currentKind_; }
    const std::vector<std::string>& Urls() const { return urls_; }
    int UrlIndex() const { return urlIndex_; }
    const TStationRecord& Record() const { return record_; }
    bool StoppedByUser() const { return stoppedByUser_; }
    bool HasPlayed() const { return hasPlayed_; }
    int ReconnectAttempts() const { return reconnectAttempts_; }
    int ReconnectCountdown() const { return reconnectCountdown_; }
    int Volume() const { return volume_; }
    int Balance() const { return balance_; }
    bool Mute() const { return mute_; }
    bool IsLocalFile() const { return isLocalFile_; }
    // An address is being opened and has not sounded yet.
    bool Opening() const { return opening_; }
    bool VideoAllowed() const { return videoAllowed_; }

private:
    void PlayCurURL();
    void OpenAddress(const std::string& address, int attempt);
    void ReplaceEngineFor(char kind);
    void FreeEngine();
    void ReportFailure(int attempt);
    void TryNextUrl(bool failed);  // failed: the attempt ended in an error
    void StepPlayList(int answer);
    void PlayListEntry();
    void OnPlaying();
    void UpdateAdHocInfo();
    // connected: this report ends an opening, so its connect time gives the speed mark.
    void UpdateStationStats(bool connected);
    void MarkStationFailed();
    void WriteStationStats(int id);
    void ShowStationTitle();
    const std::string* CurrentUrl() const;  // Urls[UrlIndex], null when the index is outside
    // The ticket of the stream the start opened, when plan is what the start planned to open.
    TStartTicket ClaimStart(const TOpenPlan& plan);
    int UserStationId() const;  // the record's id when it is a user station, else 0

    Services s_;
    std::unique_ptr<TPlayer> engine_;
    char engineKind_ = 0;
    char currentKind_ = '0';
    std::vector<std::string> urls_;
    int urlIndex_ = 0;
    TStationRecord record_;
    std::string recordTable_;  // the data file record_ was read from; statistics go only there
    bool stoppedByUser_ = false;
    bool hasPlayed_ = false;
    int reconnectAttempts_ = 0;
    int reconnectCountdown_ = 0;
    int volume_ = kStartVolume;
    int balance_ = 0;
    bool mute_ = false;
    bool isLocalFile_ = false;
    bool videoAllowed_ = true;
    IMonotonicClock::TimePoint startTime_{};
    // Every opening gets a number. Reports queued before an opening began belong to an earlier
    // attempt: `attempt_` counts openings, `liveAttempt_` is the opening whose reports are being
    // delivered now (set by a marker queued just before the engine opens).
    int attempt_ = 0;
    int liveAttempt_ = 0;
    // Play-list entries that failed in a row; a whole pass of failures stops the list.
    int listFailures_ = 0;
    bool attemptPlayed_ = false;  // the current opening reached psPlaying
    bool opening_ = false;        // an engine was told to open and has neither played nor failed
    std::optional<TStartPlan> start_;  // until the first open
    Lifetime lifetime_;                // last: queued calls die with the controller
};

}  // namespace sorvel
