#include "network/DownloaderUnit.h"

#include <gtest/gtest.h>

#include <ctime>

#include "network/NetTestUtil.h"
#include "support/net/LoopbackFtpServer.h"
#include "support/net/LoopbackHttpServer.h"

using namespace sorvel;
using namespace sorvel::test;

TEST(TDownloader, OnlyTheSchemeMakesAnFtpAddress)
{
    struct Case {
        const char* url;
        bool ftp;
    };
    const Case cases[] = {
        {"ftp://h/f.zip", true},
        {"FTP://H/F.ZIP", true},
        {"http://h/p?u=ftp://x/f", false},
        {"sftp://h/f", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TDownloader::IsFtpUrl(c.url), c.ftp) << c.url;
}

TEST(TDownloader, SendsEachAddressToItsDownloader)
{
    LoopbackHttpServer http;
    HttpRoute page;
    page.body = "via http";
    // In pieces, so the transfer waits and the idle hook runs.
    page.trickleBytes = 3;
    page.trickleDelayMs = 30;
    http.SetRoute("/page", page);
    LoopbackFtpServer ftp;
    ftp.AddFile("dir/page.txt", "via ftp", std::time(nullptr));

    int idleCalls = 0;
    std::string text;
    DownloadUrlText(http.Url("/page?u=ftp://127.0.0.1/x"), true, text, [&] { ++idleCalls; });
    EXPECT_EQ(text, "via http");
    EXPECT_GT(idleCalls, 0);
    ASSERT_EQ(http.Requests().size(), 1u);
    EXPECT_EQ(http.Requests()[0].headers["referer"], http.Url("/"));

    DownloadUrlText(ftp.Url("dir/page.txt"), true, text);
    EXPECT_EQ(text, "via ftp");

    DownloadUrlText(http.Url("/missing"), false, text);
    EXPECT_EQ(text, "");
}

TEST(TDownloader, StopRefusesDownloadersMadeAfterwards)
{
    LoopbackHttpServer http;
    http.SetRoute("/f", HttpRoute{});
    LoopbackFtpServer ftp;
    ftp.AddFile("f", "x", std::time(nullptr));
    TempDir dir;

    TDownloader d;
    d.Stop();
    std::string text;
    EXPECT_FALSE(d.DownLoadText(http.Url("/f"), text, false));
    EXPECT_EQ(d.DownLoad2(http.Url("/f"), dir.File("a"), true), drFailed);
    EXPECT_EQ(d.DownLoad2(ftp.Url("f"), dir.File("b"), true), drFailed);
    EXPECT_EQ(d.DownLoadM(ftp.Url("f"), dir.File("c"), false), drFailed);
    EXPECT_TRUE(http.Requests().empty());
    EXPECT_TRUE(ftp.Commands().empty());
    EXPECT_FALSE(Exists(dir.File("a")) || Exists(dir.File("b")) || Exists(dir.File("c")));
}
