/*
 * Answers one HTTP request per connection from tables that the test fills by path. Serve reads and
 * parses the request head and logs it, then Answer picks an entry: a handler writes its own reply
 * through a SocketExchange, while a route, or the 404 made for an unknown path, goes to
 * AnswerRoute. The tables and the log are shared between the test and the connection threads under
 * one mutex, which is released before anything is sent, so a slow or stalled answer does not hold
 * up other requests or the test.
 */
#include "support/net/LoopbackHttpServer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "support/net/SocketUtil.h"

namespace sorvel::test {

namespace {

const char* ReasonPhrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        default:
            // Status codes not listed above still go out, with this word as their phrase.
            return "Status";
    }
}

// windowBits 15 gives the zlib wrapper that "deflate" means on the wire; 31 gives gzip.
std::string Compress(const std::string& data, int windowBits)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // All input goes through one deflate call with Z_FINISH, so the output must be large enough
    // from the start; deflateBound gives the upper limit.
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // Checked after deflateEnd so that the throw does not leak the zlib state.
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string TrimSpaces(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    // A blank string has to leave here, since substr from npos would throw.
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Fails just when the first line lacks two spaces; the version is not looked at. "GET /a?b=1
// HTTP/1.1" gives method "GET" and target "/a?b=1".
bool ParseRequestHead(const std::string& head, HttpRequestRecord& req)
{
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        // Lines without a colon are skipped. The split is at the first colon, so a value such as a
        // time keeps its own, and emplace lets the first of two equal names win.
        if (colon != std::string::npos)
            req.headers.emplace(Lower(TrimSpaces(line.substr(0, colon))),
                                TrimSpaces(line.substr(colon + 1)));
        pos = end + 2;
    }
    return true;
}

}  // namespace

std::string HttpDate(int64_t unixSeconds)
{
    // Fixed English names, indexed by tm_wday with Sunday as 0, keep the date independent of the
    // locale.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char buf[64];
    snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
             months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// mutex guards routes, handlers and requests. A path is in at most one of the two maps, because
// setting one kind erases the other.
struct LoopbackHttpServer::Impl {
    explicit Impl(uint16_t port) : loop(port) {}
    net::ServerLoop loop;
    const net::StopSignal& stop = loop.Signal();
    mutable std::mutex mutex;
    std::map<std::string, HttpRoute> routes;
    std::map<std::string, HttpHandler> handlers;
    std::vector<HttpRequestRecord> requests;
    std::atomic<size_t> stalls{0};
    void Serve(int fd);
    void Answer(int fd, const HttpRequestRecord& req);
    void AnswerRoute(int fd, const HttpRequestRecord& req, const HttpRoute& route);
};

namespace {

// Lives on Answer's stack for the length of one handler call and refers to that call's request, so
// a handler must not keep a pointer to it.
class SocketExchange : public HttpExchange {
public:
    SocketExchange(int fd, const HttpRequestRecord& req, const net::StopSignal& stop)
        : fd_(fd), req_(req), stop_(stop)
    {
    }
    const HttpRequestRecord& Request() const override { return req_; }
    bool Write(const std::string& bytes) override
    {
        // Once the server is stopping this fails without sending, which lets a handler that loops
        // on Write come to an end.
        return !Stopping() && net::SendAll(fd_, bytes, stop_);
    }
    bool Stopping() const override { return stop_.Raised(); }

private:
    int fd_;
    const HttpRequestRecord& req_;
    const net::StopSignal& stop_;
};

}  // namespace

void LoopbackHttpServer::Impl::Serve(int fd)
{
    // One request a connection: every answer says "Connection: close", which keeps the server
    // simple and makes each request visible as its own exchange.
    std::string head;
    if (!net::ReadUntil(fd, stop, "\r\n\r\n", head)) return;
    HttpRequestRecord req;
    // A malformed request line gets neither a reply nor an entry in the log.
    if (!ParseRequestHead(head.substr(0, head.find("\r\n\r\n")), req)) return;
    {
        // Logged before the answer, so a client that has its response can already find the request
        // in Requests().
        std::lock_guard lock(mutex);
        requests.push_back(req);
    }
    Answer(fd, req);
}

void LoopbackHttpServer::Impl::Answer(int fd, const HttpRequestRecord& req)
{
    // Copies taken under the lock: the handler later runs without it and may itself call SetRoute
    // or Requests without a deadlock.
    HttpHandler handler;
    HttpRoute route;
    bool found = false;
    {
        std::lock_guard lock(mutex);
        const std::string path = req.target.substr(0, req.target.find('?'));
        // The exact target goes first: "/a?x=1" is looked up as such and then as "/a", so an entry
        // with a query beats the plain path.
        for (const std::string& key : {req.target, path}) {
            if (auto h = handlers.find(key); h != handlers.end()) {
                handler = h->second;
                found = true;
                break;
            }
            if (auto r = routes.find(key); r != routes.end()) {
                route = r->second;
                found = true;
                break;
            }
        }
    }
    // Tests the function rather than found, as calling an empty one would throw.
    if (handler) {
        SocketExchange exchange(fd, req, stop);
        handler(exchange);
        return;
    }
    if (!found) {
        route = HttpRoute{};
        route.status = 404;
        route.body = "Not Found";
        route.contentType = "text/plain";
    }
    AnswerRoute(fd, req, route);
}

void LoopbackHttpServer::Impl::AnswerRoute(int fd, const HttpRequestRecord& req,
                                           const HttpRoute& route)
{
    std::string body = route.body;
    std::string head =
        "HTTP/1.1 " + std::to_string(route.status) + " " + ReasonPhrase(route.status) + "\r\n";
    head += "Content-Type: " + route.contentType + "\r\n";
    head += "Connection: close\r\n";
    // Compression comes before the length is written, because Content-Length must count the bytes
    // as sent.
    if (route.encoding == HttpRoute::Encoding::Gzip) {
        body = Compress(body, 31);
        head += "Content-Encoding: gzip\r\n";
    } else if (route.encoding == HttpRoute::Encoding::Deflate) {
        body = Compress(body, 15);
        head += "Content-Encoding: deflate\r\n";
    }
    if (route.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!route.lastModified.empty()) head += "Last-Modified: " + route.lastModified + "\r\n";
    if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
    // These are added to the lines above and replace none, so a name already sent appears twice.
    for (const auto& [name, value] : route.extraHeaders) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!net::SendAll(fd, head, stop)) return;

    // Comes before the HEAD check, so a HEAD request to such a route stalls as well.
    if (route.stallAfterHeaders) {
        ++stalls;
        net::WaitForPeerOrStop(fd, stop, -1);
        return;
    }
    // HEAD gets the headers a GET would get, including the length of the body that is not sent.
    if (req.method == "HEAD") return;

    // Without trickling the whole body is one piece; the minimum of 1 keeps the step above zero.
    const size_t piece =
        route.trickleBytes > 0 ? route.trickleBytes : std::max<size_t>(1, body.size());
    for (size_t pos = 0; pos < body.size(); pos += piece) {
        // The pause falls between pieces, not before the first: 10 bytes in pieces of 4 go out as
        // 4, 4 and 2 with two pauses. It also ends the answer early if the client leaves or the
        // server stops.
        if (pos > 0 && route.trickleDelayMs > 0 &&
            net::WaitForPeerOrStop(fd, stop, route.trickleDelayMs))
            return;
        std::string part = body.substr(pos, piece);
        if (route.chunked) {
            char size[32];
            // The chunk size is in hexadecimal, so 26 bytes are announced as "1a".
            snprintf(size, sizeof size, "%zx\r\n", part.size());
            part = size + part + "\r\n";
        }
        if (!net::SendAll(fd, part, stop)) return;
    }
    // The zero-size chunk ends the body. The early returns above skip it, so a client can tell a
    // cut body from a complete one.
    if (route.chunked) net::SendAll(fd, "0\r\n\r\n", stop);
}

LoopbackHttpServer::LoopbackHttpServer(uint16_t port) : impl_(std::make_unique<Impl>(port))
{
    impl_->loop.Start([impl = impl_.get()](int fd) { impl->Serve(fd); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Ends the connection threads while the maps and the mutex they use still exist.
    impl_->loop.Stop();
}

uint16_t LoopbackHttpServer::Port() const
{
    return impl_->loop.Port();
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    // path follows the port directly and so has to begin with a slash.
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

void LoopbackHttpServer::SetRoute(const std::string& path, HttpRoute route)
{
    std::lock_guard lock(impl_->mutex);
    // Answer looks at handlers first, so an old handler left here would hide the new route.
    impl_->handlers.erase(path);
    impl_->routes[path] = std::move(route);
}

void LoopbackHttpServer::SetHandler(const std::string& path, HttpHandler handler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->routes.erase(path);
    impl_->handlers[path] = std::move(handler);
}

std::vector<HttpRequestRecord> LoopbackHttpServer::Requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

void LoopbackHttpServer::ClearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

size_t LoopbackHttpServer::StallCount() const
{
    // A running total: it does not fall when a stalled client leaves, and ClearRequests leaves it
    // alone.
    return impl_->stalls.load();
}

}  // namespace sorvel::test
