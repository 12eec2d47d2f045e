#include "platform/media/MpvCore.h"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/media/DetachedTasks.h"
#include "platform/media/MpvEarlyPlayer.h"
#include "platform/media/MpvHandleSetup.h"
#include "platform/media/MpvLibrary.h"

namespace sorvel {
namespace {

std::string NodeText(const mpv_node& node)
{
    switch (node.format) {
        case MPV_FORMAT_STRING:
            return node.u.string ? node.u.string : "";
        case MPV_FORMAT_INT64:
            return std::to_string(node.u.int64);
        case MPV_FORMAT_FLAG:
            return node.u.flag ? "yes" : "no";
        default:
            return {};
    }
}

std::vector<std::pair<std::string, std::string>> NodeMap(const mpv_node* node)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!node || node->format != MPV_FORMAT_NODE_MAP || !node->u.list) return out;
    const mpv_node_list& list = *node->u.list;
    for (int i = 0; i < list.num; ++i)
        out.emplace_back(list.keys[i] ? list.keys[i] : "", NodeText(list.values[i]));
    return out;
}

int MapInt(const std::vector<std::pair<std::string, std::string>>& map, const char* key)
{
    for (const auto& [k, v] : map)
        if (k == key) return std::atoi(v.c_str());
    return 0;
}

}  // namespace

std::string MpvBalanceFilter(int balance)
{
    balance = std::clamp(balance, -100, 100);
    if (balance == 0) return {};
    const double left = balance > 0 ? (100 - balance) / 100.0 : 1.0;
    const double right = balance < 0 ? (100 + balance) / 100.0 : 1.0;
    char text[200];
    // Sources of more channels are mixed down to stereo first. A mono source stays mono and its
    // one channel goes to both sides at full level, as the sound server would spread it: a
    // conversion to stereo would lower it by 3 dB the moment the balance leaves the centre.
    std::snprintf(text, sizeof text,
                  "@balance:lavfi=[aformat=channel_layouts=mono|stereo,"
                  "pan=stereo|FL=%.2f*FL+%.2f*FC|FR=%.2f*FR+%.2f*FC]",
                  left, left, right, right);
    return text;
}

MpvCore::MpvCore(IDispatcher& dispatcher, const MpvConfig& config) : dispatcher_(dispatcher)
{
    token_ = lifetime_.Token();
    mpv_ = MpvApi();
    if (!mpv_) return;
    embedded_ = config.windowId != 0;
    pictureDecoded_ = config.pictureDecoded;
    if (auto early = TakeEarlyPlayer(config)) {
        handle_ = early->handle;
        AttachVideoOutput(*mpv_, handle_, config);
        pictureAttached_ = config.windowId != 0 || !config.vo.empty();
        snapshot_.volume = std::clamp(early->play.volume, 0, 100);
        snapshot_.mute = early->play.mute;
        balance_ = early->play.balance;
        balanceFilter_ = std::move(early->balanceFilter);
        // What it reported so far waits in its queue for the load that claims it.
        early_ = EarlyLoad{early->play.ticket, early->play.url, early->play.net, early->entryId};
        return;
    }
    handle_ = CreatePlayerHandle(*mpv_, config);
    if (handle_) Listen();
}

void MpvCore::Listen()
{
    mpv_->set_wakeup_callback(
        handle_, [](void* self) { static_cast<MpvCore*>(self)->OnWakeup(); }, this);
}

void MpvCore::ApplyHeldSound()
{
    // An owner sets its player up before it opens, a new engine its defaults first: only what it
    // set last is heard, and a stream claimed that was started at the same values goes on as it
    // was.
    ApplyVolume(*mpv_, handle_, static_cast<int>(std::lround(snapshot_.volume)));
    ApplyMute(*mpv_, handle_, snapshot_.mute);
    UpdateBalanceFilter();
}

void MpvCore::TakeStartSound(TStartTicket ticket)
{
    if (!early_ || early_->soundTaken || ticket == 0 || ticket != early_->ticket) return;
    early_->soundTaken = true;
    ApplyHeldSound();
}

bool MpvCore::ClaimEarlyLoad(TStartTicket ticket, const std::string& url, const MpvNetSettings& net)
{
    const std::optional<EarlyLoad> early = std::exchange(early_, std::nullopt);
    if (!early) return false;
    if (!early->soundTaken) ApplyHeldSound();
    Listen();
    // Begun for another start, another address or other network settings: not this load's.
    if (ticket == 0 || ticket != early->ticket || url != early->url || net != early->net ||
        early->entryId < 0)
        return false;
    claimedEntryId_ = early->entryId;
    claimedUrl_ = early->url;
    AwaitStart(early->entryId);
    OnWakeup();
    return true;
}

bool MpvCore::ReloadedWithPicture(const mpv_event_end_file& end)
{
    // A stream of pictures only has nothing to play without one: started before the windows
    // without a picture, it ended at once. With the window it has now it plays.
    if (end.playlist_entry_id != std::exchange(claimedEntryId_, -1) || !pictureAttached_ ||
        end.reason != MPV_END_FILE_REASON_ERROR || end.error != MPV_ERROR_NOTHING_TO_PLAY)
        return false;
    return LoadUrl(claimedUrl_, true);
}

bool MpvCore::LoadUrl(const std::string& url, bool replace)
{
    const char* cmd[] = {"loadfile", url.c_str(), replace ? "replace" : "append", nullptr};
    mpv_node result{};
    if (mpv_->command_ret(handle_, cmd, &result) < 0) return false;
    if (replace) {
        const int64_t id = LoadedEntryId(result);
        AwaitStart(id >= 0 ? id : currentEntryId_ + 1);
    }
    mpv_->free_node_contents(&result);
    return true;
}

void MpvCore::AwaitStart(int64_t entryId)
{
    loadEntryId_ = entryId;
    awaitingStart_ = true;
    entryActive_ = false;
    entryEnded_ = false;
}

MpvCore::~MpvCore()
{
    if (!handle_) return;
    // After this returns no wakeup runs any more (libmpv takes the same lock for both).
    mpv_->set_wakeup_callback(handle_, nullptr, nullptr);
    // The window we were given dies with its owner right after this; the picture must leave it
    // first, or the output's last calls on it end the whole process with an X error.
    if (embedded_) mpv_->set_property_string(handle_, "vid", "no");
    StartDetachedTask([mpv = mpv_, handle = handle_] { mpv->terminate_destroy(handle); });
}

void MpvCore::OnWakeup()
{
    // Any thread. One drain queued at a time is enough: it empties the whole queue.
    if (drainPosted_.exchange(true)) return;
    dispatcher_.Post(token_, [this] {
        drainPosted_ = false;
        Drain();
    });
}

void MpvCore::Drain()
{
    if (!handle_) return;
    const std::weak_ptr<const void> alive = token_;
    for (;;) {
        mpv_event* event = mpv_->wait_event(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) return;
        HandleEvent(*event);
        if (alive.expired())  // a listener freed us
            return;
    }
}

void MpvCore::HandleEvent(const mpv_event& event)
{
    switch (event.event_id) {
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event.data);
            if (!start || start->playlist_entry_id < loadEntryId_) return;  // a replaced load
            awaitingStart_ = false;
            entryActive_ = true;
            entryEnded_ = false;
            currentEntryId_ = start->playlist_entry_id;
            ResetMediaInfo();
            if (listener_) listener_->MpvEntryStarted();
            return;
        }
        case MPV_EVENT_FILE_LOADED:
            if (!entryActive_ || awaitingStart_) return;
            RefreshLoadedInfo();
            if (listener_) listener_->MpvEntryLoaded();
            return;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (entryActive_ && !awaitingStart_ && listener_) listener_->MpvPlaybackStarted();
            return;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (!end || awaitingStart_ || !entryActive_ ||
                end->playlist_entry_id != currentEntryId_)
                return;
            if (end->reason == MPV_END_FILE_REASON_REDIRECT)
                return;  // a play list: its first entry starts next
            if (ReloadedWithPicture(*end)) return;
            entryActive_ = false;
            entryEnded_ = true;
            MpvEndReason reason = MpvEndReason::Eof;
            if (end->reason == MPV_END_FILE_REASON_ERROR)
                reason = MpvEndReason::Error;
            else if (end->reason == MPV_END_FILE_REASON_STOP ||
                     end->reason == MPV_END_FILE_REASON_QUIT)
                reason = MpvEndReason::Stop;
            if (listener_) listener_->MpvEntryEnded(reason);
            return;
        }
        case MPV_EVENT_PROPERTY_CHANGE:
            HandlePropertyChange(event);
            return;
        case MPV_EVENT_IDLE:
            // A load that fails at once may never show idle-active changing; this event always
            // comes.
            ReportIdle();
            return;
        default:
            return;
    }
}

void MpvCore::HandlePropertyChange(const mpv_event& event)
{
    const auto* prop = static_cast<const mpv_event_property*>(event.data);
    if (!prop) return;
    const auto which = static_cast<MpvProperty>(event.reply_userdata);
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    auto flag = [&] { return has && *static_cast<const int*>(prop->data) != 0; };
    auto int64 = [&] { return has ? *static_cast<const int64_t*>(prop->data) : int64_t{0}; };
    auto dbl = [&] { return has ? *static_cast<const double*>(prop->data) : 0.0; };
    MpvSnapshot& s = snapshot_;
    switch (which) {
        case MpvProperty::Pause:
            s.pause = flag();
            break;
        case MpvProperty::IdleActive:
            s.idleActive = flag();
            break;
        case MpvProperty::PausedForCache:
            s.pausedForCache = flag();
            break;
        case MpvProperty::CacheBufferingState:
            s.cacheBufferingState = static_cast<int>(int64());
            break;
        case MpvProperty::AudioBitrate:
            s.audioBitrate = int64();
            break;
        case MpvProperty::VideoBitrate:
            s.videoBitrate = int64();
            break;
        case MpvProperty::TimePos:
            s.timePos = dbl();
            break;
        case MpvProperty::Duration:
            s.duration = dbl();
            break;
        case MpvProperty::Seekable:
            s.seekable = flag();
            break;
        case MpvProperty::Metadata:
            s.metadata = NodeMap(has ? static_cast<const mpv_node*>(prop->data) : nullptr);
            break;
        case MpvProperty::VideoParams: {
            const auto params = NodeMap(has ? static_cast<const mpv_node*>(prop->data) : nullptr);
            s.videoWidth = MapInt(params, "w");
            s.videoHeight = MapInt(params, "h");
            if (has && pictureDecoded_) pictureDecoded_();
            break;
        }
        case MpvProperty::Mute:
            s.mute = flag();
            break;
        case MpvProperty::Volume:
            s.volume = dbl();
            break;
        default:
            return;
    }
    if (listener_) listener_->MpvPropertyChanged(which);
    if (which == MpvProperty::IdleActive && s.idleActive) ReportIdle();
}

void MpvCore::ReportIdle()
{
    if (!entryEnded_ || awaitingStart_) return;
    entryEnded_ = false;
    if (listener_) listener_->MpvIdle();
}

void MpvCore::ResetMediaInfo()
{
    MpvSnapshot& s = snapshot_;
    s.audioBitrate = s.videoBitrate = 0;
    s.timePos = s.duration = 0;
    s.seekable = false;
    s.fileSize = -1;
    s.metadata.clear();
    s.videoWidth = s.videoHeight = 0;
    s.cacheBufferingState = 0;
}

void MpvCore::RefreshLoadedInfo()
{
    // Property reports trail the load event; the listener wants the media's information now.
    MpvSnapshot& s = snapshot_;
    mpv_node node{};
    if (mpv_->get_property(handle_, "metadata", MPV_FORMAT_NODE, &node) >= 0) {
        s.metadata = NodeMap(&node);
        mpv_->free_node_contents(&node);
    }
    if (mpv_->get_property(handle_, "video-params", MPV_FORMAT_NODE, &node) >= 0) {
        const auto params = NodeMap(&node);
        s.videoWidth = MapInt(params, "w");
        s.videoHeight = MapInt(params, "h");
        mpv_->free_node_contents(&node);
    }
    double duration = 0;
    s.duration =
        mpv_->get_property(handle_, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0 ? duration : 0;
    int seekable = 0;
    s.seekable =
        mpv_->get_property(handle_, "seekable", MPV_FORMAT_FLAG, &seekable) >= 0 && seekable;
    s.fileSize = GetInt("file-size");
}

bool MpvCore::LoadFiles(const std::vector<std::string>& urls, const MpvNetSettings& net,
                        TStartTicket ticket)
{
    if (!handle_ || urls.empty()) return false;
    // The stream opened before the windows is this load when the load names it: it goes on
    // playing, and its reports so far are replayed as this load's.
    if (ClaimEarlyLoad(ticket, urls.front(), net)) return true;
    claimedEntryId_ = -1;
    ApplyNetSettings(*mpv_, handle_, net);
    mpv_->set_property_string(handle_, "pause", "no");
    // The first replaces what plays; a later one that libmpv refuses is left out.
    if (!LoadUrl(urls.front(), true)) return false;
    for (size_t i = 1; i < urls.size(); ++i) LoadUrl(urls[i], false);
    return true;
}

void MpvCore::Stop()
{
    if (!handle_) return;
    ClaimEarlyLoad(0, {}, {});
    claimedEntryId_ = -1;
    loadEntryId_ = INT64_MAX;
    awaitingStart_ = false;
    entryActive_ = false;
    entryEnded_ = false;
    const char* cmd[] = {"stop", nullptr};
    mpv_->command(handle_, cmd);
}

void MpvCore::SetPause(bool pause)
{
    if (handle_) mpv_->set_property_string(handle_, "pause", pause ? "yes" : "no");
}

void MpvCore::Seek(double seconds)
{
    if (!handle_) return;
    const std::string to = std::to_string(std::max(0.0, seconds));
    const char* cmd[] = {"seek", to.c_str(), "absolute", nullptr};
    mpv_->command(handle_, cmd);
}

// A stream taken over keeps the sound it was started with until its owner names it
// (TakeStartSound), or a load claims it or gives it up (ClaimEarlyLoad).

bool MpvCore::SoundHeld() const
{
    return early_ && !early_->soundTaken;
}

void MpvCore::SetVolume(int volume)
{
    if (!handle_) return;
    snapshot_.volume = std::clamp(volume, 0, 100);
    if (!SoundHeld()) ApplyVolume(*mpv_, handle_, volume);
}

void MpvCore::SetMute(bool mute)
{
    if (!handle_) return;
    snapshot_.mute = mute;
    if (!SoundHeld()) ApplyMute(*mpv_, handle_, mute);
}

void MpvCore::SetBalance(int balance)
{
    balance_ = balance;
    if (handle_ && !SoundHeld()) UpdateBalanceFilter();
}

void MpvCore::UpdateBalanceFilter()
{
    // The same filter again would still rebuild the chain, a gap in what plays.
    if (MpvBalanceFilter(balance_) != balanceFilter_)
        balanceFilter_ = ApplyBalance(*mpv_, handle_, balance_);
}

void MpvCore::SetUnscaled(bool unscaled)
{
    if (handle_) mpv_->set_property_string(handle_, "video-unscaled", unscaled ? "yes" : "no");
}

void MpvCore::PlaylistNext()
{
    if (!handle_) return;
    const char* cmd[] = {"playlist-next", nullptr};
    mpv_->command(handle_, cmd);
}

void MpvCore::PlaylistPrevious()
{
    if (!handle_) return;
    const char* cmd[] = {"playlist-prev", nullptr};
    mpv_->command(handle_, cmd);
}

int64_t MpvCore::GetInt(const char* name) const
{
    int64_t value = -1;
    if (!handle_ || mpv_->get_property(handle_, name, MPV_FORMAT_INT64, &value) < 0) return -1;
    return value;
}

int MpvCore::PlaylistCount() const
{
    return static_cast<int>(std::max<int64_t>(0, GetInt("playlist-count")));
}

int MpvCore::PlaylistPos() const
{
    return static_cast<int>(GetInt("playlist-pos"));
}

}  // namespace sorvel
