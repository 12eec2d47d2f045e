/*
 * Keeps two players' proxy settings in the registry and turns them into the network settings an
 * open uses. The Set and Get functions work on whole records through GlobalRegistry: Set fills a
 * record and writes it back, Get reads one and picks the protocol to show. The net settings
 * readers take the registry as an argument, open the players' keys without creating them, and are
 * chosen by engine class in PlayerNetSettings. One registry object serves a whole call, so a key
 * is closed before the next is opened.
 */
#include "engines/ProxyU.h"

#include <algorithm>

#include "foundation/CommonU.h"
#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"

namespace sorvel {
namespace {

// Ends in a backslash because a setting's name is appended to make its key.
constexpr const char* kRealPrefs = "\\Software\\RealNetworks\\RealMediaSDK\\6.0\\Preferences\\";
constexpr const char* kWmpPrefs = "\\Software\\Microsoft\\MediaPlayer\\Preferences";
constexpr const char* kWmpProxyKeys[] = {
    "\\Software\\Microsoft\\MediaPlayer\\Preferences\\ProxySettings\\HTTP",
    "\\Software\\Microsoft\\MediaPlayer\\Preferences\\ProxySettings\\MMS",
    "\\Software\\Microsoft\\MediaPlayer\\Preferences\\ProxySettings\\RTSP",
};

// The RealPlayer values with their key names, in the order of the record.
template <class Proxy, class Fn>
void ForEachRealValue(Proxy& p, Fn fn)
{
    fn("HTTPProxyHost", p.HTTPProxyHost);
    fn("HTTPProxyPort", p.HTTPProxyPort);
    fn("HTTPProxySupport", p.HTTPProxySupport);
    fn("HTTPProxyAutoConfig", p.HTTPProxyAutoConfig);
    fn("UseSystemProxySettings", p.UseSystemProxySettings);
    fn("PNAProxyHost", p.PNAProxyHost);
    fn("PNAProxyPort", p.PNAProxyPort);
    fn("PNAProxySupport", p.PNAProxySupport);
    fn("RTSPProxyHost", p.RTSPProxyHost);
    fn("RTSPProxyPort", p.RTSPProxyPort);
    fn("RTSPProxySupport", p.RTSPProxySupport);
    fn("RTSPPNMProxyAutoConfig", p.RTSPPNMProxyAutoConfig);
}

// In the same order as kWmpProxyKeys: the loops below use one index for both, so a change of order
// in one list alone would store a protocol under another's key.
constexpr TWmpProtocolProxy TWmpProxy::*kWmpProtocols[] = {&TWmpProxy::HTTP, &TWmpProxy::MMS,
                                                           &TWmpProxy::RTSP};

// A RealPlayer setting: the default value of its own key. absent: the key was not there.
std::string ReadRealKey(Registry& registry, const std::string& name, bool canCreate,
                        bool* absent = nullptr)
{
    std::string value;
    const bool opened = registry.OpenKey(kRealPrefs + name, canCreate);
    if (opened) value = registry.ReadString("");
    // A key that opens but holds no default value counts as absent too. This is asked before
    // CloseKey, while the key is still the current one.
    if (absent) *absent = !opened || !registry.ValueExists("");
    registry.CloseKey();
    return value;
}

std::string ProxyUrl(const std::string& host, const std::string& port)
{
    const std::string h = Trim(host);
    const std::string p = Trim(port);
    if (h.empty()) return {};
    return "http://" + h + (p.empty() || p == "0" ? "" : ":" + p);
}

std::string SystemProxyUrl(Registry& registry)
{
    std::string host, port;
    GetIEProxy(&registry, host, port);
    return ProxyUrl(host, port);
}

}  // namespace

void ReadRealProxy(TRealProxy& proxy)
{
    // Without a registry the record stays as the caller passed it, so it reads empty only if it
    // came in empty.
    if (!GlobalRegistry) return;
    ForEachRealValue(proxy, [](const char* name, std::string& value) {
        value = ReadRealKey(*GlobalRegistry, name, true);
    });
}

void WriteRealProxy(TRealProxy proxy)
{
    if (!GlobalRegistry) return;
    if (proxy.UseSystemProxySettings == "1") {
        std::string host, port;
        GetIEProxy(host, port);
        // Either part is enough to count as a system proxy. With neither, only the switch goes to
        // "0" and the given host and port are still written. The record is a copy, so the caller's
        // own values don't change.
        if (!host.empty() || !port.empty()) {
            proxy.HTTPProxyHost = host;
            proxy.HTTPProxyPort = port;
            proxy.HTTPProxySupport = "1";
        } else {
            proxy.HTTPProxySupport = "0";
        }
    }
    ForEachRealValue(proxy, [](const char* name, const std::string& value) {
        if (GlobalRegistry->OpenKey(std::string(kRealPrefs) + name, true))
            GlobalRegistry->WriteString("", value);
        GlobalRegistry->CloseKey();
    });
}

void ReadWmpProxy(TWmpProxy& proxy)
{
    if (!GlobalRegistry) return;
    for (int i = 0; i < 3; ++i) {
        TWmpProtocolProxy& p = proxy.*kWmpProtocols[i];
        // Reset first, so a key that can't be opened reads as style 0 with no server instead of
        // keeping the caller's old values.
        p = {};
        if (GlobalRegistry->OpenKey(kWmpProxyKeys[i], true)) {
            p.ProxyStyle = GlobalRegistry->ReadInteger("ProxyStyle", 0);
            p.ProxyName = GlobalRegistry->ReadString("ProxyName", "");
            p.ProxyPort = GlobalRegistry->ReadInteger("ProxyPort", 0);
        }
        GlobalRegistry->CloseKey();
    }
}

void WriteWmpProxy(const TWmpProxy& proxy)
{
    if (!GlobalRegistry) return;
    for (int i = 0; i < 3; ++i) {
        const TWmpProtocolProxy& p = proxy.*kWmpProtocols[i];
        if (GlobalRegistry->OpenKey(kWmpProxyKeys[i], true)) {
            GlobalRegistry->WriteInteger("ProxyStyle", p.ProxyStyle);
            GlobalRegistry->WriteString("ProxyName", p.ProxyName);
            GlobalRegistry->WriteInteger("ProxyPort", p.ProxyPort);
        }
        GlobalRegistry->CloseKey();
    }
}

void SetRealProxy(const std::string& host, const std::string& port)
{
    TRealProxy p;
    // Read first because an empty host changes only the switches: the stored hosts and ports are
    // written back as they were and can be turned on again later.
    ReadRealProxy(p);
    const std::string use = host.empty() ? "0" : "1";
    if (!host.empty()) {
        p.HTTPProxyHost = p.PNAProxyHost = p.RTSPProxyHost = host;
        p.HTTPProxyPort = p.PNAProxyPort = p.RTSPProxyPort = port;
    }
    p.HTTPProxySupport = p.PNAProxySupport = p.RTSPProxySupport = use;
    // UseSystemProxySettings must be "0" here, or WriteRealProxy would put the system's proxy in
    // place of the host just set.
    p.HTTPProxyAutoConfig = p.UseSystemProxySettings = p.RTSPPNMProxyAutoConfig = "0";
    WriteRealProxy(p);
}

void SetWmpProxy(const std::string& host, const std::string& port)
{
    // A port that is no number becomes 80.
    const int portNumber = StrToIntDef(Trim(port), 80);
    TWmpProxy p;
    // Unlike SetRealProxy, an empty host also overwrites the stored names: each protocol gets
    // style 0, an empty name and the port.
    for (const auto protocol : kWmpProtocols)
        p.*protocol = {host.empty() ? 0 : 2, host, portNumber};
    WriteWmpProxy(p);
}

bool GetRealProxy(std::string& host, std::string& port)
{
    TRealProxy p;
    ReadRealProxy(p);
    struct Protocol {
        const std::string &support, &host, &port;
    };
    const Protocol http{p.HTTPProxySupport, p.HTTPProxyHost, p.HTTPProxyPort};
    const Protocol rtsp{p.RTSPProxySupport, p.RTSPProxyHost, p.RTSPProxyPort};
    const Protocol pna{p.PNAProxySupport, p.PNAProxyHost, p.PNAProxyPort};
    // The first protocol switched on wins, in the order HTTP, RTSP, PNA.
    for (const Protocol* q : {&http, &rtsp, &pna})
        if (q->support == "1") {
            host = q->host;
            port = q->port;
            return true;
        }
    // Nothing is on, so this only finds an address to show, in another order: RTSP, then PNA, then
    // HTTP, which may be empty as well. The false result tells the caller it isn't in use.
    const Protocol& shown = !rtsp.host.empty() ? rtsp : !pna.host.empty() ? pna : http;
    host = shown.host;
    port = shown.port;
    return false;
}

bool GetWmpProxy(std::string& host, std::string& port)
{
    TWmpProxy p;
    ReadWmpProxy(p);
    // Only style 2 counts as a proxy in use here; styles 1 and 3 name no server of their own and
    // give false.
    for (const TWmpProtocolProxy* q : {&p.HTTP, &p.MMS, &p.RTSP})
        if (q->ProxyStyle == 2) {
            host = q->ProxyName;
            port = std::to_string(q->ProxyPort);
            return true;
        }
    // With no protocol on, the first stored name is shown, MMS before RTSP, and HTTP as the last
    // choice.
    const TWmpProtocolProxy& q = !p.MMS.ProxyName.empty()    ? p.MMS
                                 : !p.RTSP.ProxyName.empty() ? p.RTSP
                                                             : p.HTTP;
    host = q.ProxyName;
    port = std::to_string(q.ProxyPort);
    return false;
}

bool GetRealProxyAddress(std::string& s)
{
    std::string host, port;
    const bool used = GetRealProxy(host, port);
    // The text and the result are independent: a stored but switched-off proxy gives its
    // "host:port" together with false.
    s = host.empty() ? "" : host + ":" + port;
    return used;
}

bool GetWmpProxyAddress(std::string& s)
{
    std::string host, port;
    const bool used = GetWmpProxy(host, port);
    s = host.empty() ? "" : host + ":" + port;
    return used;
}

void SetPlayerProxyEnabled(bool enabled)
{
    if (!GlobalRegistry) return;
    // Only the switches are written, so hosts and ports survive being turned off and on.
    for (const char* name : {"HTTPProxySupport", "PNAProxySupport", "RTSPProxySupport"}) {
        if (GlobalRegistry->OpenKey(std::string(kRealPrefs) + name, true))
            GlobalRegistry->WriteString("", enabled ? "1" : "0");
        GlobalRegistry->CloseKey();
    }
    for (const char* key : kWmpProxyKeys) {
        // The former style isn't kept: a protocol at 1 or 3 that is turned off and on again ends
        // at 2.
        if (GlobalRegistry->OpenKey(key, true))
            GlobalRegistry->WriteInteger("ProxyStyle", enabled ? 2 : 0);
        GlobalRegistry->CloseKey();
    }
}

MpvNetSettings ReadWmpNetSettings(Registry& registry)
{
    MpvNetSettings net;
    // The HTTP key alone decides. ValueExists is asked only once the key is open, and a key
    // without a style is treated like a missing one.
    if (registry.OpenKey(kWmpProxyKeys[0], false) && registry.ValueExists("ProxyStyle")) {
        const int style = registry.ReadInteger("ProxyStyle");
        const std::string host = registry.ReadString("ProxyName");
        const int port = registry.ReadInteger("ProxyPort");
        // The values are already copied out, so the key can be closed before SystemProxyUrl works
        // with the same registry object.
        registry.CloseKey();
        // Style 2 takes the stored server, 0 leaves the proxy unset, and every other value, 1 and
        // 3 included, takes the system's.
        if (style == 2)
            net.httpProxy = ProxyUrl(host, port > 0 ? std::to_string(port) : "");
        else if (style != 0)
            net.httpProxy = SystemProxyUrl(registry);
    } else {
        registry.CloseKey();
        net.httpProxy = SystemProxyUrl(registry);  // never set: the player's own default
    }
    if (registry.OpenKey(kWmpPrefs, false)) {
        // The custom time counts only when the default is stored as switched off; a missing value
        // leaves bufferMs alone. A negative time becomes 0.
        if (registry.ValueExists("UseDefaultBufferTime") &&
            registry.ReadInteger("UseDefaultBufferTime") == 0)
            net.bufferMs = std::max(0, registry.ReadInteger("CustomBufferTime"));
        registry.CloseKey();
    }
    return net;
}

MpvNetSettings ReadRealNetSettings(Registry& registry)
{
    MpvNetSettings net;
    bool noSupport = false, noSystem = false, noDetect = false;
    const std::string support = ReadRealKey(registry, "HTTPProxySupport", false, &noSupport);
    const std::string system = ReadRealKey(registry, "UseSystemProxySettings", false, &noSystem);
    const std::string detect = ReadRealKey(registry, "HTTPProxyAutoConfig", false, &noDetect);
    const std::string host = ReadRealKey(registry, "HTTPProxyHost", false);
    // A switch at "1" with a blank host doesn't count, and the choice moves on to the system
    // tests.
    if (support == "1" && !Trim(host).empty())
        net.httpProxy = ProxyUrl(host, ReadRealKey(registry, "HTTPProxyPort", false));
    else if (system == "1" || detect == "1" || (noSupport && noSystem && noDetect))
        net.httpProxy = SystemProxyUrl(registry);
    // A stored "5" gives 5000 ms; missing, zero or unreadable text gives 0 and keeps the default.
    const int seconds = StrToIntDef(Trim(ReadRealKey(registry, "BufferedPlayTime", false)), 0);
    if (seconds > 0) net.bufferMs = seconds * 1000;
    return net;
}

MpvNetSettings ReadSystemNetSettings(Registry& registry)
{
    MpvNetSettings net;
    net.httpProxy = SystemProxyUrl(registry);
    return net;
}

MpvNetSettings PlayerNetSettings(TEngineClass engine, Registry& registry)
{
    switch (engine) {
        case TEngineClass::Real:
            return ReadRealNetSettings(registry);
        case TEngineClass::Flash:
            return ReadSystemNetSettings(registry);
        case TEngineClass::WindowsMedia:
        case TEngineClass::WebPage:
            break;
    }
    // Reached by the two classes that break out above, which share the Windows Media settings.
    return ReadWmpNetSettings(registry);
}

MpvNetSettings PlayerNetSettings(TEngineClass engine)
{
    return GlobalRegistry ? PlayerNetSettings(engine, *GlobalRegistry) : MpvNetSettings{};
}

}  // namespace sorvel
