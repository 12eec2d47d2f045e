// The players' proxy and buffer settings: the routines over the registry store, what each player
// reads of them at an open, and an open that goes through a loopback proxy or around one.
#include "engines/ProxyU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engines/RPlayerU.h"
#include "engines/WMPlayerU.h"
#include "foundation/GlobalUnit.h"
#include "platform/QtDispatcher.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LoopbackHttpServer;

namespace {

// Each setting is a key of its own below this path, and its text is the value read and written
// under an empty name. The trailing backslash is needed because the helpers append the setting's
// name as it is.
constexpr const char* kReal = "\\Software\\RealNetworks\\RealMediaSDK\\6.0\\Preferences\\";

// http_proxy for one test; the tests run with none.
class EnvProxy {
public:
    // The environment belongs to the whole process, so the variable is set for any reader until
    // this object dies. The final 1 overwrites a value that is already there; the destructor
    // removes the variable and does not restore an earlier value.
    explicit EnvProxy(const std::string& value) { ::setenv("http_proxy", value.c_str(), 1); }
    ~EnvProxy() { ::unsetenv("http_proxy"); }
};

// Installs a new registry, stored in a file of the test's own temporary directory, as the
// GlobalRegistry that the setters and readers share. No setting can leak from one test into the
// next. The registry is released in TearDown, while the directory still exists, since members die
// after it.
struct ProxyTest : testing::Test {
    test::TempDir dir;

    void SetUp() override { GlobalRegistry = std::make_unique<Registry>(dir.File("registry.ini")); }
    void TearDown() override { GlobalRegistry.reset(); }

    // Opens, reads and closes in one go, so the shared registry is not left on this key when the
    // routines under test use it next.
    static std::string RealValue(const std::string& name)
    {
        GlobalRegistry->OpenKey(kReal + name, true);
        const std::string v = GlobalRegistry->ReadString("");
        GlobalRegistry->CloseKey();
        return v;
    }
    static void SetRealValue(const std::string& name, const std::string& value)
    {
        GlobalRegistry->OpenKey(kReal + name, true);
        GlobalRegistry->WriteString("", value);
        GlobalRegistry->CloseKey();
    }
};

}  // namespace

TEST_F(ProxyTest, OneProxyForEveryProtocolAndTheSwitch)
{
    // An empty host means "no proxy" and is written out: the switches hold "0" afterwards. That
    // differs from a registry with nothing stored, where the players fall back to the system's
    // proxy.
    SetRealProxy("", "");
    std::string host, port, address;
    EXPECT_FALSE(GetRealProxy(host, port));
    for (const char* n :
         {"HTTPProxySupport", "PNAProxySupport", "RTSPProxySupport", "HTTPProxyAutoConfig",
          "UseSystemProxySettings", "RTSPPNMProxyAutoConfig"})
        EXPECT_EQ(RealValue(n), "0") << n;

    SetWmpProxy("", "");
    TWmpProxy wmp;
    ReadWmpProxy(wmp);
    for (const TWmpProtocolProxy* p : {&wmp.HTTP, &wmp.MMS, &wmp.RTSP}) {
        EXPECT_EQ(p->ProxyStyle, 0);
        EXPECT_EQ(p->ProxyPort, 80);
    }
    // Port text that is not a number does not reject the host; the port falls back to 80.
    SetWmpProxy("wmp.example", "not a port");
    EXPECT_TRUE(GetWmpProxy(host, port));
    EXPECT_EQ(host + ":" + port, "wmp.example:80");

    // Switched on with no host stored: the switches turn on, the hosts stay empty.
    SetRealProxy("", "");
    // One call switches both players: the RealMedia switches go from "0" to "1", and the Windows
    // Media protocols read back style 2, where 0 means no proxy.
    SetPlayerProxyEnabled(true);
    EXPECT_EQ(RealValue("PNAProxySupport"), "1");
    // The result tells whether a proxy is switched on, not whether a host was found, so callers
    // have to expect true together with an empty host.
    EXPECT_TRUE(GetRealProxy(host, port));
    EXPECT_EQ(host, "");
    ReadWmpProxy(wmp);
    EXPECT_EQ(wmp.RTSP.ProxyStyle, 2);
    SetPlayerProxyEnabled(false);
    EXPECT_FALSE(GetWmpProxyAddress(address));
    EXPECT_EQ(address, "wmp.example:80");  // the hosts are kept
}

TEST_F(ProxyTest, WhichRealProxyIsInUse)
{
    TRealProxy p;
    p.PNAProxyHost = "pna.example";
    p.PNAProxyPort = "1090";
    p.PNAProxySupport = "1";
    p.HTTPProxyHost = "http.example";
    p.HTTPProxyPort = "8080";
    WriteRealProxy(p);
    std::string host, port, address;
    // Both hosts are stored, but the PNA switch is on, so the PNA pair is the one reported.
    EXPECT_TRUE(GetRealProxy(host, port));
    EXPECT_EQ(host + ":" + port, "pna.example:1090");

    // With the PNA switch off and its host empty, the lookup moves on to the HTTP host. The
    // address is filled in although the result is false, so a filled address alone does not mean
    // the proxy is in use.
    p.PNAProxySupport = "0";
    p.PNAProxyHost.clear();
    WriteRealProxy(p);
    EXPECT_FALSE(GetRealProxyAddress(address));
    EXPECT_EQ(address, "http.example:8080");

    // The browser's proxy becomes the HTTP proxy when the system's settings are chosen.
    GlobalRegistry->OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                            true);
    // These values must be stored before WriteRealProxy runs, because that call does the copying.
    // It splits "sys.example:3128" at the colon into host and port, replaces http.example with
    // them and turns the HTTP switch on.
    GlobalRegistry->WriteInteger("ProxyEnable", 1);
    GlobalRegistry->WriteString("ProxyServer", "sys.example:3128");
    GlobalRegistry->CloseKey();
    p.UseSystemProxySettings = "1";
    WriteRealProxy(p);
    EXPECT_EQ(RealValue("HTTPProxyHost"), "sys.example");
    EXPECT_EQ(RealValue("HTTPProxyPort"), "3128");
    EXPECT_EQ(RealValue("HTTPProxySupport"), "1");
}

TEST_F(ProxyTest, WhatThePlayersReadAtAnOpen)
{
    const EnvProxy env("http://env.example:3128");
    const std::string system = "http://env.example:3128";
    // Nothing stored: the system's proxy, as the players do by default.
    EXPECT_EQ(ReadWmpNetSettings(*GlobalRegistry).httpProxy, system);
    EXPECT_EQ(ReadRealNetSettings(*GlobalRegistry).httpProxy, system);

    SetWmpProxy("wmp.example", "8081");
    SetRealProxy("real.example", "8082");
    EXPECT_EQ(ReadWmpNetSettings(*GlobalRegistry).httpProxy, "http://wmp.example:8081");
    EXPECT_EQ(ReadRealNetSettings(*GlobalRegistry).httpProxy, "http://real.example:8082");

    // Switched off: a direct connection, whatever the environment names.
    SetPlayerProxyEnabled(false);
    EXPECT_EQ(ReadWmpNetSettings(*GlobalRegistry).httpProxy, "");
    EXPECT_EQ(ReadRealNetSettings(*GlobalRegistry).httpProxy, "");

    // Written straight to its key, so WriteRealProxy copies nothing here. The reader itself looks
    // up the system's proxy and prefers it to real.example, which is still stored.
    SetRealValue("UseSystemProxySettings", "1");
    EXPECT_EQ(ReadRealNetSettings(*GlobalRegistry).httpProxy, system);
    // Stored in seconds and read in milliseconds, so "7" becomes 7000.
    SetRealValue("BufferedPlayTime", "7");
    EXPECT_EQ(ReadRealNetSettings(*GlobalRegistry).bufferMs, 7000);
}

// ---- opening through the proxy

namespace {

struct ProxiedOpenTest : ProxyTest {
    LoopbackHttpServer origin;
    LoopbackHttpServer proxy;  // sees the requests sent to a proxy, answers them 404
    QtDispatcher dispatcher;
    QWidget host;
    std::vector<int> states;

    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to be called here; without it
        // GlobalRegistry would be null when a test stores its settings.
        ProxyTest::SetUp();
        origin.SetHandler("/live", [](HttpExchange& ex) {
            test::ServeLiveStation(ex, test::LiveStation{8000, 8});
        });
    }
    // Kind '1' makes the TRPlayer, any other the TWMPlayer. The engine keeps pointers into this
    // fixture, so it must be destroyed before the fixture is.
    std::unique_ptr<TPlayer> Engine(char kind)
    {
        MediaControlOptions options;  // the settings come from GlobalRegistry
        options.ao = "null";
        options.vo = "null";
        std::unique_ptr<TPlayer> engine;
        if (kind == '1')
            engine = std::make_unique<TRPlayer>(&host, dispatcher, options);
        else
            engine = std::make_unique<TWMPlayer>(&host, dispatcher, options);
        engine->OnStateChange = [this](TPlayer*, int s) { states.push_back(s); };
        return engine;
    }
    // Looks through the whole history, so a state that has already passed counts too. Clear states
    // before a new open, or an old entry ends the wait at once.
    bool WaitFor(int state)
    {
        return test::WaitFor(
            [&] { return std::find(states.begin(), states.end(), state) != states.end(); });
    }
    // A client sends a proxy the full address in the request line, but sends an origin server just
    // the path. Comparing with the whole URL therefore recognises a proxied request.
    bool ProxySaw(const std::string& url) const
    {
        const auto requests = proxy.Requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto& r) { return r.target == url; });
    }
};

}  // namespace

TEST_F(ProxiedOpenTest, TheProxyWrittenIsUsedByTheNextOpen)
{
    const std::string port = std::to_string(proxy.Port());
    SetRealProxy("127.0.0.1", port);
    SetWmpProxy("127.0.0.1", port);
    for (const char kind : {'1', '2'}) {
        SCOPED_TRACE(kind);
        states.clear();
        proxy.ClearRequests();
        auto engine = Engine(kind);
        engine->Open(origin.Url("/live"));
        // The origin would have played the station, so an error here also shows that the engine
        // did not fall back to a direct connection.
        EXPECT_TRUE(WaitFor(psError)) << "the proxy answers 404";
        EXPECT_TRUE(ProxySaw(origin.Url("/live")));
        // Detached before the engine is destroyed at the end of the pass, so a state reported
        // while it closes is not added to the next pass.
        engine->OnStateChange = nullptr;
    }
}

TEST_F(ProxiedOpenTest, NoProxyIgnoresTheEnvironmentsProxy)
{
    const EnvProxy env(proxy.Url(""));
    SetRealProxy("", "");
    SetWmpProxy("", "");
    for (const char kind : {'1', '2'}) {
        SCOPED_TRACE(kind);
        states.clear();
        auto engine = Engine(kind);
        engine->Open(origin.Url("/live"));
        EXPECT_TRUE(WaitFor(psPlaying));
        engine->OnStateChange = nullptr;
    }
    // The proxy's log is not cleared between the two kinds, so this covers both engines.
    EXPECT_TRUE(proxy.Requests().empty());
}
