#pragma once
// Which engine plays an address, and the address conventions every client applies before it
// opens an engine: the "novideo" markers, "stream->page", and the "cf=" directive that takes the
// real address from a web page.
#include <functional>
#include <string>
#include <string_view>

namespace sorvel {

// The engine kind, stored as the first character of a station's VFormat.
using StreamKind = char;
constexpr StreamKind skAuto = '0';
constexpr StreamKind skReal = '1';
constexpr StreamKind skWindowsMedia = '2';
constexpr StreamKind skFlash = '3';
constexpr StreamKind skWebReal = '4';
constexpr StreamKind skWebMedia = '5';
constexpr StreamKind skWebPage = '6';

// The engines a kind chooses: RealPlayer for '1', Flash for '3', the web-page engine for '4' to
// '6', Windows Media for the automatic kind (what is still automatic after the address rules is a
// local file) and every other.
enum class TEngineClass { WindowsMedia, Real, Flash, WebPage };
TEngineClass EngineClassOf(StreamKind kind);

// Fetches a page as text; "" when the fetch failed.
using UrlTextFetcher = std::function<std::string(const std::string& url)>;

// Fetches through the program's downloader and gives up ("") after timeoutMs or a few megabytes:
// a page or a play list is a few lines, so a transfer still running by then is a stream under a
// page's name, and waiting on it would fill memory and hold the caller for ever. idle runs while
// the transfer waits (a caller on the main thread keeps its events flowing with it).
constexpr int kPageFetchMs = 15000;
UrlTextFetcher TimedUrlTextFetcher(int timeoutMs = kPageFetchMs, std::function<void()> idle = {});
// TimedUrlTextFetcher with its defaults.
UrlTextFetcher DefaultUrlTextFetcher();

// The kind ('0'..'3') an address asks for; may first rewrite url from a "cf=" directive.
StreamKind ParseStreamUrl(std::string& url, const UrlTextFetcher& fetch);
StreamKind ParseStreamUrl(std::string& url);

// The blank- or quote-delimited token of text around the first occurrence of sub; "" when sub
// does not occur (an empty sub never does).
std::string ExtractToken(std::string_view text, std::string_view sub);

struct TPlayAddress {
    std::string StreamUrl;  // what the engine opens
    std::string PageUrl;    // the page of a web-page engine, else ""
    StreamKind Kind = skAuto;
    bool VideoAllowed = true;
    bool operator==(const TPlayAddress&) const = default;
};
// address as stored; isLocalFile: it names an existing file.
TPlayAddress ResolvePlayAddress(const std::string& address, StreamKind kind, bool isLocalFile,
                                const UrlTextFetcher& fetch);
TPlayAddress ResolvePlayAddress(const std::string& address, StreamKind kind, bool isLocalFile);

}  // namespace sorvel
