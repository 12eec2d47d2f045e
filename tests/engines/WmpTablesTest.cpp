/*
 * Checks the tables and parsers behind the Windows Media engine without playing anything. Numeric
 * open and play states are mapped to player states, ASX lists are recognised by address and then
 * parsed into absolute entries, and network settings are read from a registry. The parser gets the
 * list's own address along with its text, because that address resolves relative entries and
 * decides whether local files may be named. The registry lives in a temporary folder, so nothing
 * stored on the machine affects the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engines/PlayerU.h"
#include "engines/WMPlayerU.h"
#include "platform/Registry.h"
#include "platform/media/AsxPlayList.h"
#include "support/TempDir.h"

using namespace sorvel;

TEST(WmpStates, MapToPlayerStates)
{
    // A -1 means that the state has no counterpart and there is nothing to report.
    const std::pair<int, int> open[] = {
        {9, psConnecting}, {10, psConnecting}, {12, psOpening}, {13, psMediaOpen},
        {0, -1},           {11, -1},           {14, -1}};
    for (const auto& [from, to] : open)
        EXPECT_EQ(WmpOpenStateToPlayerState(from), to) << "open state " << from;

    // Two different states, 7 and 11, both become psConnecting, so the mapping cannot be reversed.
    const std::pair<int, int> play[] = {
        {1, psStopped},    {2, psPaused},      {3, psPlaying}, {6, psBuffering}, {7, psConnecting},
        {8, psMediaEnded}, {11, psConnecting}, {0, -1},        {4, -1},          {5, -1},
        {9, -1},           {10, -1},           {12, -1}};
    for (const auto& [from, to] : play)
        EXPECT_EQ(WmpPlayStateToPlayerState(from), to) << "play state " << from;
}

TEST(AsxPlayList, RecognisesItsExtensions)
{
    EXPECT_TRUE(IsAsxPlayListUrl("http://a.example/live.asx"));
    // Case does not matter, and the query is left out before the extension is looked at.
    EXPECT_TRUE(IsAsxPlayListUrl("http://a.example/live.WAX?x=1"));
    EXPECT_TRUE(IsAsxPlayListUrl("/home/u/v.wvx"));
    EXPECT_FALSE(IsAsxPlayListUrl("http://a.example/live.asf"));
    // The path ends in "play", and text inside the query does not count as an extension.
    EXPECT_FALSE(IsAsxPlayListUrl("http://a.example/play?f=x.asx.mp3"));
}

TEST(AsxPlayList, ReadsBothFormsAndResolvesRelativeEntries)
{
    // The sample mixes spellings the parser must accept: upper and lower case, single, double and
    // no quotes, and blanks around the equals sign. The "refx" tag must not pass for "ref", and
    // "&amp;" in an address becomes "&".
    const std::string xml =
        "<ASX version=\"3.0\"><Entry><REF HREF = 'mms://m.example/a' />"
        "<ref href=\"b.wma?x=1&amp;y=2\"/></Entry><entry><refx href=\"no\"/>"
        "<Ref href=http://c.example/c></entry></ASX>";
    EXPECT_EQ(ParseAsxPlayList(xml, "http://h.example/dir/list.asx"),
              (std::vector<std::string>{"mms://m.example/a", "http://h.example/dir/b.wma?x=1&y=2",
                                        "http://c.example/c"}));

    const std::string ini =
        "[Reference]\r\nRef1=http://a.example/one\r\nRef2=mms://b.example/two\r\n";
    EXPECT_EQ(ParseAsxPlayList(ini, "http://h.example/l.asx"),
              (std::vector<std::string>{"http://a.example/one", "mms://b.example/two"}));

    EXPECT_TRUE(ParseAsxPlayList("<html>not a list</html>", "http://h.example/l.asx").empty());
}

TEST(AsxPlayList, ARemoteListCannotNameLocalFiles)
{
    const std::string xml =
        "<asx><entry><ref href=\"file:///etc/passwd\"/>"
        "<ref href=\"/etc/shadow\"/><ref href=\"http://ok.example/s\"/></entry></asx>";
    // "/etc/shadow" resolves against the list's host, so it stays a network address.
    EXPECT_EQ(ParseAsxPlayList(xml, "http://h.example/l.asx"),
              (std::vector<std::string>{"http://h.example/etc/shadow", "http://ok.example/s"}));
    // A list on this machine may name files beside it.
    EXPECT_EQ(ParseAsxPlayList("<asx><ref href=\"a.wav\"/></asx>", "/media/lists/l.asx"),
              (std::vector<std::string>{"/media/lists/a.wav"}));
}

TEST(ReadWmpNetSettings, TakesTheGivenProxyAndTheCustomBuffer)
{
    test::TempDir dir;
    Registry registry(dir.File("registry.ini"));

    EXPECT_EQ(ReadWmpNetSettings(registry).httpProxy, "");  // nothing stored
    EXPECT_EQ(ReadWmpNetSettings(registry).bufferMs, 0);

    const char* httpKey = "\\Software\\Microsoft\\MediaPlayer\\Preferences\\ProxySettings\\HTTP";
    // The true lets OpenKey create the key, which does not exist in the new file.
    ASSERT_TRUE(registry.OpenKey(httpKey, true));
    registry.WriteInteger("ProxyStyle", 2);
    registry.WriteString("ProxyName", "proxy.example");
    registry.WriteInteger("ProxyPort", 8080);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\MediaPlayer\\Preferences", true));
    // The custom time counts only while this flag is 0.
    registry.WriteInteger("UseDefaultBufferTime", 0);
    registry.WriteInteger("CustomBufferTime", 5000);
    registry.CloseKey();
    MpvNetSettings net = ReadWmpNetSettings(registry);
    EXPECT_EQ(net.httpProxy, "http://proxy.example:8080");
    EXPECT_EQ(net.bufferMs, 5000);

    ASSERT_TRUE(registry.OpenKey(httpKey, true));
    registry.WriteInteger("ProxyStyle", 1);  // the system's proxy, and this test has none
    ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\MediaPlayer\\Preferences", true));
    // The proxy name, port and 5000 ms are still stored, so the empty results below come from the
    // two switches alone.
    registry.WriteInteger("UseDefaultBufferTime", 1);
    registry.CloseKey();
    net = ReadWmpNetSettings(registry);
    EXPECT_EQ(net.httpProxy, "");
    EXPECT_EQ(net.bufferMs, 0);
}
