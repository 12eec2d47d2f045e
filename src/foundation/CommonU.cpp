#include "foundation/CommonU.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "platform/PascalStr.h"
#include "platform/WorkingSet.h"

namespace sorvel {

void TrimWorkingSet()
{
    // Walking the mappings takes tens of milliseconds, which the windows need not wait for.
    const auto trim = [] {
        malloc_trim(0);
        ReleaseReadOnlySegments();
    };
    try {
        std::thread(trim).detach();
    } catch (const std::system_error&) {
        trim();
    }
}

bool HostToIp(const std::string& host, std::string& ip)
{
    if (host.empty()) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    char text[INET_ADDRSTRLEN] = {};
    const auto* addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    if (ok) ip = text;
    return ok;
}

namespace {

constexpr const char* kInternetSettings =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// "http://user:pass@host:port/" gives "host:port".
std::string ProxyFromEnvironment()
{
    const char* value = std::getenv("http_proxy");
    if (value == nullptr || *value == '\0') value = std::getenv("HTTP_PROXY");
    if (value == nullptr) return {};
    std::string text = Trim(value);
    if (const size_t scheme = text.find("://"); scheme != std::string::npos)
        text.erase(0, scheme + 3);
    if (const size_t slash = text.find('/'); slash != std::string::npos) text.erase(slash);
    if (const size_t at = text.rfind('@'); at != std::string::npos) text.erase(0, at + 1);
    return text;
}

}  // namespace

void GetIEProxy(std::string& host, std::string& port)
{
    GetIEProxy(GlobalRegistry.get(), host, port);
}

void GetIEProxy(Registry* registry, std::string& host, std::string& port)
{
    host.clear();
    port.clear();
    try {
        if (registry && registry->OpenKey(kInternetSettings, true)) {
            const bool configured = registry->ValueExists("ProxyEnable");
            const bool enabled = registry->ReadInteger("ProxyEnable", 0) != 0;
            const std::string server = registry->ReadString("ProxyServer", "");
            registry->CloseKey();
            if (configured) {
                if (enabled) SplitHostPort(server, host, port);
                return;
            }
        }
        const std::string fromEnv = ProxyFromEnvironment();
        if (!fromEnv.empty()) SplitHostPort(fromEnv, host, port);
    } catch (...) {
        host.clear();
        port.clear();
    }
}

}  // namespace sorvel
