#pragma once
// A start that plays at once opens its stream before any window exists: the player library's
// load is most of the way to the first sound, and while the program makes its windows the stream
// connects and plays. The player is made exactly as MpvCore makes one, with the volume, balance
// and network settings the program's own player will set, in place before its first sample, but
// without a picture; the first MpvCore made for the same outputs takes it over (MpvCore.h), video
// window and all, and its first load claims the stream by the start's ticket. Whatever nobody
// takes over is stopped.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/media/MpvCore.h"

struct mpv_handle;

namespace sorvel {

struct MpvEarlyPlay {
    MpvConfig config;  // its window and video output are left for the taker to attach
    std::string url;
    MpvNetSettings net;
    int volume = 100;
    bool mute = false;
    int balance = 0;
    TStartTicket ticket = 0;  // the load that names it takes the stream over
};

// The player handed over: its handle, already loading play.url as entry entryId.
struct MpvEarlyPlayer {
    mpv_handle* handle = nullptr;
    MpvEarlyPlay play;
    int64_t entryId = -1;
    std::string balanceFilter;  // the audio filter it plays through
};

// Loads libmpv and starts playing on the calling thread, before any other thread runs: it sets
// the C numeric locale libmpv needs. False when there is no library or it refused.
bool StartEarlyPlayer(const MpvEarlyPlay& play);

// The waiting player when it plays through config's audio output and options; nothing
// otherwise, and nothing once it was taken or dropped. Main thread.
std::optional<MpvEarlyPlayer> TakeEarlyPlayer(const MpvConfig& config);

// Stops a player nobody took (shut down on a worker thread); later takes find nothing.
void DropEarlyPlayer();

}  // namespace sorvel
