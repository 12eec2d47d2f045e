// The loopback servers are what every network test stands on; these check the few things the
// other tests take for granted: routes, unknown paths, streaming handlers and a prompt shutdown.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "support/net/LoopbackHttpServer.h"

using namespace sorvel::test;

namespace {

// The transport result and the HTTP status are kept apart: status stays 0 when no response
// arrived, and rc then tells why.
struct Fetched {
    long status = 0;
    std::string body;
    CURLcode rc = CURLE_OK;
};

size_t Append(char* p, size_t size, size_t n, void* out)
{
    // libcurl may deliver one body in several calls, so each piece is appended. Returning any
    // count other than the one received would make it abort the transfer.
    static_cast<std::string*>(out)->append(p, size * n);
    return size * n;
}

Fetched Fetch(const std::string& url, long timeoutMs = 5000)
{
    Fetched f;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &f.body);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    // The limit covers the whole transfer, so a server that never finishes gives an error in rc
    // instead of hanging the test.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    f.rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_cleanup(c);
    return f;
}

}  // namespace

TEST(LoopbackHttpServer, AnswersRoutesEncodingsAndUnknownPaths)
{
    LoopbackHttpServer server;
    const std::string text(5000, 'x');
    struct Case {
        const char* path;
        HttpRoute::Encoding encoding;
        bool chunked;
        size_t trickle;
    };
    const Case cases[] = {
        {"/plain", HttpRoute::Encoding::Identity, false, 0},
        {"/gzip", HttpRoute::Encoding::Gzip, false, 0},
        {"/deflate", HttpRoute::Encoding::Deflate, true, 0},
        {"/trickle", HttpRoute::Encoding::Identity, true, 1000},
    };
    for (const Case& c : cases) {
        HttpRoute r;
        r.body = text;
        r.encoding = c.encoding;
        r.chunked = c.chunked;
        r.trickleBytes = c.trickle;
        r.trickleDelayMs = 5;
        server.SetRoute(c.path, r);
    }
    for (const Case& c : cases) {
        // Routes are registered without the query, so a 200 here also shows that matching ignores
        // it; the recorded target keeps it.
        Fetched f = Fetch(server.Url(c.path) + "?q=1");
        EXPECT_EQ(f.rc, CURLE_OK) << c.path;
        EXPECT_EQ(f.status, 200) << c.path;
        EXPECT_EQ(f.body, text) << c.path;
    }
    EXPECT_EQ(Fetch(server.Url("/missing")).status, 404);

    auto requests = server.Requests();
    // Four routes plus the unknown path, which is recorded too. The assertion also guards the
    // indexing below.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/plain?q=1");
    EXPECT_EQ(requests[0].headers["host"], "127.0.0.1:" + std::to_string(server.Port()));
}

TEST(LoopbackHttpServer, ShutsDownPromptlyWithStalledAndStreamingClients)
{
    // Held in an optional so that the test can destroy the server while both clients are still
    // connected.
    std::optional<LoopbackHttpServer> server(std::in_place);
    HttpRoute stall;
    stall.stallAfterHeaders = true;
    server->SetRoute("/stall", stall);
    server->SetHandler("/stream", [](HttpExchange& ex) {
        if (!ex.Write("HTTP/1.0 200 OK\r\nicy-name: test\r\n\r\n")) return;
        // A failed write is the only way out of this loop, so shutdown has to make Write return
        // false.
        while (ex.Write(std::string(100, 'a')))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });

    // The 15 second client limit lies far above the 2 seconds allowed below, so a client timing
    // out cannot pass for a prompt shutdown.
    std::thread a([&] { Fetch(server->Url("/stall"), 15000); });
    std::thread b([&] { Fetch(server->Url("/stream"), 15000); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server->Requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(server->Requests().size(), 2u);

    const auto start = std::chrono::steady_clock::now();
    // Reset comes before the joins because both clients wait on the server; the measured time
    // covers all three.
    server.reset();
    a.join();
    b.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
