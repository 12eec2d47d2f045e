#include "network/FtpDownloaderU.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>

#include "network/NetTestUtil.h"
#include "support/net/LoopbackFtpServer.h"
#include "support/net/SocketUtil.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

std::vector<std::string> CommandsStartingWith(const LoopbackFtpServer& server,
                                              const std::string& verb)
{
    std::vector<std::string> out;
    for (const std::string& c : server.Commands())
        if (c.rfind(verb, 0) == 0) out.push_back(c);
    return out;
}

// A recent time on a whole minute, as a Unix listing shows it.
int64_t RecentMinute()
{
    return (std::time(nullptr) - 3 * 3600) / 60 * 60;
}

}  // namespace

TEST(ParseFtpUrl, SplitsCredentialsHostPortFolderAndFile)
{
    struct Case {
        const char* url;
        bool ok;
        TFtpUrl expect;
    };
    const Case cases[] = {
        {"ftp://bob:secret@h:2121/a/b/f.zip", true, {"bob", "secret", "h", 2121, "a/b/", "f.zip"}},
        {"ftp://h/f.zip", true, {"anonymous", "", "h", 21, "", "f.zip"}},
        {"FTP://u@h:x/f", true, {"u", "", "h", 21, "", "f"}},  // a port that is no number
        {"ftp://u:p@ss@h/f", true, {"u", "p@ss", "h", 21, "", "f"}},
        // An "@" in the path is no user part.
        {"ftp://h/dir/x@y/f.zip", true, {"anonymous", "", "h", 21, "dir/x@y/", "f.zip"}},
        {"ftp://h", false, {}},
        // A line break would smuggle a command of its own onto the control connection.
        {"ftp://u\r\nDELE f@h/f", false, {}},
        {"ftp://h/f\nDELE f", false, {}},
        {"http://h/f.zip", false, {}},
    };
    for (const Case& c : cases) {
        TFtpUrl u;
        ASSERT_EQ(ParseFtpUrl(c.url, u), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(u.user, c.expect.user) << c.url;
        EXPECT_EQ(u.password, c.expect.password) << c.url;
        EXPECT_EQ(u.host, c.expect.host) << c.url;
        EXPECT_EQ(u.port, c.expect.port) << c.url;
        EXPECT_EQ(u.folder, c.expect.folder) << c.url;
        EXPECT_EQ(u.fileName, c.expect.fileName) << c.url;
    }
}

TEST(ParseFtpListTime, ReadsUnixAndDosEntries)
{
    auto utc = [](int y, int mo, int d, int h, int mi) {
        tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        return static_cast<int64_t>(timegm(&t));
    };
    const int64_t now = utc(2024, 3, 10, 12, 0);
    struct Case {
        const char* listing;
        std::optional<int64_t> time;
    };
    const Case cases[] = {
        {"-rw-r--r--   1 ftp ftp  1234 Mar  9 08:49 f.zip\r\n", utc(2024, 3, 9, 8, 49)},
        // No year and a date ahead of now: last year's.
        {"-rw-r--r--   1 ftp ftp  1234 Dec 31 23:59 f.zip\r\n", utc(2023, 12, 31, 23, 59)},
        {"-rw-r--r--   1 owner  99 Nov  6  1994 f.zip\n", utc(1994, 11, 6, 0, 0)},
        {"total 8\r\n-rw-r--r-- 1 a b 5 Jan 2 03:04 f\r\n", utc(2024, 1, 2, 3, 4)},
        {"11-06-94  08:49AM       1234 f.zip\r\n", utc(1994, 11, 6, 8, 49)},
        {"03-09-24  12:05PM       1234 f.zip\r\n", utc(2024, 3, 9, 12, 5)},
        {"03-09-2024  12:05AM     1234 f.zip\r\n", utc(2024, 3, 9, 0, 5)},
        {"03-09-24  11:30PM      <DIR> sub\r\n", utc(2024, 3, 9, 23, 30)},
        {"", std::nullopt},
        {"f.zip: No such file or directory\r\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFtpListTime(c.listing, now), c.time) << c.listing;
}

TEST(TFtpDownloader, LogsInWithTheAddressCredentialsAndChangesFolderOnce)
{
    LoopbackFtpServer server;
    const int64_t remoteTime = RecentMinute();
    server.AddFile("a/b/f.zip", "zip bytes", remoteTime);
    server.AddFile("top.txt", "top", remoteTime);
    server.SetCredentials("bob", "s3cret");
    TempDir dir;

    TFtpDownloader d;
    const std::string url =
        "ftp://bob:s3cret@127.0.0.1:" + std::to_string(server.Port()) + "/a/b/f.zip";
    EXPECT_EQ(d.DownLoad2(url, dir.File("x/f.zip"), false), drDownloaded);
    EXPECT_EQ(ReadBytes(dir.File("x/f.zip")), "zip bytes");
    EXPECT_EQ(MTime(dir.File("x/f.zip")), remoteTime);  // dated from the listing
    EXPECT_EQ(CommandsStartingWith(server, "USER"), std::vector<std::string>{"USER bob"});
    EXPECT_EQ(CommandsStartingWith(server, "PASS"), std::vector<std::string>{"PASS s3cret"});
    const auto cwd = CommandsStartingWith(server, "CWD");
    ASSERT_EQ(cwd.size(), 1u);
    EXPECT_TRUE(cwd[0] == "CWD a/b" || cwd[0] == "CWD a/b/") << cwd[0];
    EXPECT_EQ(CommandsStartingWith(server, "RETR"), std::vector<std::string>{"RETR f.zip"});

    // Anonymous into the root: no folder change; a wrong password fails quietly.
    server.ClearCommands();
    server.SetCredentials("anonymous", "");
    std::string text;
    EXPECT_TRUE(d.DownLoadText(server.Url("top.txt"), text));
    EXPECT_EQ(text, "top");
    EXPECT_EQ(CommandsStartingWith(server, "USER"), std::vector<std::string>{"USER anonymous"});
    EXPECT_TRUE(CommandsStartingWith(server, "CWD").empty());
    EXPECT_FALSE(d.DownLoadText(url, text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(HasLeftovers(dir));
}

TEST(TFtpDownloader, CurrentWithinOneMinuteOfTheListing)
{
    const int64_t remoteTime = RecentMinute();
    struct Case {
        LoopbackFtpServer::ListStyle style;
        int64_t offset;
        uint8_t result;
    };
    const Case cases[] = {
        {LoopbackFtpServer::ListStyle::Unix, 59, drCurrent},
        {LoopbackFtpServer::ListStyle::Unix, -59, drCurrent},
        {LoopbackFtpServer::ListStyle::Unix, 61, drDownloaded},
        {LoopbackFtpServer::ListStyle::Dos, 59, drCurrent},
        {LoopbackFtpServer::ListStyle::Dos, -61, drDownloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        LoopbackFtpServer server;
        server.SetListStyle(c.style);
        server.AddFile("d/f.bin", "0123456789", remoteTime);
        TempDir dir;
        WriteBytes(dir.File("f.bin"), "abcdefghij");  // same size, other bytes
        SetFileTimesUnix(dir.File("f.bin"), remoteTime + c.offset);
        TFtpDownloader d;
        for (bool viaMemory : {false, true}) {
            const uint8_t r = viaMemory
                                  ? d.DownLoadM(server.Url("d/f.bin"), dir.File("f.bin"), false)
                                  : d.DownLoad2(server.Url("d/f.bin"), dir.File("f.bin"), false);
            EXPECT_EQ(r, c.result);
            if (c.result == drDownloaded) break;  // afterwards the copy is current
        }
        EXPECT_EQ(ReadBytes(dir.File("f.bin")),
                  c.result == drCurrent ? "abcdefghij" : "0123456789");
        EXPECT_EQ(CommandsStartingWith(server, "RETR").size(), c.result == drCurrent ? 0u : 1u);
        EXPECT_FALSE(HasLeftovers(dir));
    }
}

TEST(TFtpDownloader, FailedDownloadKeepsThePreviousFile)
{
    LoopbackFtpServer server;
    TempDir dir;
    const std::string previous = "previous\r\n";
    WriteBytes(dir.File("f.zip"), previous);
    SetFileTimesUnix(dir.File("f.zip"), 1600000000);
    TFtpDownloader d;
    for (bool force : {false, true}) {
        EXPECT_EQ(d.DownLoad2(server.Url("missing/f.zip"), dir.File("f.zip"), force), drFailed);
        EXPECT_EQ(d.DownLoadM(server.Url("f.zip"), dir.File("f.zip"), force), drFailed);
    }
    EXPECT_EQ(d.DownLoad2("ftp://127.0.0.1:1/f.zip", dir.File("f.zip"), true), drFailed);
    EXPECT_EQ(ReadBytes(dir.File("f.zip")), previous);
    EXPECT_EQ(MTime(dir.File("f.zip")), 1600000000);
    EXPECT_FALSE(HasLeftovers(dir));
}

TEST(TFtpDownloader, EndsAtTheFirstFailureOfTheSession)
{
    // A folder the server does not have: changed into once, nothing listed or retrieved.
    LoopbackFtpServer server;
    server.AddFile("a/f.zip", "new", RecentMinute());
    TempDir dir;
    WriteBytes(dir.File("f.zip"), "old");
    TFtpDownloader d;
    EXPECT_EQ(d.DownLoad2(server.Url("b/f.zip"), dir.File("f.zip"), false), drFailed);
    EXPECT_EQ(CommandsStartingWith(server, "CWD").size(), 1u);
    EXPECT_TRUE(CommandsStartingWith(server, "LIST").empty());
    EXPECT_TRUE(CommandsStartingWith(server, "RETR").empty());

    // A server that takes the connection and never greets costs one wait, not one per step.
    net::Listener silent;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d.DownLoad2("ftp://127.0.0.1:" + std::to_string(silent.Port()) + "/f.zip",
                          dir.File("f.zip"), false),
              drFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
    net::StopSignal never;
    int connections = 0;
    for (int fd; (fd = silent.Accept(never, 0)) >= 0; ++connections) close(fd);
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(ReadBytes(dir.File("f.zip")), "old");
    EXPECT_FALSE(HasLeftovers(dir));
}

TEST(TFtpDownloader, StopEndsAStalledRetrieveAtOnce)
{
    LoopbackFtpServer server;
    server.AddFile("f.zip", std::string(200000, 'z'), RecentMinute());
    server.SetStallRetr(true);
    TempDir dir;
    TFtpDownloader d;

    auto result = std::async(std::launch::async, [&] {
        return d.DownLoad2(server.Url("f.zip"), dir.File("f.zip"), true);
    });
    // Half of the file is out and the rest is held back.
    ASSERT_TRUE(WaitUntil([&] { return server.StallCount() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    d.Stop();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(6)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(result.get(), drFailed);
    EXPECT_FALSE(Exists(dir.File("f.zip")));
    EXPECT_FALSE(HasLeftovers(dir));
}
