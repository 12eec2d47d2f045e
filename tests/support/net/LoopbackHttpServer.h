#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for the tests, one thread per
// connection. Routes are set per path (the query is ignored when matching unless a route was set
// for the path with its query); every request is logged.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sorvel::test {

struct HttpRequestRecord {
    std::string method;                          // "GET", "HEAD"
    std::string target;                          // path with query, as sent
    std::map<std::string, std::string> headers;  // names lower-cased
};

// What a route answers with. Defaults: 200 with body, Content-Length, no Last-Modified.
struct HttpRoute {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::string lastModified;  // an HTTP date; empty: no Last-Modified header
    std::vector<std::pair<std::string, std::string>> extraHeaders;
    enum class Encoding { Identity, Gzip, Deflate } encoding = Encoding::Identity;
    bool chunked = false;            // Transfer-Encoding: chunked, no Content-Length
    bool stallAfterHeaders = false;  // send the headers, then nothing until the server stops
    size_t trickleBytes = 0;         // >0: send the body in pieces of this size...
    int trickleDelayMs = 0;          // ...with this pause between them
    std::string location;            // sent as Location (use with 301/302)
};

// A streaming answer written by the test: the handler runs on the connection's thread and
// writes through the exchange until it returns or the peer goes away.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    virtual const HttpRequestRecord& Request() const = 0;
    // Raw bytes to the socket (status line and headers included); false once the peer is gone
    // or the server is stopping.
    virtual bool Write(const std::string& bytes) = 0;
    virtual bool Stopping() const = 0;
};
using HttpHandler = std::function<void(HttpExchange&)>;

class LoopbackHttpServer {
public:
    // Listens at once, on port (0: an ephemeral one).
    explicit LoopbackHttpServer(uint16_t port = 0);
    ~LoopbackHttpServer();  // stops, closes every connection, joins every thread
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const;
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port><path>"

    void SetRoute(const std::string& path, HttpRoute route);
    void SetHandler(const std::string& path, HttpHandler handler);
    // Unknown paths answer 404.
    std::vector<HttpRequestRecord> Requests() const;
    void ClearRequests();
    // Answers that sent their headers and now hold back the body (stallAfterHeaders).
    size_t StallCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") of a Unix time.
std::string HttpDate(int64_t unixSeconds);

}  // namespace sorvel::test
