// The SNTP client believes only a synchronised server's answer to its own request, works out the
// offset and delay, and sets the clock (a fake here) to the server's time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "ChronyServer.h"
#include "platform/net/SntpClient.h"
#include "support/FakeClockSetter.h"
#include "support/net/LoopbackSntpServer.h"

using namespace sorvel;
using sorvel::test::FakeClockSetter;
using sorvel::test::LoopbackSntpServer;
using Fault = LoopbackSntpServer::Fault;
using Clock = std::chrono::system_clock;

namespace {

// The short timeout keeps the case of a silent server quick. The client gets the setter as a bare
// pointer, so the caller's setter has to outlive it.
TSntpClient ClientFor(int port, ISystemClockSetter* setter = nullptr)
{
    TSntpClient client(setter);
    client.Host = "127.0.0.1";
    client.Port = port;
    client.ReceiveTimeout = 500;
    return client;
}

// Positive when a is the later of the two.
double SecondsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(a - b).count();
}

}  // namespace

// One server plays each fault in turn. A fault must show in all three calls: Query gives nothing
// and leaves its reason in LastError, GetDateTime gives 0, and SyncTime returns false without
// throwing.
TEST(SntpClient, RejectsEveryFaultyAnswer)
{
    struct Case {
        Fault fault;
        const char* error;  // a part of LastError()
    };
    const Case cases[] = {
        {Fault::NoReply, "no answer"},
        {Fault::ShortPacket, "short answer"},
        {Fault::WrongMode, "mode 3"},
        {Fault::Stratum0, "stratum 0"},
        {Fault::Unsynchronised, "not synchronised"},
        {Fault::Mismatch, "not to this request"},
        {Fault::ZeroTransmit, "no time"},
    };
    LoopbackSntpServer server;
    FakeClockSetter setter;
    for (const auto& c : cases) {
        server.FaultMode = c.fault;
        // A new client for each row, so the LastError checked can't be left over from the row
        // before.
        TSntpClient client = ClientFor(server.Port(), &setter);
        EXPECT_FALSE(client.Query()) << c.error;
        EXPECT_NE(client.LastError().find(c.error), std::string::npos) << client.LastError();
        EXPECT_EQ(client.GetDateTime(), 0) << c.error;
        // A real time is passed, since 0 would be turned down before the server was asked.
        EXPECT_FALSE(client.SyncTime(NowLocal())) << c.error;
    }
    EXPECT_TRUE(setter.Times.empty()) << "a faulty answer set the clock";
}

TEST(SntpClient, MeasuresTheServersOffsetAndSetsTheClockToIt)
{
    LoopbackSntpServer server;
    // The server runs 3.25 s ahead, and a server that is ahead gives a positive offset.
    server.Skew = 3.25;
    FakeClockSetter setter;
    TSntpClient client = ClientFor(server.Port(), &setter);

    const auto reply = client.Query();
    ASSERT_TRUE(reply) << client.LastError();
    EXPECT_NEAR(reply->Offset, 3.25, 0.05);
    // The delay is a difference of clock readings, so a loopback trip of almost nothing may come
    // out a hair below zero.
    EXPECT_GE(reply->Delay, -0.001);
    EXPECT_LT(reply->Delay, 0.5);
    EXPECT_EQ(reply->Stratum, 2);

    const TDateTime local = NowLocal();
    const TDateTime serverTime = client.GetDateTime();
    // TDateTime counts days, so the difference times 86400 is in seconds. The tolerance is wider
    // than above because the local time was read before the request went out.
    EXPECT_NEAR((serverTime - local) * 86400.0, 3.25, 0.1);

    EXPECT_FALSE(client.SyncTime(0)) << "no answer before: nothing to set";
    ASSERT_TRUE(client.SyncTime(serverTime));
    ASSERT_EQ(setter.Times.size(), 1u);
    // Compared with the moment of the setting and not with serverTime, because time has moved on
    // since that earlier answer.
    EXPECT_NEAR(SecondsBetween(setter.Times[0], setter.SetAt[0]), 3.25, 0.05);
    // Query, GetDateTime and the second SyncTime make one request each; SyncTime(0) makes none.
    EXPECT_EQ(server.Requests.load(), 3) << "SyncTime asks the server again";
}

TEST(SntpClient, RefusesToSetAClockBeforeTheProgramExisted)
{
    LoopbackSntpServer server;
    // Ten years of 365 days back. The answer itself is well formed, so GetDateTime accepts it and
    // the refusal has to come from SyncTime, as an exception and before the setter is called.
    server.Skew = -86400.0 * 365 * 10;
    FakeClockSetter setter;
    TSntpClient client = ClientFor(server.Port(), &setter);
    const TDateTime answer = client.GetDateTime();
    ASSERT_NE(answer, 0);
    EXPECT_THROW(client.SyncTime(answer), EClockSetError);
    EXPECT_TRUE(setter.Times.empty());
}

TEST(SntpClient, ARefusedClockChangeRaises)
{
    LoopbackSntpServer server;
    FakeClockSetter setter;
    setter.Refuse = true;
    TSntpClient client = ClientFor(server.Port(), &setter);
    // GetDateTime has to succeed first: with 0, SyncTime would return false and nothing would be
    // thrown.
    EXPECT_THROW(client.SyncTime(client.GetDateTime()), EClockSetError);
}

TEST(SntpClient, AnUnknownHostRaises)
{
    TSntpClient client;
    // The .invalid domain is reserved and never resolves. A name that can't be resolved throws,
    // unlike a server that doesn't answer, which gives an empty result and a LastError.
    client.Host = "no-such-host.invalid";
    EXPECT_THROW(client.Query(), ESntpError);
}

TEST(SntpClient, TimestampsFollowTheEraRule)
{
    using std::chrono::seconds;
    struct Case {
        uint32_t ntpSeconds;
        int64_t unixSeconds;
    };
    // 2208988800 is the number of seconds from 1900, where NTP counts from, to 1970. With the top
    // bit set the value is taken as it is: 3913056000 gives 1704067200. With it clear, 4294967296
    // is added first: 0 gives 2085978496.
    const Case cases[] = {
        {0x80000000u, 2147483648LL - 2208988800LL},  // 1968-01-20: era 0 from the top bit on
        {0xFFFFFFFFu, 4294967295LL - 2208988800LL},  // 2036-02-07 06:28:15
        {0u, 4294967296LL - 2208988800LL},           // 2036-02-07 06:28:16: era 1 begins
        {0x7FFFFFFFu, 4294967296LL + 2147483647LL - 2208988800LL},  // 2104
        {3913056000u, 3913056000LL - 2208988800LL},                 // 2024-01-01
    };
    for (const auto& c : cases) {
        // An NTP timestamp holds the seconds in its upper 32 bits and the fraction in the lower
        // 32, hence the shifts here and on the way back.
        const auto t = NtpToTime(uint64_t(c.ntpSeconds) << 32);
        EXPECT_EQ(std::chrono::duration_cast<seconds>(t.time_since_epoch()).count(), c.unixSeconds)
            << c.ntpSeconds;
        EXPECT_EQ(TimeToNtp(t) >> 32, c.ntpSeconds);
    }
    // Half a second is half the fraction's range.
    const auto half = NtpToTime((uint64_t(3913056000u) << 32) | 0x80000000u);
    // 0x80000000 out of 2^32 is 0.5, so 500 ms remain after the whole seconds.
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::milliseconds>(half.time_since_epoch()).count() %
            1000,
        500);
}

TEST(SntpClient, AnAnswerInTheNextEraIsRead)
{
    LoopbackSntpServer server;
    server.FixedSeconds = 100;  // 2036-02-07 06:30 of the next era
    TSntpClient client = ClientFor(server.Port());
    const auto reply = client.Query();
    ASSERT_TRUE(reply) << client.LastError();
    const auto unix =
        std::chrono::duration_cast<std::chrono::seconds>(reply->ServerTime.time_since_epoch());
    // 4294967296 + 100 - 2208988800 = 2085978596. Read in the old era, the same 100 would land in
    // 1900.
    EXPECT_NEAR(double(unix.count()), double(4294967296LL + 100 - 2208988800LL), 2.0);
}

// A real NTP server: chronyd serving its own clock on a high loopback port.
TEST(SntpClientAgainstChrony, OffsetAgreesWithChronysOwnWithin50ms)
{
    test::ChronyServer chrony(SORVEL_CHRONY_FOLDER);
    ASSERT_TRUE(chrony.Started());
    TSntpClient client = ClientFor(chrony.Port());
    std::optional<TSntpReply> reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Query runs before the deadline is looked at, so it is tried at least once, and the last
    // reply is kept for the checks below.
    while (!(reply = client.Query()) && std::chrono::steady_clock::now() < deadline) {
        // chronyd answers once it has read its configuration and bound the port; until then
        // the port is closed and the query fails at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(reply) << "chronyd never answered: " << client.LastError() << " (see "
                       << chrony.LogFile() << ")";
    const auto chronys = chrony.MeasureOffset();
    ASSERT_TRUE(chronys) << "chronyd -Q measured nothing";
    // Magnitudes are compared, so the test doesn't depend on both sides giving the offset the same
    // sign.
    EXPECT_NEAR(std::fabs(reply->Offset), std::fabs(*chronys), 0.05)
        << "ours " << reply->Offset << ", chrony's " << *chronys;
    EXPECT_LT(std::fabs(reply->Offset), 0.05) << "chronyd serves this very clock";
    EXPECT_GT(reply->Stratum, 0);
}
