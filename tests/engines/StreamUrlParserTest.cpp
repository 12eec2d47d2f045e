/*
 * Checks, mostly from tables, how the text of a stream address is turned into a kind character,
 * the address to play and the page to show. ParseStreamUrl chooses the kind and may rewrite the
 * address it is given after reading a web page; ExtractToken cuts one word out of a text;
 * ResolvePlayAddress handles the "novideo" and "->" markers and leaves the kind to parsing when it
 * is given '0'. Pages come from memory through a fake fetcher that also logs its calls, so the
 * tests can check what was requested as well as what came out.
 */
#include "engines/StreamUrlParserUnit.h"

#include <gtest/gtest.h>

#include <map>

using namespace sorvel;

namespace {

// Pages by address; records what was fetched.
struct FakePages {
    std::map<std::string, std::string> pages;
    std::vector<std::string> fetched;
    // The returned function points back to this object, so the object must outlive it and stay in
    // place. An address is logged before it is looked up, so failed fetches are recorded too; an
    // unknown page gives an empty text, which stands for a failed fetch.
    UrlTextFetcher Fetcher()
    {
        return [this](const std::string& url) {
            fetched.push_back(url);
            auto it = pages.find(url);
            return it == pages.end() ? std::string() : it->second;
        };
    }
};

}  // namespace

TEST(ParseStreamUrl, ChoosesTheKindFromSchemeMarkersAndExtension)
{
    struct Case {
        const char* url;
        char kind;
    };
    const Case cases[] = {
        {"rtsp://r.example/live", '1'},
        {"pnm://r.example/live", '1'},
        {"MMS:", '2'},  // case is ignored
        {"mmst://m.example/x", '2'},
        {"rtmp://f.example/app/s", '3'},
        {"http://a.example/play?file=x.flv&y=1", '3'},  // anywhere, also in the query
        {"http://a.example/v.F4M", '3'},
        {"http://a.example/live.m3u8", '3'},
        {"X.M3U8?t=1", '3'},
        {"http://a.example/song.mp3", '2'},      // in both lists: the first wins
        {"  http://a.example/SONG.WMA  ", '2'},  // blanks around are ignored
        {"http://a.example/song.ra", '1'},
        {"http://a.example/list.pls", '1'},
        {"x.mp3?id=7", '0'},            // its extension is ".mp3?id=7"
        {"http://h.com/live", '0'},     // the last dot is in the host name
        {"http://host/stream", '0'},    // no dot after the scheme
        {"d:\\music.box\\track", '0'},  // a "\" after the last dot
        {"/music/a.ogg", '0'},
    };
    for (const auto& c : cases) {
        // The address is passed by reference and may be rewritten, so each case works on a copy.
        std::string url = c.url;
        // The fetcher is left empty: none of these addresses has a cf= directive, so no page is
        // needed.
        EXPECT_EQ(ParseStreamUrl(url, {}), c.kind) << c.url;
        EXPECT_EQ(url, c.url) << "only a cf= directive rewrites the address";
    }
}

TEST(ParseStreamUrl, TakesTheAddressFromThePageOfACfDirective)
{
    FakePages web;
    // The name live.asx occurs twice here. The first occurrence is part of a full mms address and
    // is the one taken; the second has no scheme and could not be played.
    web.pages["http://h.example/p.htm"] =
        "<embed src=\"mms://m.example/live.asx\" autostart='1'>\n<a href=\"live.asx\">";
    web.pages["http://h.example/q.htm"] = "<p>no stream here</p>";
    web.pages["http://h.example/r.htm"] = "<a href=\"path/live.asx\">";  // no ":" in the token
    // The fetcher is given the address together with its header text, so the same page is stored
    // under that longer key as well.
    web.pages["http://h.example/p.htm -headers \"Referer: r\""] =
        web.pages["http://h.example/p.htm"];
    web.pages["http://h.example/f.htm"] = "<embed src=\"file:///home/u/live.asx\">";

    // fetched is the address the page must be asked for, result is what the caller's address holds
    // afterwards, and kind is judged from that result.
    struct Case {
        const char* url;
        const char* fetched;
        const char* result;
        char kind;
    };
    // For the first row the directive is cut off, p.htm is fetched, the word around live.asx is
    // found and replaces the address, and its mms scheme gives '2'. Where the page yields nothing
    // usable, the page's own address stays and is judged instead: q.htm gives '0', gone.wma gives
    // '2'.
    const Case cases[] = {
        {"http://h.example/p.htm&cf=live.asx", "http://h.example/p.htm", "mms://m.example/live.asx",
         '2'},
        {"http://h.example/p.htm?cf=live.asx", "http://h.example/p.htm", "mms://m.example/live.asx",
         '2'},
        {"http://h.example/q.htm&cf=live.asx", "http://h.example/q.htm", "http://h.example/q.htm",
         '0'},
        {"http://h.example/r.htm&cf=live.asx", "http://h.example/r.htm", "http://h.example/r.htm",
         '0'},
        {"http://h.example/f.htm&cf=live.asx", "http://h.example/f.htm", "http://h.example/f.htm",
         '0'},  // a remote page never names a local file
        {"http://h.example/gone.wma&cf=live.asx", "http://h.example/gone.wma",
         "http://h.example/gone.wma", '2'},  // failed fetch: the directive is still removed
        {"http://h.example/p.htm&cf=", "http://h.example/p.htm", "http://h.example/p.htm",
         '0'},  // an empty value never matches
        // the value ends at a blank; what follows stays for the fetch (its request headers)
        {"http://h.example/p.htm?cf=live.asx -headers \"Referer: r\"",
         "http://h.example/p.htm -headers \"Referer: r\"", "mms://m.example/live.asx", '2'},
    };
    for (const auto& c : cases) {
        // All cases share one log, so it is emptied before each.
        web.fetched.clear();
        std::string url = c.url;
        EXPECT_EQ(ParseStreamUrl(url, web.Fetcher()), c.kind) << c.url;
        EXPECT_EQ(url, c.result) << c.url;
        // Stops the test on a wrong count, since the next line reads the first entry. Exactly one
        // fetch also means that the address found in the page is not fetched in turn.
        ASSERT_EQ(web.fetched.size(), 1u) << c.url;
        EXPECT_EQ(web.fetched[0], c.fetched) << c.url;
    }
}

TEST(ExtractToken, CutsAtBlanksAndQuotes)
{
    struct Case {
        const char* text;
        const char* sub;
        const char* token;
    };
    // From the first place where sub occurs, the word is widened in both directions up to a blank,
    // a quote or the end of the text. So "mid" gives all of start-mid-end, and y.asx gives the
    // address between the single quotes. A sub that is missing or empty gives an empty word.
    const Case cases[] = {
        {"a 'mms://x/y.asx' b", "y.asx", "mms://x/y.asx"},
        {"x\tfoo\r\n", "foo", "foo"},
        {"start-mid-end", "mid", "start-mid-end"},
        {"one \"two\" two", "two", "two"},  // the first occurrence
        {"abc", "zz", ""},
        {"abc", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractToken(c.text, c.sub), c.token) << c.text << " / " << c.sub;
}

TEST(ResolvePlayAddress, AppliesTheMarkersAndTheStreamPageForm)
{
    // kind is the stored choice, with '0' for automatic; localFile tells that the address is a
    // file on this machine.
    struct Case {
        const char* address;
        char kind;
        bool localFile;
        const char* stream;
        const char* page;
        char resultKind;
        bool video;
    };
    // The novideo marker goes together with one "&", so ?novideo&b=1 becomes ?b=1. It is removed
    // before the kind is chosen: the extension ".mp3?novideo" would not be recognised, while
    // ".mp3" gives '2'. With a page after "->", kind '1' becomes '4' and '2' becomes '5', while
    // '3' stays. With no stream, or with a remote address of no known kind, the page itself is
    // shown as '6'; a local file keeps '0'.
    const Case cases[] = {
        {"http://a.example/s.mp3?novideo", '0', false, "http://a.example/s.mp3", "", '2', false},
        {"http://a.example/s.asf?novideo&b=1", '2', false, "http://a.example/s.asf?b=1", "", '2',
         false},
        {"http://a.example/s.asf?x=1&novideo", '2', false, "http://a.example/s.asf?x=1", "", '2',
         false},
        {"http://a.example/b?novideo&", '2', false, "http://a.example/b?", "", '2', false},
        {"rtsp://r.example/s->http://p.example/page.htm", '0', false, "rtsp://r.example/s",
         "http://p.example/page.htm", '4', true},
        {"rtsp://r.example/s->http://p.example/page.htm", '2', false, "rtsp://r.example/s",
         "http://p.example/page.htm", '5', true},  // a stored kind is not parsed
        {"http://a.example/v.flv->http://p.example/", '0', false, "http://a.example/v.flv",
         "http://p.example/", '3', true},
        {"->http://p.example/x.htm", '0', false, "", "http://p.example/x.htm", '6', true},
        {"http://h.com/live", '0', false, "http://h.com/live", "http://h.com/live", '6', true},
        {"/music/a.ogg", '0', true, "/music/a.ogg", "", '0', true},
        {"http://a.example/x", '3', false, "http://a.example/x", "", '3', true},
    };
    for (const auto& c : cases) {
        const TPlayAddress r = ResolvePlayAddress(c.address, c.kind, c.localFile, {});
        EXPECT_EQ(r.StreamUrl, c.stream) << c.address;
        EXPECT_EQ(r.PageUrl, c.page) << c.address;
        EXPECT_EQ(r.Kind, c.resultKind) << c.address;
        EXPECT_EQ(r.VideoAllowed, c.video) << c.address;
    }
}

TEST(ResolvePlayAddress, FollowsACfDirectiveOnlyForTheAutomaticKind)
{
    FakePages web;
    web.pages["http://h.example/p.htm"] = "<embed src=\"mms://m.example/live.asx\">";
    const TPlayAddress automatic =
        ResolvePlayAddress("http://h.example/p.htm&cf=live.asx", '0', false, web.Fetcher());
    EXPECT_EQ(automatic.StreamUrl, "mms://m.example/live.asx");
    EXPECT_EQ(automatic.Kind, '2');

    // The automatic call has logged its fetch, which would hide whether the next call makes one.
    web.fetched.clear();
    const TPlayAddress stored =
        ResolvePlayAddress("http://h.example/p.htm&cf=live.asx", '2', false, web.Fetcher());
    // A stored kind skips the parsing, so the directive stays in the address and no page is read.
    EXPECT_EQ(stored.StreamUrl, "http://h.example/p.htm&cf=live.asx");
    EXPECT_TRUE(web.fetched.empty());
}
