#pragma once
// chronyd as a time server on 127.0.0.1 and a high port, never touching the clock: started in
// the foreground with a configuration of its own in the build folder, ended when the object goes
// - and by the kernel if the test process dies first.
#include <sys/types.h>

#include <optional>
#include <string>

namespace sorvel::test {

class ChronyServer {
public:
    explicit ChronyServer(std::string folder);
    ~ChronyServer();
    ChronyServer(const ChronyServer&) = delete;
    ChronyServer& operator=(const ChronyServer&) = delete;

    bool Started() const { return pid_ > 0; }
    int Port() const { return port_; }
    const std::string& LogFile() const { return log_; }
    // chronyd's own measurement of the local clock against this server (seconds the local clock
    // is wrong by), from a one-shot chronyd -Q; nothing when it gave none.
    std::optional<double> MeasureOffset() const;

private:
    std::string folder_;
    std::string log_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace sorvel::test
