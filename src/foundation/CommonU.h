#pragma once
// System and network helpers: memory trimming, host look-up, the system proxy, and power-off
// behind an interface (the real one is platform/system/LogindShutdown.h).
#include <string>

#include "platform/system/SystemShutdown.h"

namespace sorvel {

class Registry;

// Hands freed heap memory back to the system, and lets it take back the pages of code and
// constant data that the program and its libraries have in memory.
void TrimWorkingSet();
// The first IPv4 address of host as "a.b.c.d"; false (ip unchanged) when there is none.
bool HostToIp(const std::string& host, std::string& ip);
// The system proxy: the registry store's Internet Settings when they say whether a proxy is on,
// else the http_proxy environment variable. Both empty when there is none.
void GetIEProxy(std::string& host, std::string& port);
// The same from registry (null: the environment alone).
void GetIEProxy(Registry* registry, std::string& host, std::string& port);

}  // namespace sorvel
