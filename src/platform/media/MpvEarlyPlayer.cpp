/*
 * Holds at most one player in a function-local slot: starting fills it with a handle whose stream
 * is already loading, taking moves it to the caller, and dropping empties it and destroys the
 * handle on a detached task. Nothing guards the slot, so these calls must share one thread.
 */
#include "platform/media/MpvEarlyPlayer.h"

#include <mpv/client.h>

#include <utility>

#include "platform/media/DetachedTasks.h"
#include "platform/media/MpvHandleSetup.h"
#include "platform/media/MpvLibrary.h"

namespace sorvel {
namespace {

// The one player made before the windows; main thread only, like the players.
std::optional<MpvEarlyPlayer>& Waiting()
{
    static std::optional<MpvEarlyPlayer> waiting;
    return waiting;
}

}  // namespace

bool StartEarlyPlayer(const MpvEarlyPlay& play)
{
    const TMpvApi* mpv = MpvApi();
    if (!mpv || Waiting()) return false;
    MpvConfig config = play.config;
    // Only this copy loses its window and output, so CreatePlayerHandle turns video off; the
    // stored play keeps its config as given.
    config.windowId = 0;
    config.vo.clear();
    mpv_handle* handle = CreatePlayerHandle(*mpv, config);
    if (!handle) return false;
    MpvEarlyPlayer player{handle, play, -1, {}};
    ApplyVolume(*mpv, handle, play.volume);
    ApplyMute(*mpv, handle, play.mute);
    player.balanceFilter = ApplyBalance(*mpv, handle, play.balance);
    ApplyNetSettings(*mpv, handle, play.net);
    mpv->set_property_string(handle, "pause", "no");
    const char* cmd[] = {"loadfile", play.url.c_str(), "replace", nullptr};
    mpv_node result{};
    if (mpv->command_ret(handle, cmd, &result) < 0) {
        mpv->terminate_destroy(handle);
        return false;
    }
    player.entryId = LoadedEntryId(result);
    mpv->free_node_contents(&result);
    Waiting() = std::move(player);
    return true;
}

std::optional<MpvEarlyPlayer> TakeEarlyPlayer(const MpvConfig& config)
{
    std::optional<MpvEarlyPlayer>& waiting = Waiting();
    if (!waiting) return std::nullopt;
    // Output and options are fixed when the handle is created, so they must match; window and
    // video output can be attached later and are not compared.
    if (waiting->play.config.ao != config.ao || waiting->play.config.options != config.options) {
        // The program plays otherwise than was foreseen: the stream already playing goes.
        DropEarlyPlayer();
        return std::nullopt;
    }
    // A moved-from optional still holds a value, so the exchange is what empties the slot.
    return std::exchange(waiting, std::nullopt);
}

void DropEarlyPlayer()
{
    std::optional<MpvEarlyPlayer> left = std::exchange(Waiting(), std::nullopt);
    if (!left) return;
    StartDetachedTask([mpv = MpvApi(), handle = left->handle] { mpv->terminate_destroy(handle); });
}

}  // namespace sorvel
