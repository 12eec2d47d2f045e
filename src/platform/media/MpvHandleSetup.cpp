#include "platform/media/MpvHandleSetup.h"

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string_view>

#include "platform/media/MpvLibrary.h"

namespace sorvel {
namespace {

constexpr const char* kDirectConnection = "direct://";

struct Observed {
    MpvProperty property;
    const char* name;
    mpv_format format;
};

const Observed kObserved[] = {
    {MpvProperty::Pause, "pause", MPV_FORMAT_FLAG},
    {MpvProperty::IdleActive, "idle-active", MPV_FORMAT_FLAG},
    {MpvProperty::PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
    {MpvProperty::CacheBufferingState, "cache-buffering-state", MPV_FORMAT_INT64},
    {MpvProperty::AudioBitrate, "audio-bitrate", MPV_FORMAT_INT64},
    {MpvProperty::VideoBitrate, "video-bitrate", MPV_FORMAT_INT64},
    {MpvProperty::TimePos, "time-pos", MPV_FORMAT_DOUBLE},
    {MpvProperty::Duration, "duration", MPV_FORMAT_DOUBLE},
    {MpvProperty::Seekable, "seekable", MPV_FORMAT_FLAG},
    {MpvProperty::Metadata, "metadata", MPV_FORMAT_NODE},
    {MpvProperty::VideoParams, "video-params", MPV_FORMAT_NODE},
    {MpvProperty::Mute, "mute", MPV_FORMAT_FLAG},
    {MpvProperty::Volume, "volume", MPV_FORMAT_DOUBLE},
};

// How the player shows itself to the sound server and to stations, which output it tries, and
// how long a silent server may hold an opening.
template <class SetOption>
void ApplyIdentityOptions(SetOption opt, const std::string& ao)
{
    // The sound settings list the stream by the program's name and icon.
    opt("audio-client-name", "Sorvel");
    opt("user-agent", "Sorvel/" SORVEL_VERSION);
    // PulseAudio first: PipeWire desktops serve it too, and a PipeWire output tried where none
    // runs writes its configuration errors straight to the terminal.
    opt("ao", ao.empty() ? std::string("pulse,pipewire,alsa") : ao);
    // A server that accepts and never answers fails after this many seconds, so failover moves
    // on; refused and missing addresses fail at once regardless.
    opt("network-timeout", std::to_string(kSilentServerSeconds));
}

// Only these outputs draw into a window they are given; the others libmpv would fall back to
// open a window of their own. A software renderer is accepted, as on a desktop without a
// graphics driver it is the only one that draws into ours.
constexpr const char* kWindowOutputs = "gpu,xv,x11";

}  // namespace

mpv_handle* CreatePlayerHandle(const TMpvApi& mpv, const MpvConfig& config)
{
    // libmpv parses numbers in the C locale and refuses to start in any other.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv.create();
    if (!handle) return nullptr;
    auto opt = [&](const char* name, const std::string& value) {
        mpv.set_option_string(handle, name, value.c_str());
    };
    opt("idle", "yes");
    opt("terminal", "no");
    opt("config", "no");
    opt("input-default-bindings", "no");
    opt("input-vo-keyboard", "no");
    opt("input-cursor", "no");
    opt("osc", "no");
    opt("ytdl", "no");
    // The player's own scripts (statistics page, console, automatic profiles) each start a
    // script engine on a thread of its own, which opening a stream then waits for; nothing here
    // uses them.
    opt("load-scripts", "no");
    opt("load-stats-overlay", "no");
    opt("load-osd-console", "no");
    opt("load-auto-profiles", "no");
    opt("audio-display", "no");
    opt("keep-open", "no");
    opt("volume-max", "100");
    ApplyIdentityOptions(opt, config.ao);
    for (const auto& [name, value] : config.options) opt(name.c_str(), value);
    if (config.windowId != 0)
        mpv.set_option(handle, "wid", MPV_FORMAT_INT64, const_cast<int64_t*>(&config.windowId));
    if (!config.vo.empty()) {
        opt("vo", config.vo);
    } else if (config.windowId != 0) {
        opt("vo", kWindowOutputs);
        opt("gpu-sw", "yes");
    } else {
        opt("vid", "no");  // nowhere to show a picture
    }
    if (mpv.initialize(handle) < 0) {
        mpv.terminate_destroy(handle);
        return nullptr;
    }
    for (const Observed& o : kObserved)
        mpv.observe_property(handle, static_cast<uint64_t>(o.property), o.name, o.format);
    return handle;
}

void AttachVideoOutput(const TMpvApi& mpv, mpv_handle* handle, const MpvConfig& config)
{
    if (config.windowId == 0 && config.vo.empty()) return;
    if (config.windowId != 0)
        mpv.set_property(handle, "wid", MPV_FORMAT_INT64, const_cast<int64_t*>(&config.windowId));
    if (!config.vo.empty()) {
        mpv.set_property_string(handle, "vo", config.vo.c_str());
    } else {
        mpv.set_property_string(handle, "vo", kWindowOutputs);
        mpv.set_property_string(handle, "gpu-sw", "yes");
    }
    // The picture of what already plays comes up in the window from here on.
    mpv.set_property_string(handle, "vid", "auto");
}

void ApplyNetSettings(const TMpvApi& mpv, mpv_handle* handle, const MpvNetSettings& net)
{
    // Without a proxy of its own the network layer takes the one http_proxy names; a value it
    // cannot use as a proxy keeps the connection direct, as a player told "no proxy" must.
    const std::string proxy = net.httpProxy.empty() ? kDirectConnection : net.httpProxy;
    mpv.set_property_string(handle, "http-proxy", proxy.c_str());
    if (net.bufferMs > 0) {
        const std::string wait = std::to_string(net.bufferMs / 1000.0);
        mpv.set_property_string(handle, "cache-pause-initial", "yes");
        mpv.set_property_string(handle, "cache-pause-wait", wait.c_str());
    } else {
        mpv.set_property_string(handle, "cache-pause-initial", "no");
        mpv.set_property_string(handle, "cache-pause-wait", "1");
    }
}

void ApplyVolume(const TMpvApi& mpv, mpv_handle* handle, int volume)
{
    double v = std::clamp(volume, 0, 100);
    mpv.set_property(handle, "volume", MPV_FORMAT_DOUBLE, &v);
}

void ApplyMute(const TMpvApi& mpv, mpv_handle* handle, bool mute)
{
    int flag = mute ? 1 : 0;
    mpv.set_property(handle, "mute", MPV_FORMAT_FLAG, &flag);
}

std::string ApplyBalance(const TMpvApi& mpv, mpv_handle* handle, int balance)
{
    std::string filter = MpvBalanceFilter(balance);
    mpv.set_property_string(handle, "af", filter.c_str());
    return filter;
}

int64_t LoadedEntryId(const mpv_node& result)
{
    if (result.format == MPV_FORMAT_NODE_MAP && result.u.list)
        for (int k = 0; k < result.u.list->num; ++k)
            if (std::string_view(result.u.list->keys[k]) == "playlist_entry_id")
                return result.u.list->values[k].u.int64;
    return -1;
}

}  // namespace sorvel
