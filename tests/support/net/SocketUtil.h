#pragma once
// The socket plumbing the loopback servers share: a listener on 127.0.0.1, a stop signal every
// wait also watches, and a set of connection threads joined when the server goes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace sorvel::test::net {

// Raised once; every blocking wait of the servers polls its descriptor too.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool Raised() const { return raised_.load(); }
    int Fd() const { return pipe_[0]; }

private:
    int pipe_[2] = {-1, -1};
    std::atomic<bool> raised_{false};
};

// A listening socket on 127.0.0.1, on port (0: an ephemeral one).
class Listener {
public:
    explicit Listener(uint16_t port = 0);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return port_; }
    // The accepted descriptor, or -1 when the signal was raised or timeoutMs (>= 0) passed.
    int Accept(const StopSignal& stop, int timeoutMs = -1);

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Writes everything; false when the peer is gone or the signal was raised.
bool SendAll(int fd, std::string_view data, const StopSignal& stop);
// Reads into buffer until it holds delim; false on end of stream or stop.
bool ReadUntil(int fd, const StopSignal& stop, std::string_view delim, std::string& buffer);
// Waits up to timeoutMs (-1: forever) for the peer to close or the signal; true if either came.
bool WaitForPeerOrStop(int fd, const StopSignal& stop, int timeoutMs);

// Connection threads. Each owns its descriptor, which the set closes when the thread ends;
// CloseAndJoin shuts every live one down so blocked reads return, then joins.
class ConnectionSet {
public:
    ~ConnectionSet();
    void Start(int fd, std::function<void(int)> serve);
    void CloseAndJoin();

private:
    struct Conn {
        std::thread thread;
        int fd = -1;
        bool done = false;
    };
    std::mutex mutex_;
    std::list<Conn> conns_;
};

// One server's listener, accept thread and connection threads. Start hands every accepted
// connection to serve on a thread of its own; Stop (also on destruction) raises the signal, ends
// the accept loop, then shuts every connection down and joins it.
class ServerLoop {
public:
    explicit ServerLoop(uint16_t port = 0) : listener_(port) {}
    ~ServerLoop() { Stop(); }
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    void Start(std::function<void(int fd)> serve);
    void Stop();
    uint16_t Port() const { return listener_.Port(); }
    const StopSignal& Signal() const { return stop_; }

private:
    StopSignal stop_;
    Listener listener_;
    ConnectionSet connections_;
    std::thread acceptThread_;
};

}  // namespace sorvel::test::net
