#pragma once
// A small FTP server on 127.0.0.1 (ephemeral port) for the tests: a virtual tree of files with
// modification times, passive data connections (PASV; EPSV is refused), one thread per control
// connection, and a log of every command received.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::test {

class LoopbackFtpServer {
public:
    enum class ListStyle { Unix, Dos };

    LoopbackFtpServer();   // listens at once
    ~LoopbackFtpServer();  // stops, closes every connection, joins every thread
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    uint16_t Port() const;
    // "ftp://127.0.0.1:<port>/<path>"
    std::string Url(const std::string& path) const;

    // path relative to the root ("a/b/f.zip"); modified in Unix seconds (UTC).
    void AddFile(const std::string& path, std::string content, int64_t modified);
    // When set, only this user and password may log in (530 otherwise); by default anyone may.
    void SetCredentials(const std::string& user, const std::string& password);
    void SetListStyle(ListStyle style);
    // When set, RETR sends half of the file and then nothing until the client goes away.
    void SetStallRetr(bool stall);

    // Every command line received, in order ("USER bob", "CWD a/b", "RETR f.zip").
    std::vector<std::string> Commands() const;
    void ClearCommands();
    // Retrieves that sent half of their file and now hold back the rest (SetStallRetr).
    size_t StallCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sorvel::test
