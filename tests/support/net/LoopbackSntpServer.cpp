/*
 * Answers SNTP requests from one thread on a loopback UDP socket. The thread waits on the socket
 * and on a pipe, and a byte in the pipe is how the destructor ends it. The test steers the answers
 * through atomics, which are read anew for each request and so can change while the server runs.
 */
#include "support/net/LoopbackSntpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace sorvel::test {

namespace {

uint64_t NowNtp(double skew)
{
    const double unix =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
        skew;
    const double ntp = unix + 2208988800.0;
    const uint64_t seconds = static_cast<uint64_t>(ntp);
    // The fraction counts units of 1/2^32 second, so half a second becomes 2147483648.
    const uint64_t fraction = static_cast<uint64_t>((ntp - double(seconds)) * 4294967296.0);
    return ((seconds & 0xFFFFFFFFull) << 32) | (fraction & 0xFFFFFFFFull);
}

void Put64(unsigned char* p, uint64_t v)
{
    // Fills from the last byte back, which puts the highest byte first as the network order needs.
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

}  // namespace

LoopbackSntpServer::LoopbackSntpServer()
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // addr has port 0, so the system picks a free one, and getsockname then writes it back into
    // addr.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("the loopback time server cannot start");
    port_ = ntohs(addr.sin_port);
    // Started last, because Serve uses the socket and the pipe at once.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackSntpServer::~LoopbackSntpServer()
{
    (void)!::write(stopPipe_[1], "x", 1);
    // The descriptors are closed after the join, so Serve cannot poll a closed one.
    thread_.join();
    ::close(fd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void LoopbackSntpServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
        unsigned char request[512];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd_, request, sizeof request, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        // Drops short packets and failed reads (-1) uncounted; the copy from request + 40 below
        // needs all 48 bytes.
        if (n < 48) continue;
        // Counted before the fault is looked at, so requests dropped by NoReply are included.
        ++Requests;
        const Fault fault = FaultMode.load();
        if (fault == Fault::NoReply) continue;

        const uint64_t received = NowNtp(Skew.load());
        unsigned char reply[48] = {};
        const int leap = fault == Fault::Unsynchronised ? 3 : 0;
        const int mode = fault == Fault::WrongMode ? 3 : 4;
        // Two bits of leap, three of version (4) and three of mode: a normal answer gives 0x24,
        // WrongMode 0x23 and Unsynchronised 0xE4.
        reply[0] = static_cast<unsigned char>((leap << 6) | (4 << 3) | mode);
        reply[1] = fault == Fault::Stratum0 ? 0 : 2;
        reply[2] = 6;     // poll
        reply[3] = 0xEC;  // precision
        std::memcpy(reply + 12, "LOOP", 4);
        uint64_t originate;
        std::memcpy(&originate, request + 40, 8);  // copied as sent (network order)
        // The client's transmit time returns as the originate time, by which it can match the
        // answer to its request.
        std::memcpy(reply + 24, &originate, 8);
        if (fault == Fault::Mismatch) reply[31] ^= 0x5A;
        uint64_t transmit = NowNtp(Skew.load());
        uint64_t rx = received;
        // Replaces the seconds and keeps the fraction; 0 means off and so cannot itself be sent
        // this way.
        if (const uint32_t fixed = FixedSeconds.load()) {
            rx = (uint64_t(fixed) << 32) | (rx & 0xFFFFFFFFull);
            transmit = (uint64_t(fixed) << 32) | (transmit & 0xFFFFFFFFull);
        }
        Put64(reply + 16, rx);  // reference time
        Put64(reply + 32, rx);
        Put64(reply + 40, fault == Fault::ZeroTransmit ? 0 : transmit);
        // 40 bytes end just before the transmit time.
        const size_t size = fault == Fault::ShortPacket ? 40 : 48;
        ::sendto(fd_, reply, size, 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}

}  // namespace sorvel::test
