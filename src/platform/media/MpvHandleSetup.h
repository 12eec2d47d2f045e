#pragma once
// How a libmpv handle of the players is made and tuned. A player made in advance (MpvEarlyPlayer)
// and MpvCore go through the same steps, so a handle made either way is the same player.
#include <cstdint>
#include <string>

#include "platform/media/MpvCore.h"

struct mpv_handle;
struct mpv_node;

namespace sorvel {

struct TMpvApi;

// Creates, configures, starts and subscribes a handle for config; nullptr when libmpv refused.
mpv_handle* CreatePlayerHandle(const TMpvApi& mpv, const MpvConfig& config);
// Shows video in config's window or output, on a handle made without either.
void AttachVideoOutput(const TMpvApi& mpv, mpv_handle* handle, const MpvConfig& config);
// The proxy and the initial buffer of the next load.
void ApplyNetSettings(const TMpvApi& mpv, mpv_handle* handle, const MpvNetSettings& net);
void ApplyVolume(const TMpvApi& mpv, mpv_handle* handle, int volume);
void ApplyMute(const TMpvApi& mpv, mpv_handle* handle, bool mute);
// Returns the filter set (MpvBalanceFilter's text).
std::string ApplyBalance(const TMpvApi& mpv, mpv_handle* handle, int balance);
// The play list entry a "loadfile" command's result names; -1 when it names none.
int64_t LoadedEntryId(const mpv_node& result);

}  // namespace sorvel
