#pragma once
// The players' proxy and buffer settings in the registry store: the RealPlayer engine's one key
// per setting (the key's default value), the Windows Media engine's three protocol keys, and what
// the players read of them when they open an address.
#include <string>

#include "engines/StreamUrlParserUnit.h"
#include "platform/media/MpvCore.h"

namespace sorvel {

class Registry;

// The twelve RealPlayer proxy values, as texts ("1"/"0" for the switches).
struct TRealProxy {
    std::string HTTPProxyHost, HTTPProxyPort, HTTPProxySupport, HTTPProxyAutoConfig,
        UseSystemProxySettings, PNAProxyHost, PNAProxyPort, PNAProxySupport, RTSPProxyHost,
        RTSPProxyPort, RTSPProxySupport, RTSPPNMProxyAutoConfig;
    bool operator==(const TRealProxy&) const = default;
};

// One Windows Media protocol: style 0 no proxy, 1 the system's, 2 the given server, 3 detect.
struct TWmpProtocolProxy {
    int ProxyStyle = 0;
    std::string ProxyName;
    int ProxyPort = 0;
    bool operator==(const TWmpProtocolProxy&) const = default;
};
struct TWmpProxy {
    TWmpProtocolProxy HTTP, MMS, RTSP;
    bool operator==(const TWmpProxy&) const = default;
};

// All through GlobalRegistry; keys are created when missing, also for reading. Without a
// registry they read empty and write nothing.
void ReadRealProxy(TRealProxy& proxy);
// With UseSystemProxySettings "1" the system proxy, when there is one, becomes the HTTP proxy.
void WriteRealProxy(TRealProxy proxy);
void ReadWmpProxy(TWmpProxy& proxy);
void WriteWmpProxy(const TWmpProxy& proxy);
// One proxy for every protocol of the player; an empty host turns the proxy off.
void SetRealProxy(const std::string& host, const std::string& port);
void SetWmpProxy(const std::string& host, const std::string& port);
bool GetRealProxy(std::string& host, std::string& port);
bool GetWmpProxy(std::string& host, std::string& port);
bool GetRealProxyAddress(std::string& s);
bool GetWmpProxyAddress(std::string& s);
void SetPlayerProxyEnabled(bool enabled);

// What each player reads at every open. A proxy switched off connects directly; the system's
// proxy (or nothing stored at all) takes the system's setting, which may come from http_proxy.
MpvNetSettings ReadWmpNetSettings(Registry& registry);
MpvNetSettings ReadRealNetSettings(Registry& registry);
// The system's proxy, for the player that keeps no settings of its own (the Flash movie).
MpvNetSettings ReadSystemNetSettings(Registry& registry);
// What the engine of a class reads when it opens an address: the Windows Media settings for the
// Windows Media engine and for the web-page engine (whose question what an address answers with
// leads to its media player), RealPlayer's for RealPlayer, the system's for Flash.
MpvNetSettings PlayerNetSettings(TEngineClass engine, Registry& registry);
// The same from GlobalRegistry; without it, a direct connection.
MpvNetSettings PlayerNetSettings(TEngineClass engine);

}  // namespace sorvel
