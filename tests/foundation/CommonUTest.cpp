/*
 * Tests two network helpers: resolving a host name to an IPv4 address, and finding the proxy to
 * use. The proxy comes from the registry's Internet settings if they are present, and otherwise
 * from the http_proxy variable. Each proxy test starts with a new registry file and a cleared
 * environment, so the machine's own proxy cannot interfere.
 */
#include "foundation/CommonU.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"

using namespace sorvel;

namespace {

TEST(HostToIp, ResolvesToDottedIpv4)
{
    std::string ip = "unchanged";
    EXPECT_TRUE(HostToIp("127.0.0.1", ip));
    EXPECT_EQ(ip, "127.0.0.1");
    ip = "unchanged";
    EXPECT_TRUE(HostToIp("localhost", ip));
    EXPECT_EQ(ip, "127.0.0.1");
    // The marker shows that a failed lookup leaves the caller's string as it was.
    ip = "unchanged";
    EXPECT_FALSE(HostToIp("", ip));
    EXPECT_EQ(ip, "unchanged");
}

class GetIEProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalRegistry = std::make_unique<Registry>(dir_.File("registry.ini"));
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
    }
    void TearDown() override
    {
        GlobalRegistry.reset();
        unsetenv("http_proxy");
    }
    void SetSettings(int enable, const std::string& server)
    {
        ASSERT_TRUE(GlobalRegistry->OpenKey(
            "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
        GlobalRegistry->WriteInteger("ProxyEnable", enable);
        GlobalRegistry->WriteString("ProxyServer", server);
        GlobalRegistry->CloseKey();
    }
    std::string Proxy()
    {
        // Both strings start with a value that must disappear, so "|" proves that they were
        // emptied and not merely left alone.
        std::string host = "stale", port = "stale";
        GetIEProxy(host, port);
        return host + "|" + port;
    }
    test::TempDir dir_;
};

TEST_F(GetIEProxyTest, RegistryDecidesWhenItHasTheSetting)
{
    // The variable stays set throughout, so the last case shows that a proxy disabled in the
    // registry is not replaced by it.
    setenv("http_proxy", "http://env.invalid:1/", 1);
    SetSettings(1, "proxy.invalid:3128");
    EXPECT_EQ(Proxy(), "proxy.invalid|3128");
    SetSettings(1, "proxy.invalid");
    EXPECT_EQ(Proxy(), "proxy.invalid|8080");
    SetSettings(0, "proxy.invalid:3128");
    EXPECT_EQ(Proxy(), "|");
}

TEST_F(GetIEProxyTest, EnvironmentWhenTheRegistryIsSilent)
{
    EXPECT_EQ(Proxy(), "|");
    const struct {
        const char* env;
        const char* expected;
    } cases[] = {
        {"http://user:pw@env.invalid:8888/", "env.invalid|8888"},
        {"env.invalid:3128", "env.invalid|3128"},
        {"http://env.invalid", "env.invalid|8080"},
    };
    for (const auto& c : cases) {
        setenv("http_proxy", c.env, 1);
        EXPECT_EQ(Proxy(), c.expected) << c.env;
    }
    GlobalRegistry.reset();
    EXPECT_EQ(Proxy(), "env.invalid|8080") << "no registry object at all";
}

}  // namespace
