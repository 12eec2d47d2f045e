#pragma once
// Powering the computer off, behind an interface: the real one asks logind; tests use the fake in
// tests/support and never make the real one (they run as root, where the request would succeed).
namespace sorvel {

class ISystemShutdown {
public:
    virtual ~ISystemShutdown() = default;
    // True when the request was accepted.
    virtual bool ShutdownWindows() = 0;
};

}  // namespace sorvel
