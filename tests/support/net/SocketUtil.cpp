/*
 * Runs loopback TCP servers whose waits a single signal can end. ServerLoop's accept thread takes
 * descriptors from the Listener and passes them to the ConnectionSet, which serves each on its own
 * thread. The waits poll their socket together with the signal's pipe, so a raise wakes them even
 * when the socket is idle. Stopping has a fixed order: raise, join the accept thread, then shut
 * down and join the connections.
 */
#include "support/net/SocketUtil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sorvel::test::net {

StopSignal::StopSignal()
{
    if (pipe2(pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

StopSignal::~StopSignal()
{
    close(pipe_[0]);
    close(pipe_[1]);
}

void StopSignal::Raise()
{
    // Only the first call writes. Nothing here reads the byte back, so the pipe stays readable and
    // also wakes a waiter that starts polling later.
    if (raised_.exchange(true)) return;
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(pipe_[1], &b, 1);
}

Listener::Listener(uint16_t port)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    // A fixed port is free again at once after an earlier run's server.
    const int reuse = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 64) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd_);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // With port 0 the kernel chose the number at bind, and getsockname has put it into addr.
    port_ = ntohs(addr.sin_port);
}

Listener::~Listener()
{
    close(fd_);
}

int Listener::Accept(const StopSignal& stop, int timeoutMs)
{
    while (!stop.Raised()) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
        int rc = poll(fds, 2, timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0 || (fds[1].revents & POLLIN)) return -1;
        int cfd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (cfd >= 0) {
            // Replies go out in several small writes; no waiting for the peer's delayed ACK.
            const int one = 1;
            setsockopt(cfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return cfd;
        }
        // A connection dropped before it was accepted does not end the accept loop.
        if (errno != EINTR && errno != ECONNABORTED) return -1;
    }
    return -1;
}

namespace {

// Waits for `events` on fd; false on stop.
bool WaitFor(int fd, short events, const StopSignal& stop)
{
    while (!stop.Raised()) {
        pollfd fds[2] = {{fd, events, 0}, {stop.Fd(), POLLIN, 0}};
        int rc = poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || (fds[1].revents & POLLIN)) return false;
        // POLLERR and POLLHUP count as ready too, so that the caller's send or recv meets the
        // error and reports it.
        if (fds[0].revents) return true;
    }
    return false;
}

}  // namespace

bool SendAll(int fd, std::string_view data, const StopSignal& stop)
{
    while (!data.empty()) {
        if (!WaitFor(fd, POLLOUT, stop)) return false;
        // MSG_DONTWAIT keeps a large send from blocking where the stop signal is not watched;
        // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE.
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Bytes received after delim stay in buffer for the caller.
bool ReadUntil(int fd, const StopSignal& stop, std::string_view delim, std::string& buffer)
{
    while (buffer.find(delim) == std::string::npos) {
        if (!WaitFor(fd, POLLIN, stop)) return false;
        char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

bool WaitForPeerOrStop(int fd, const StopSignal& stop, int timeoutMs)
{
    while (!stop.Raised()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
        int rc = poll(fds, 2, timeoutMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0) return false;
        if (rc < 0 || (fds[1].revents & POLLIN)) return true;
        if (fds[0].revents & (POLLHUP | POLLERR)) return true;
        // Whatever the peer still sends is not awaited; only its closing counts.
        char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return true;
}

ConnectionSet::~ConnectionSet()
{
    CloseAndJoin();
}

void ConnectionSet::Start(int fd, std::function<void(int)> serve)
{
    std::lock_guard lock(mutex_);
    for (auto it = conns_.begin(); it != conns_.end();) {
        // A thread sets done under mutex_ as its last step, so joining it with the lock held
        // cannot deadlock.
        if (it->done) {
            it->thread.join();
            it = conns_.erase(it);
        } else {
            ++it;
        }
    }
    Conn& conn = conns_.emplace_back();
    conn.fd = fd;
    // The thread keeps a reference to conn, which stays valid because list nodes do not move. A
    // thread that finishes at once waits for the lock, and so for conn.thread to be assigned.
    conn.thread = std::thread([this, &conn, serve = std::move(serve)] {
        serve(conn.fd);
        std::lock_guard lock(mutex_);
        close(conn.fd);
        // Cleared under the same lock as the close, so CloseAndJoin cannot shut down a descriptor
        // number that has since been reused.
        conn.fd = -1;
        conn.done = true;
    });
}

void ConnectionSet::CloseAndJoin()
{
    std::list<Conn> conns;
    {
        std::lock_guard lock(mutex_);
        for (Conn& c : conns_)
            if (c.fd >= 0) shutdown(c.fd, SHUT_RDWR);
        // The joins below run without the lock, because each ending thread needs it to close its
        // descriptor.
        conns.splice(conns.end(), conns_);
    }
    for (Conn& c : conns) c.thread.join();
}

void ServerLoop::Start(std::function<void(int fd)> serve)
{
    acceptThread_ = std::thread([this, serve = std::move(serve)] {
        while (true) {
            const int fd = listener_.Accept(stop_);
            if (fd < 0) return;
            connections_.Start(fd, serve);
        }
    });
}

void ServerLoop::Stop()
{
    stop_.Raise();
    // With the accept thread gone, no connection can be added behind CloseAndJoin's back. The
    // joinable check lets the destructor call Stop again.
    if (acceptThread_.joinable()) acceptThread_.join();
    connections_.CloseAndJoin();
}

}  // namespace sorvel::test::net
