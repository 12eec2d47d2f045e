#pragma once
// An X server of a test's own (Xvfb on the first free display), which the test can hold still:
// held, it answers nobody, as a desktop too busy to draw would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

namespace sorvel::test {

class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& screen = "1280x800x24")
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only the server gets the pipe's writing end.
            ::fcntl(fds[1], F_SETFD, 0);
            // Without -noreset the server starts over each time its last client leaves, as a
            // test's passing probes do, and a client that connects meanwhile is turned away.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                     "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes the number and its newline apart, and ends when it cannot write the
        // newline: the pipe stays open until the whole line has come.
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd in{fds[0], POLLIN, 0};
            const int ready = ::poll(&in, 1, static_cast<int>(std::max<long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buf[16];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (const size_t end = line.find('\n'); end != std::string::npos && end > 0)
            name_ = ":" + line.substr(0, end);
    }
    ~PrivateDisplay()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& Name() const { return name_; }  // ":N"; "" when it did not start
    void Hold()
    {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    void Release()
    {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace sorvel::test
