#include "network/DownloaderU.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <thread>

#include "network/NetTestUtil.h"
#include "support/net/LoopbackHttpServer.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

size_t CountMethod(const LoopbackHttpServer& server, const std::string& method)
{
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.method == method;
    return n;
}

HttpRoute FileRoute(const std::string& body, int64_t lastModified)
{
    HttpRoute r;
    r.body = body;
    if (lastModified > 0) r.lastModified = HttpDate(lastModified);
    return r;
}

}  // namespace

TEST(ParseParams, SplitsAtBlanksAndGroupsQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {R"(http://h/p -headers "Referer: r\r\nUser-Agent: a")",
         {"http://h/p", "-headers", R"(Referer: r\r\nUser-Agent: a)"}},
        {"a  b", {"a", "", "b"}},  // two blanks make an empty token
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"q r" s)", {"q r", "s"}},  // an unquoted start before a quote is dropped
        {R"(a "open)", {"a", "open"}},  // an unclosed quote takes the rest
        {R"("")", {""}},
        {"a ", {"a"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list{"stale"};
        EXPECT_EQ(ParseParams(c.text, list), static_cast<int>(c.tokens.size())) << c.text;
        EXPECT_EQ(list, c.tokens) << c.text;
    }
}

TEST(THttpDownloader, SendsBrowserHeadersAndKeepsHeaderBlocksForLaterCalls)
{
    LoopbackHttpServer server;
    server.SetRoute("/p", FileRoute("ok", 0));
    THttpDownloader d;
    std::string text;

    ASSERT_TRUE(d.DownLoadText(
        server.Url("/p") + R"( -headers "Referer: http://r/\r\nUser-Agent:  UA1 ")", text, false));
    EXPECT_EQ(text, "ok");
    ASSERT_TRUE(d.DownLoadText(
        server.Url("/p") + R"( -headers "Accept-Language: de\r\nX-Other: 1")", text, false));
    // "-headers" as the last token has no block to take.
    ASSERT_TRUE(d.DownLoadText(server.Url("/p") + " -headers", text, false));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) EXPECT_EQ(r.target, "/p");
    auto first = requests[0].headers;
    EXPECT_EQ(first["referer"], "http://r/");
    EXPECT_EQ(first["user-agent"], "UA1");
    EXPECT_EQ(first["accept-encoding"], "gzip,deflate,sdch");
    EXPECT_EQ(first["accept-language"], "en-us,en;q=0.8");
    EXPECT_EQ(first["accept"],
              "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8");
    for (size_t i = 1; i < 3; ++i) {
        auto h = requests[i].headers;
        EXPECT_EQ(h["referer"], "http://r/") << i;
        EXPECT_EQ(h["user-agent"], "UA1") << i;
        EXPECT_EQ(h["accept-language"], "de") << i;
        EXPECT_EQ(h.count("x-other"), 0u) << i;
    }
}

TEST(THttpDownloader, AutoRefererIsTheSiteOfTheAddress)
{
    LoopbackHttpServer server;
    server.SetRoute("/dir/page.html", FileRoute("page", 0));
    {
        THttpDownloader d;
        std::string text;
        ASSERT_TRUE(d.DownLoadText(server.Url("/dir/page.html"), text, true));
        auto h = server.Requests().at(0).headers;
        EXPECT_EQ(h["referer"], server.Url("/"));
        // The Referer found first stays for the later requests of the same downloader.
        d.DownLoadText("https://127.0.0.1:1/b/c.html", text, true);
        EXPECT_EQ(d.RequestHeaders().referer, server.Url("/"));
    }
    // The site ends at the first "/" after "://", whatever the scheme's length.
    struct Case {
        const char* url;
        const char* referer;
    };
    const Case cases[] = {
        {"https://127.0.0.1:1/a/b.html", "https://127.0.0.1:1/"},
        {"http://127.0.0.1:1", "http://127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        THttpDownloader d;
        std::string text;
        d.DownLoadText(c.url, text, true);
        EXPECT_EQ(d.RequestHeaders().referer, c.referer) << c.url;
    }
}

TEST(THttpDownloader, CurrentTestComparesSizeAndLastModified)
{
    const int64_t serverTime = 1700000000;
    const std::string body = "new content";
    struct Case {
        const char* name;
        bool localExists;
        std::string localBody;
        int64_t localOffset;
        bool sendLastModified;
        uint8_t result;
    };
    const Case cases[] = {
        {"1 s off is current", true, "old content", 1, true, drCurrent},
        {"-1 s off is current", true, "old content", -1, true, drCurrent},
        {"2 s off is not", true, "old content", 2, true, drDownloaded},
        {"other size", true, "old", 0, true, drDownloaded},
        {"no Last-Modified", true, "old content", 0, false, drDownloaded},
        {"no local file", false, "", 0, true, drDownloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        server.SetRoute("/f.zip", FileRoute(body, c.sendLastModified ? serverTime : 0));
        TempDir dir;
        const std::string file = dir.File("sub/f.zip");
        if (c.localExists) {
            std::filesystem::create_directories(dir.File("sub"));
            WriteBytes(file, c.localBody);
            SetFileTimesUnix(file, serverTime + c.localOffset);
        }
        THttpDownloader d;
        EXPECT_EQ(d.DownLoad2(server.Url("/f.zip"), file, false), c.result);
        EXPECT_EQ(CountMethod(server, "HEAD"), c.localExists ? 1u : 0u);
        EXPECT_EQ(CountMethod(server, "GET"), c.result == drDownloaded ? 1u : 0u);
        EXPECT_EQ(ReadBytes(file), c.result == drCurrent ? c.localBody : body);
        if (c.result == drDownloaded && c.sendLastModified) {
            EXPECT_EQ(MTime(file), serverTime);
        }
        // Without Last-Modified the file keeps the time of its writing.
        if (!c.sendLastModified) {
            EXPECT_GT(MTime(file), std::time(nullptr) - 60);
        }
        EXPECT_FALSE(HasLeftovers(dir));
    }
}

TEST(THttpDownloader, RefusedHeadStillDownloadsButNoAnswerEndsTheDownload)
{
    LoopbackHttpServer server;
    struct Case {
        const char* path;
        const char* headAnswer;  // "": the connection closes without an answer
        uint8_t result;
    };
    const Case cases[] = {
        {"/405", "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n", drDownloaded},
        {"/501", "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n\r\n", drDownloaded},
        {"/hang-up", "", drFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string headAnswer = c.headAnswer;
        server.SetHandler(c.path, [headAnswer](HttpExchange& ex) {
            if (ex.Request().method != "HEAD")
                ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nnew");
            else if (!headAnswer.empty())
                ex.Write(headAnswer);
        });
        server.ClearRequests();
        TempDir dir;
        WriteBytes(dir.File("f"), "old");
        const std::string url = server.Url(c.path);
        const std::string logText = "THttpDownloader.DownLoadM(" + url + "), Reset!!!";
        const int linesBefore = ErrorLogLines(url), ownBefore = ErrorLogLines(logText);
        THttpDownloader d;
        EXPECT_EQ(d.DownLoadM(url, dir.File("f"), false), c.result);
        EXPECT_EQ(CountMethod(server, "GET"), c.result == drDownloaded ? 1u : 0u);
        EXPECT_EQ(ReadBytes(dir.File("f")), c.result == drDownloaded ? "new" : "old");
        const int logged = c.result == drDownloaded ? 0 : 1;
        EXPECT_EQ(ErrorLogLines(url) - linesBefore, logged);
        EXPECT_EQ(ErrorLogLines(logText) - ownBefore, logged);
    }
}

TEST(THttpDownloader, InflatesCompressedBodiesAndFollowsRedirects)
{
    LoopbackHttpServer server;
    const std::string text = "#EXTM3U\ncf=http://stream.example/live\n" + std::string(3000, 'z');
    struct Case {
        const char* path;
        HttpRoute::Encoding encoding;
        bool chunked;
    };
    const Case cases[] = {
        {"/gzip", HttpRoute::Encoding::Gzip, false},
        {"/deflate", HttpRoute::Encoding::Deflate, false},
        {"/chunked", HttpRoute::Encoding::Gzip, true},
    };
    for (const Case& c : cases) {
        HttpRoute r = FileRoute(text, 0);
        r.encoding = c.encoding;
        r.chunked = c.chunked;
        server.SetRoute(c.path, r);
    }
    HttpRoute moved;
    moved.status = 302;
    moved.location = "/gzip";
    server.SetRoute("/moved", moved);

    for (const char* path : {"/gzip", "/deflate", "/chunked", "/moved"}) {
        THttpDownloader d;
        std::string got;
        EXPECT_TRUE(d.DownLoadText(server.Url(path), got, false)) << path;
        EXPECT_EQ(got, text) << path;
    }

    // A chain of redirects is followed for at most fifteen steps.
    server.SetRoute("/hop0", FileRoute("landed", 0));
    for (int i = 1; i <= 16; ++i) {
        HttpRoute hop;
        hop.status = 302;
        hop.location = "/hop" + std::to_string(i - 1);
        server.SetRoute("/hop" + std::to_string(i), hop);
    }
    THttpDownloader d;
    std::string got;
    EXPECT_TRUE(d.DownLoadText(server.Url("/hop15"), got, false));
    EXPECT_EQ(got, "landed");
    EXPECT_FALSE(d.DownLoadText(server.Url("/hop16"), got, false));
    EXPECT_EQ(got, "");
}

TEST(THttpDownloader, StopEndsAStalledTransferAtOnceAndRefusesLaterCalls)
{
    LoopbackHttpServer server;
    HttpRoute stalled = FileRoute(std::string(1000, 'x'), 0);
    stalled.stallAfterHeaders = true;
    server.SetRoute("/stall", stalled);
    TempDir dir;
    THttpDownloader d;

    auto result = std::async(
        std::launch::async, [&] { return d.DownLoad2(server.Url("/stall"), dir.File("f"), true); });
    // The headers are out and the body is held back.
    ASSERT_TRUE(WaitUntil([&] { return server.StallCount() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    d.Stop();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(result.get(), drFailed);
    EXPECT_FALSE(Exists(dir.File("f")));
    EXPECT_FALSE(HasLeftovers(dir));

    // Refused without a request and without a log entry.
    const std::string url = server.Url("/after-stop");
    std::string data = "stale";
    EXPECT_FALSE(d.DownLoad(url, data));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(d.DownLoad2(url, dir.File("g"), true), drFailed);
    EXPECT_FALSE(d.DownLoadText(url, data, false));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(ErrorLogLines("/after-stop"), 0);
    EXPECT_EQ(d.BusyCount(), 0);
}

TEST(THttpDownloader, SilentServerTimesOut)
{
    LoopbackHttpServer server;
    HttpRoute stalled = FileRoute("never sent", 0);
    stalled.stallAfterHeaders = true;
    server.SetRoute("/silent", stalled);
    THttpDownloader d;
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.DownLoadText(server.Url("/silent"), text, false));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::seconds(4));
    EXPECT_LT(elapsed, std::chrono::seconds(9));
}

TEST(THttpDownloader, NotFoundFailsWithOneLogEntryAndNoFile)
{
    LoopbackHttpServer server;
    TempDir dir;
    const std::string url = server.Url("/missing-" + std::to_string(std::time(nullptr)));
    THttpDownloader d;
    EXPECT_EQ(d.DownLoad2(url, dir.File("f"), false), drFailed);
    EXPECT_FALSE(Exists(dir.File("f")));
    EXPECT_FALSE(HasLeftovers(dir));
    EXPECT_EQ(ErrorLogLines(url), 1);
    EXPECT_EQ(ErrorLogLines("THttpDownloader.DownLoad(" + url + "), Reset!!!"), 1);
}

TEST(THttpDownloader, FailedDownloadKeepsThePreviousFile)
{
    LoopbackHttpServer server;
    // The body ends long before its announced length.
    server.SetHandler("/cut", [](HttpExchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
        ex.Write(std::string(5000, 'n'));
    });
    HttpRoute error;
    error.status = 500;
    error.body = "oops";
    server.SetRoute("/error", error);

    const std::string previous("old\0bytes\r\n", 11);
    for (const char* path : {"/cut", "/error"}) {
        for (bool viaMemory : {false, true}) {
            SCOPED_TRACE(std::string(path) + (viaMemory ? " DownLoadM" : " DownLoad2"));
            TempDir dir;
            WriteBytes(dir.File("f.dat"), previous);
            SetFileTimesUnix(dir.File("f.dat"), 1600000000);
            THttpDownloader d;
            const uint8_t r = viaMemory ? d.DownLoadM(server.Url(path), dir.File("f.dat"), true)
                                        : d.DownLoad2(server.Url(path), dir.File("f.dat"), true);
            EXPECT_EQ(r, drFailed);
            EXPECT_EQ(ReadBytes(dir.File("f.dat")), previous);
            EXPECT_EQ(MTime(dir.File("f.dat")), 1600000000);
            EXPECT_FALSE(HasLeftovers(dir));
        }
    }
}

TEST(THttpDownloader, ACompressedBodyInflatesOnlyUpToABound)
{
    // 2 GiB of zeros as the gzip stream a site may send for them: a couple of megabytes.
    std::string gzip;
    {
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
        const std::string zeros(1 << 20, '\0');
        std::string out(1 << 16, '\0');
        for (int mib = 0; mib < 2048; ++mib) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = static_cast<uInt>(zeros.size());
            const int flush = mib == 2047 ? Z_FINISH : Z_NO_FLUSH;
            do {
                z.next_out = reinterpret_cast<Bytef*>(out.data());
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, flush);
                gzip.append(out.data(), out.size() - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
    }
    LoopbackHttpServer server;
    server.SetHandler("/bomb.zip", [&gzip](HttpExchange& ex) {
        ex.Write("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                 std::to_string(gzip.size()) + "\r\n\r\n");
        ex.Write(gzip);
    });

    for (bool viaMemory : {false, true}) {
        SCOPED_TRACE(viaMemory ? "DownLoadM" : "DownLoad2");
        TempDir dir;
        const std::string file = dir.File("data_eng.zip");
        // The largest the file in progress grew, seen from beside it.
        std::atomic<bool> done{false};
        std::atomic<uintmax_t> largest{0};
        std::thread watch([&] {
            while (!done) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(file + ".part", ec);
                if (!ec && size > largest) largest = size;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        THttpDownloader d;
        const uint8_t r = viaMemory ? d.DownLoadM(server.Url("/bomb.zip"), file, true)
                                    : d.DownLoad2(server.Url("/bomb.zip"), file, true);
        done = true;
        watch.join();
        EXPECT_EQ(r, drFailed);
        EXPECT_LT(largest.load(), uintmax_t(64) << 20);
        EXPECT_FALSE(Exists(file));
        EXPECT_FALSE(HasLeftovers(dir));
    }
    EXPECT_GE(ErrorLogLines("inflates past"), 2);
}
