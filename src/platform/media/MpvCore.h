#pragma once
// One libmpv player. Its events are drained on the main thread (the wakeup callback only posts),
// and it speaks only of the entry it was last told to play: after LoadFile, what ends before
// that entry starts belongs to the media it replaced and is never reported, and a play list
// that expands into its entries is followed silently.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"

struct mpv_handle;
struct mpv_event;
struct mpv_event_end_file;

namespace sorvel {

struct TMpvApi;

struct MpvConfig {
    std::string ao;  // "" keeps libmpv's default output
    std::string vo;  // "" keeps libmpv's default output
    // A native window the video is drawn into; 0 for none. With no window and no vo, video is
    // not decoded at all.
    int64_t windowId = 0;
    // Further options, set before the player starts (such as where a file output writes).
    std::vector<std::pair<std::string, std::string>> options;
    // Called on the owner's thread when the first picture is decoded and whenever its format
    // changes, before the listener hears of it: the owner of windowId sees that the player's
    // window in it is shown.
    std::function<void()> pictureDecoded;
};

// Read at every open: the network settings of the player.
struct MpvNetSettings {
    // "http://host:port"; "" connects directly, whatever proxy the environment names.
    std::string httpProxy;
    int bufferMs = 0;  // how much to gather before playing; 0 for libmpv's default
    bool operator==(const MpvNetSettings&) const = default;
};

// Names the stream a start opened before its windows (MpvEarlyPlayer.h): the load given it takes
// that stream over. Handed out with the start's plan; 0 names none.
using TStartTicket = uint64_t;

// Seconds a server may stay silent (connected, nothing sent, at the start or after a stream
// dropped) before its address counts as failed; long enough for a slow server's first answer,
// short enough that failover and reconnect start within 15 s of a drop, what was buffered
// before it having played out meanwhile.
inline constexpr int kSilentServerSeconds = 12;

enum class MpvEndReason { Eof, Stop, Error };

enum class MpvProperty {
    Pause,
    IdleActive,
    PausedForCache,
    CacheBufferingState,
    AudioBitrate,
    VideoBitrate,
    TimePos,
    Duration,
    Seekable,
    Metadata,
    VideoParams,
    Mute,
    Volume,
};

// The last values libmpv reported. Absent values read as 0, false or empty.
struct MpvSnapshot {
    bool pause = false;
    bool idleActive = true;
    bool pausedForCache = false;
    int cacheBufferingState = 0;
    int64_t audioBitrate = 0;
    int64_t videoBitrate = 0;
    double timePos = 0;
    double duration = 0;
    bool seekable = false;
    int64_t fileSize = -1;  // bytes the source announces; -1 when it names no size
    std::vector<std::pair<std::string, std::string>> metadata;
    int videoWidth = 0;
    int videoHeight = 0;
    bool mute = false;
    double volume = 100;
};

class IMpvListener {
public:
    virtual ~IMpvListener() = default;
    virtual void MpvEntryStarted() = 0;     // an entry of the current load begins to open
    virtual void MpvEntryLoaded() = 0;      // it is open; the snapshot holds its information
    virtual void MpvPlaybackStarted() = 0;  // its sound or picture comes out (again, after a seek)
    virtual void MpvEntryEnded(MpvEndReason reason) = 0;
    virtual void MpvIdle() = 0;  // an entry ended and nothing further of the load plays
    virtual void MpvPropertyChanged(MpvProperty property) = 0;
};

class MpvCore {
public:
    // Takes over the player started before the windows when it plays through config's outputs
    // (MpvEarlyPlayer.h); its stream is then the first load, if LoadFiles names the ticket it was
    // started under with the same address and network settings. Until then the stream goes on as
    // it was started: volume, mute and balance set meanwhile are applied once the owner names the
    // ticket (TakeStartSound) or the load claims the stream or gives it up.
    MpvCore(IDispatcher& dispatcher, const MpvConfig& config);
    // Never blocks: the handle is shut down on a worker thread.
    ~MpvCore();
    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    bool Ok() const { return handle_ != nullptr; }
    void SetListener(IMpvListener* listener) { listener_ = listener; }
    const MpvSnapshot& Snapshot() const { return snapshot_; }

    // Replaces whatever plays with urls[0], the rest queued after it; with the ticket of the
    // stream taken over, that stream plays on as this load instead. False when libmpv refused.
    bool LoadFiles(const std::vector<std::string>& urls, const MpvNetSettings& net,
                   TStartTicket ticket = 0);
    // The owner has set the sound of the load to come under ticket: when the ticket names the
    // stream taken over, the sound set so far reaches it now, and what is set from here on at
    // once, while the load that claims the stream is still to come.
    void TakeStartSound(TStartTicket ticket);
    // Stops; the stopped media reports nothing more (the caller reports the stop itself).
    void Stop();
    void SetPause(bool pause);
    void Seek(double seconds);
    void SetVolume(int volume);
    void SetMute(bool mute);
    void SetBalance(int balance);  // -100 left .. 100 right, through an audio pan filter
    void SetUnscaled(bool unscaled);
    void PlaylistNext();
    void PlaylistPrevious();
    int PlaylistCount() const;
    int PlaylistPos() const;
    // Whether an entry of the current load is opening or playing.
    bool EntryActive() const { return entryActive_ || awaitingStart_; }

    // Runs every waiting event; the posted drain calls it, tests may too.
    void Drain();

private:
    void Listen();  // its events are drained from here on
    // Whether ticket, url and net name the load the player taken over plays; either way that load
    // is claimed or given up, the sound set meanwhile applied, and its events drained from here
    // on.
    bool ClaimEarlyLoad(TStartTicket ticket, const std::string& url, const MpvNetSettings& net);
    void ApplyHeldSound();
    bool SoundHeld() const;  // the stream taken over still plays at the sound it was started with
    // Whether the claimed early entry ended for want of a picture, which it was started without,
    // and was loaded again with the picture it now has.
    bool ReloadedWithPicture(const mpv_event_end_file& end);
    // Loads url after what plays, or in its place when replace: its start is then awaited as the
    // load's. False when libmpv refused.
    bool LoadUrl(const std::string& url, bool replace);
    void AwaitStart(int64_t entryId);  // reports from entryId on are the load's
    void UpdateBalanceFilter();        // to the balance set, unless it is the filter in place
    void OnWakeup();
    void HandleEvent(const mpv_event& event);
    void HandlePropertyChange(const mpv_event& event);
    void RefreshLoadedInfo();
    void ResetMediaInfo();
    void ReportIdle();
    int64_t GetInt(const char* name) const;

    // What the player taken over plays, until the first load or stop; its events wait till then.
    struct EarlyLoad {
        TStartTicket ticket = 0;
        std::string url;
        MpvNetSettings net;
        int64_t entryId = -1;
        bool soundTaken = false;  // the owner's sound reaches it already
    };

    IDispatcher& dispatcher_;
    const TMpvApi* mpv_ = nullptr;  // set whenever handle_ is
    mpv_handle* handle_ = nullptr;  // shut down by the destructor
    bool embedded_ = false;         // video is drawn into a window of the caller
    std::function<void()> pictureDecoded_;
    IMpvListener* listener_ = nullptr;
    MpvSnapshot snapshot_;
    int balance_ = 0;
    std::string balanceFilter_;  // the audio filter set; "" is libmpv's default
    std::optional<EarlyLoad> early_;
    bool pictureAttached_ = false;  // config named a video output: a taken-over stream shows video
    // The claimed early entry and its address, until it plays or ends.
    int64_t claimedEntryId_ = -1;
    std::string claimedUrl_;
    std::atomic<bool> drainPosted_{false};
    // The first entry id of the current load; entries below it belong to replaced media.
    int64_t loadEntryId_ = -1;
    int64_t currentEntryId_ = -1;
    bool awaitingStart_ = false;
    bool entryActive_ = false;
    bool entryEnded_ = false;
    std::weak_ptr<const void> token_;
    Lifetime lifetime_;  // last member
};

// A source that names no size is live: it has no end of its own, so its end is a lost
// connection.
inline bool MpvIsLive(const MpvSnapshot& s)
{
    return s.fileSize < 0;
}

// The balance filter text for a balance of -100..100; "" for the centre.
std::string MpvBalanceFilter(int balance);

}  // namespace sorvel
