/*
 * Runs a chronyd child process for the lifetime of one object and asks a second, one-shot chronyd
 * how far the local clock is from it. The constructor picks a port, writes the configuration and
 * then forks, in that order, because the child reads the file as it starts. It does not wait for
 * the server to answer, so a caller repeats its query until a reply comes. The destructor ends the
 * child and reaps it.
 */
#include "ChronyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::test {

namespace {

// A UDP port free on loopback right now.
int FreeUdpPort()
{
    // Port 0 in the zeroed address lets the kernel choose, and getsockname reads the choice back.
    // The socket is closed again so that chronyd can bind the port. Returns 0 when a step fails.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace

ChronyServer::ChronyServer(std::string folder) : folder_(std::move(folder))
{
    namespace fs = std::filesystem;
    fs::create_directories(folder_);
    port_ = FreeUdpPort();
    const std::string conf = folder_ + "/chrony.conf";
    log_ = folder_ + "/chronyd.log";
    {
        // The enclosing block closes the stream, and so flushes it, before the fork; chronyd then
        // finds a complete file.
        std::ofstream f(conf, std::ios::trunc);
        f << "port " << port_ << "\n"
          << "bindaddress 127.0.0.1\n"
          << "allow 127.0.0.1\n"
          // No sources: it serves its own clock as a synchronised server would.
          << "local stratum 8\n"
          << "cmdport 0\n"
          << "pidfile " << folder_ << "/chronyd.pid\n"
          << "driftfile " << folder_ << "/drift\n";
    }
    // A positive pid_ says that the fork worked, not that chronyd runs: if exec fails, the child
    // exits with 127 and Started() is still true.
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server goes with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        // -d: in the foreground; -x: never sets the clock; -u root: no user switch to fail.
        ::execlp("chronyd", "chronyd", "-f", conf.c_str(), "-d", "-x", "-u", "root",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

ChronyServer::~ChronyServer()
{
    // A pid of -1 passed to kill would signal every process this user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid gives 0 while the child still runs. Its pid, or -1 on an error, ends the loop, and
    // the child is reaped by then. After 5 s SIGKILL follows, with a wait that blocks.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The query has a pidfile of its own, so it can run beside the server. chronyd stops after 10 s by
// -t, and timeout ends it at 20 s if it doesn't. Standard error is merged in because the pipe
// carries standard output alone.
std::optional<double> ChronyServer::MeasureOffset() const
{
    const std::string cmd = "timeout 20 chronyd -Q -t 10 -f /dev/null 'pidfile " + folder_ +
                            "/query.pid' 'server 127.0.0.1 port " + std::to_string(port_) +
                            " iburst maxsamples 4' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    std::optional<double> offset;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        const char* at = std::strstr(line, "System clock wrong by ");
        double v;
        // A line with "System clock wrong by 0.000012 seconds" gives 0.000012. If several lines
        // match, the last one counts; if none does, the result stays empty.
        if (at && std::sscanf(at, "System clock wrong by %lf", &v) == 1) offset = v;
    }
    ::pclose(p);
    return offset;
}

}  // namespace sorvel::test
