#pragma once
// A time server on 127.0.0.1 (an ephemeral UDP port) for the SNTP tests. It answers each request
// with its own clock moved by Skew, or, as told, with one of the faults a broken or hostile
// server shows.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace sorvel::test {

class LoopbackSntpServer {
public:
    enum class Fault {
        None,
        NoReply,        // the request is read and dropped
        ShortPacket,    // 40 bytes
        WrongMode,      // a client's packet (mode 3)
        Stratum0,       // a kiss-o'-death
        Mismatch,       // the originate time is not the request's transmit time
        ZeroTransmit,   // no transmit time
        Unsynchronised  // leap indicator 3
    };

    LoopbackSntpServer();
    ~LoopbackSntpServer();
    LoopbackSntpServer(const LoopbackSntpServer&) = delete;
    LoopbackSntpServer& operator=(const LoopbackSntpServer&) = delete;

    uint16_t Port() const { return port_; }
    std::atomic<Fault> FaultMode{Fault::None};
    // Added to the real time in the answers (seconds, may be negative).
    std::atomic<double> Skew{0};
    // The seconds of the answer's timestamps are replaced by this when not 0 (the era tests).
    std::atomic<uint32_t> FixedSeconds{0};
    std::atomic<int> Requests{0};

private:
    void Serve();

    int fd_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace sorvel::test
