/*
 * Asks a time server for the time over UDP and works out how far the local clock is off. Query
 * does the whole exchange and blocks for it: it connects, sends a request stamped with its send
 * time, waits, checks the answer and combines four times into offset and delay. GetDateTime and
 * SyncTime both build on it and make an exchange of their own. Failures up to the connected socket
 * come out as exceptions; later ones in Query leave a text in lastError_ and give an empty result.
 */
#include "platform/net/SntpClient.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace sorvel {

namespace {

using Clock = std::chrono::system_clock;

constexpr int kPacketSize = 48;
constexpr int kModeClient = 3, kModeServer = 4;
// 25567 days of 86400 seconds: 70 years with 17 leap days.
constexpr uint64_t kUnixToNtpSeconds = 2208988800ull;  // 1900-01-01 to 1970-01-01

// No clock is set to a time before this program was written: such an answer is a broken server.
constexpr int64_t kEarliestPlausibleUnix = 1704067200;  // 2024-01-01 UTC

// NTP sends its numbers with the highest byte first; building them by shifts works whatever the
// machine's own byte order.
uint64_t ReadBig64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void WriteBig64(unsigned char* p, uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xFF);
}

double Seconds(Clock::time_point t)
{
    // At today's 1.7 billion seconds a double still resolves about a quarter of a microsecond,
    // ample for offsets.
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// Owns the descriptor, so every way out of Query closes it. Copying is barred because two owners
// would close it twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// A UDP socket connected to the server: the kernel drops datagrams from anyone else.
int ConnectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0 || !found)
        throw ESntpResolveError("cannot resolve " + host + ": " + gai_strerror(rc));
    std::string error = "no address";
    // The first address that connects wins. For UDP this sends nothing, so success does not show
    // that a server is there.
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ::freeaddrinfo(found);
            return fd;
        }
        // Read before close, which may change errno. The last address's error is the one reported.
        error = std::strerror(errno);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    throw ESntpError("cannot reach " + host + ": " + error);
}

}  // namespace

Clock::time_point NtpToTime(uint64_t ntp)
{
    const uint64_t seconds = ntp >> 32;
    const uint64_t fraction = ntp & 0xFFFFFFFFull;
    // Seconds of 0 fall in era 1: 4294967296 - 2208988800 = 2085978496, in February 2036.
    // 0x80000000 falls in era 0 and gives -61505152, in January 1968.
    const int64_t era = (seconds & 0x80000000ull) ? 0 : 1;
    const int64_t unixSeconds =
        static_cast<int64_t>(seconds + (uint64_t(era) << 32)) - int64_t(kUnixToNtpSeconds);
    // The product stays below 2^62, so it cannot overflow; a fraction of 0x80000000 gives
    // 500000000 ns.
    const auto ns = static_cast<int64_t>((fraction * 1000000000ull) >> 32);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(unixSeconds) + std::chrono::nanoseconds(ns)));
}

uint64_t TimeToNtp(Clock::time_point t)
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    const int64_t unixSeconds = ns / 1000000000;
    const uint64_t seconds = static_cast<uint64_t>(unixSeconds + int64_t(kUnixToNtpSeconds));
    const uint64_t fraction = (static_cast<uint64_t>(ns % 1000000000) << 32) / 1000000000ull;
    // The mask drops the era, which NtpToTime infers again from the top bit.
    return ((seconds & 0xFFFFFFFFull) << 32) | fraction;
}

std::optional<TSntpReply> TSntpClient::Query()
{
    lastError_.clear();
    Socket socket(ConnectTo(Host, Port));

    unsigned char request[kPacketSize] = {};
    request[0] = (4 << 3) | kModeClient;  // no leap warning, version 4, client
    // The transmit time comes back as the answer's originate time. Its lowest bits are random,
    // so an answer forged without seeing the request does not match.
    const Clock::time_point t1 = Clock::now();
    static thread_local std::mt19937 random{std::random_device{}()};
    // The 16 replaced bits are worth under 1/65536 s, about 15 microseconds. The value is kept for
    // comparison with the answer, while the offset is worked out from t1 itself.
    const uint64_t sent = (TimeToNtp(t1) & ~0xFFFFull) | (random() & 0xFFFF);
    WriteBig64(request + 40, sent);
    if (::send(socket.Fd(), request, sizeof request, 0) != kPacketSize) {
        lastError_ = std::string("cannot send: ") + std::strerror(errno);
        return std::nullopt;
    }

    // Larger than the packet because an answer may carry extra fields after the first 48 bytes;
    // those are not read.
    unsigned char reply[256];
    pollfd p{socket.Fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, ReceiveTimeout);
    if (ready <= 0) {
        lastError_ = "no answer";
        return std::nullopt;
    }
    const ssize_t n = ::recv(socket.Fd(), reply, sizeof reply, 0);
    // Taken before the checks, so that their time does not count as network delay.
    const Clock::time_point t4 = Clock::now();
    if (n < 0) {
        lastError_ = std::string("no answer: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (n < kPacketSize) {
        lastError_ = "short answer (" + std::to_string(n) + " bytes)";
        return std::nullopt;
    }
    // Two bits, three bits, three bits: 0x24 is leap 0, version 4, mode 4.
    const int leap = reply[0] >> 6, version = (reply[0] >> 3) & 7, mode = reply[0] & 7;
    const int stratum = reply[1];
    if (mode != kModeServer || version < 1 || version > 4) {
        lastError_ = "not a server's answer (mode " + std::to_string(mode) + ")";
        return std::nullopt;
    }
    if (stratum == 0 || stratum > 15 || leap == 3) {
        lastError_ = "the server is not synchronised (stratum " + std::to_string(stratum) + ")";
        return std::nullopt;
    }
    const uint64_t originate = ReadBig64(reply + 24);
    const uint64_t received = ReadBig64(reply + 32);
    const uint64_t transmitted = ReadBig64(reply + 40);
    if (originate != sent) {
        lastError_ = "the answer is not to this request";
        return std::nullopt;
    }
    if (received == 0 || transmitted == 0) {
        lastError_ = "the answer carries no time";
        return std::nullopt;
    }

    const double a = Seconds(t1), d = Seconds(t4);
    const double b = Seconds(NtpToTime(received)), c = Seconds(NtpToTime(transmitted));
    TSntpReply r;
    // With t1 = 100.0, received 105.1, transmitted 105.2 and t4 = 100.3 the offset is (5.1 + 4.9)
    // / 2 = 5.0 and the delay 0.3 - 0.1 = 0.2. The halving assumes both directions take equally
    // long.
    r.Offset = ((b - a) + (c - d)) / 2;
    r.Delay = (d - a) - (c - b);
    r.Stratum = stratum;
    r.ServerTime =
        t4 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(r.Offset));
    return r;
}

TDateTime TSntpClient::GetDateTime()
{
    const auto r = Query();
    if (!r) return 0;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(r->ServerTime.time_since_epoch())
            .count();
    const int64_t seconds = ms / 1000;
    // A TDateTime counts days, so milliseconds are divided by those in a day.
    return UnixToLocalDateTime(seconds) + double(ms % 1000) / 86400000.0;
}

bool TSntpClient::SyncTime(TDateTime dateTime)
{
    // The argument serves only as a sign of an earlier answer; its value is never set.
    if (dateTime == 0) return false;
    const auto r = Query();
    if (!r) return false;
    if (!setter_) return false;
    // The offset is added to a fresh reading of the clock, so time spent since the answer arrived
    // is not lost.
    const auto target = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(r->Offset));
    if (std::chrono::duration_cast<std::chrono::seconds>(target.time_since_epoch()).count() <
        kEarliestPlausibleUnix)
        throw EClockSetError("the time server's answer lies before 2024; the clock is kept");
    setter_->SetSystemTime(target);
    return true;
}

}  // namespace sorvel
