/*
 * Fetches web resources through libcurl into a string, a size-limited text or a file. A call first
 * splits its argument into the request URL and extra headers, then goes through Get, Request and
 * Send, which puts an inflation check in front of the caller's sink and runs the transfer. File
 * downloads ask with a HEAD first whether the local copy is current, unless forced. Failed
 * transfers are logged and the connections dropped. The header set lasts between calls; the stop
 * token and the busy count let another thread end a transfer and the destructor wait for it.
 */
#include "network/DownloaderU.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/LogU.h"
#include "network/DownloadFiles.h"
#include "platform/PascalStr.h"

namespace sorvel {

namespace {

// Milliseconds here, whole seconds below: each value has the unit of the curl option it is passed
// to.
constexpr long kConnectTimeoutMs = 5000;
constexpr long kReadTimeoutSeconds = 5;
constexpr long kMaxRedirects = 15;
// A local copy counts as current when its write time is this close to Last-Modified.
constexpr int64_t kCurrentToleranceSeconds = 1;
// A body the server compressed may grow to at most this many times what came over the wire,
// plus the slack: archives and pictures hardly compress again, texts a few times. More is a body
// made to fill the disk.
constexpr int64_t kMaxInflation = 32;
constexpr int64_t kInflationSlack = int64_t(1) << 20;
// The most a file download may write: what the ZIP reader unpacks in one run at most.
constexpr int64_t kMaxFileBytes = int64_t(1) << 30;

// Everything up to and including the first "/" after the scheme's "://".
std::string SiteOf(const std::string& url)
{
    // With "http" the separator is found at index 4, so the search for the slash starts at 7, past
    // the two slashes of the scheme. A URL with no later slash comes back whole.
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? url : url.substr(0, slash + 1);
}

}  // namespace

// Scans once, with start marking where the pending token begins. The input a -headers "b c" gives
// the three tokens a, -headers and b c, without the quotes. Two blanks in a row give an empty
// token.
int ParseParams(const std::string& s, std::vector<std::string>& list)
{
    list.clear();
    bool quoted = false;
    bool started = true;  // no token start right after a closing quote
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') {
            if (quoted)
                list.push_back(s.substr(start, i - start));
            else
                start = i + 1;
            // A closing quote has already stored its token, so started goes false and the blank
            // after it stores nothing. Otherwise the same text would be added again, with its
            // quote.
            started = !quoted;
            quoted = !quoted;
        } else if (s[i] == ' ' && !quoted) {
            if (started) list.push_back(s.substr(start, i - start));
            start = i + 1;
            started = true;
        }
    }
    // An unclosed quote takes the whole rest, blanks included. An unquoted last token counts only
    // if it has characters, so a trailing blank adds nothing.
    if (quoted || (started && start < s.size())) list.push_back(s.substr(start));
    return static_cast<int>(list.size());
}

// stop_ is declared before session_, so it already holds the token when session_ is built from it.
// With the members swapped the session would get an empty pointer.
THttpDownloader::THttpDownloader(std::shared_ptr<TStopToken> stop)
    : stop_(std::move(stop)), session_(stop_)
{
    headers_.userAgent =
        "Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/42.0.2311.135 Safari/537.36";
    headers_.accept = "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8";
    headers_.acceptEncoding = "gzip,deflate,sdch";
    headers_.acceptLanguage = "en-us,en;q=0.8";
}

THttpDownloader::~THttpDownloader()
{
    // Without the stop, the wait below would last until running transfers ended by themselves.
    // session_ is destroyed only after the count has reached zero.
    Stop();
    while (busyCount_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Overwrites only the fields the block names. The match is case-sensitive and starts at the first
// character of a line; lines that match no prefix are ignored.
void THttpDownloader::ApplyHeaderBlock(const std::string& block)
{
    struct Field {
        const char* prefix;
        std::string THttpRequestHeaders::*member;
    };
    static const Field fields[] = {
        {"Referer:", &THttpRequestHeaders::referer},
        {"User-Agent:", &THttpRequestHeaders::userAgent},
        {"Accept:", &THttpRequestHeaders::accept},
        {"Accept-Language:", &THttpRequestHeaders::acceptLanguage},
        {"Accept-Encoding:", &THttpRequestHeaders::acceptEncoding},
    };
    // The argument may spell the line break out as the four characters \r\n, which become one
    // break. A real carriage return becomes a break as well, so a real CR LF pair leaves an empty
    // line that matches nothing.
    const std::string text = StringReplaceAll(StringReplaceAll(block, "\\r\\n", "\n"), "\r", "\n");
    for (const std::string& line : SplitString(text, "\n")) {
        for (const Field& f : fields) {
            // The colon belongs to the prefix, which keeps "Accept:" from matching
            // "Accept-Language:" whatever the order of the table.
            const std::string_view prefix = f.prefix;
            if (line.compare(0, prefix.size(), prefix) == 0) {
                headers_.*f.member = Trim(std::string_view(line).substr(prefix.size()));
                break;
            }
        }
    }
}

// The header block is applied before the automatic Referer, so a Referer given in the argument
// wins.
std::string THttpDownloader::PrepareRequest(const std::string& arg, bool autoReferer)
{
    std::vector<std::string> tokens;
    const int count = ParseParams(arg, tokens);
    const std::string url = count > 0 ? tokens[0] : arg;
    // Ending at count - 2 ensures that tokens[i + 1] exists: with three tokens only i = 1 is
    // tried. The first -headers ends the search, even when its value is empty.
    for (int i = 1; i <= count - 2; ++i) {
        if (tokens[i] == "-headers") {
            if (!tokens[i + 1].empty()) ApplyHeaderBlock(tokens[i + 1]);
            break;
        }
    }
    if (autoReferer && headers_.referer.empty()) headers_.referer = SiteOf(url);
    return url;
}

// On failure the caller's response is left untouched and the curl code is returned, because
// IsCurrent has to tell a refused HEAD from a lost connection.
CURLcode THttpDownloader::Send(const std::string& url, bool head, const TDownloadSink& sink,
                               TResponse& response)
{
    CURL* c = session_.NewTransfer();
    // curl keeps a pointer to the header list and does not copy it, so the list has to live until
    // Perform has returned.
    CurlHeaderList list;
    if (!headers_.accept.empty()) list.Add("Accept: " + headers_.accept);
    if (!headers_.acceptLanguage.empty()) list.Add("Accept-Language: " + headers_.acceptLanguage);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The limit also holds for redirects: one that leads to another scheme, such as file, fails
    // instead of being followed.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // No byte for the read time-out ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_USERAGENT, headers_.userAgent.c_str());
    if (!headers_.referer.empty()) curl_easy_setopt(c, CURLOPT_REFERER, headers_.referer.c_str());
    // Sends the header as it stands and inflates the gzip and deflate bodies it allows.
    if (!headers_.acceptEncoding.empty())
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, headers_.acceptEncoding.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.Get());
    // Turns a status of 400 or above into CURLE_HTTP_RETURNED_ERROR, so an error page is not
    // delivered as content. IsCurrent depends on this code.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // curl records Last-Modified only when asked; without this the time read below would stay
    // unknown.
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_NOBODY, head ? 1L : 0L);

    int64_t decoded = 0;
    bool tooLarge = false;
    // Checks before passing on, so the chunk that breaks the limit does not reach the caller's
    // sink. After 100000 received bytes the limit is 1048576 + 32 * 100000 = 4248576 decoded
    // bytes.
    const TDownloadSink bounded = [&](std::string_view bytes) {
        decoded += static_cast<int64_t>(bytes.size());
        curl_off_t received = 0;
        curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received);
        tooLarge = decoded > kInflationSlack + kMaxInflation * static_cast<int64_t>(received);
        return !tooLarge && (!sink || sink(bytes));
    };
    const CURLcode rc = session_.Perform(head ? TDownloadSink() : bounded);
    if (tooLarge)
        WriteLog("THttpDownloader: " + url + " inflates past " + std::to_string(kMaxInflation) +
                     " times what was received; stopped",
                 true);
    if (rc != CURLE_OK) return rc;
    response = TResponse{};
    curl_off_t length = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        response.contentLength = length;
    // curl reports -1 for an unknown time; lastModified then stays empty, which IsCurrent takes as
    // not current.
    curl_off_t fileTime = -1;
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK && fileTime >= 0)
        response.lastModified = fileTime;
    return CURLE_OK;
}

THttpDownloader::TResponse THttpDownloader::Request(const std::string& url,
                                                    const TDownloadSink& sink)
{
    TResponse response;
    const CURLcode rc = Send(url, false, sink, response);
    if (rc != CURLE_OK) throw EDownloadError(session_.ErrorText(rc));
    return response;
}

bool THttpDownloader::Get(const std::string& url, const std::string& logText,
                          const TDownloadSink& sink, TResponse& response)
{
    if (Stopped() || url.empty()) return false;
    // DownLoadToFile and DownLoadText are already counted in when they get here. A counter allows
    // this nesting, where a flag would be cleared too early.
    TBusyScope busy(busyCount_);
    try {
        response = Request(url, sink);
        return true;
    } catch (const std::exception& e) {
        LogE(logText, e);
        ResetHttpClient();
        return false;
    }
}

bool THttpDownloader::DownLoad(const std::string& url, std::string& data)
{
    data.clear();
    if (Stopped() || url.empty()) return false;
    const std::string requestUrl = PrepareRequest(url, false);
    TResponse response;
    const bool ok = Get(
        requestUrl, "THttpDownloader.DownLoad(" + requestUrl + "), Reset!!!",
        [&data](std::string_view bytes) {
            data.append(bytes);
            return true;
        },
        response);
    // Chunks are appended as they arrive, so a broken transfer can leave part of a body behind.
    if (!ok) data.clear();
    return ok;
}

bool THttpDownloader::IsCurrent(const std::string& url, const std::string& fileName)
{
    const TLocalFileInfo local = GetLocalFileInfo(fileName);
    if (!local.exists) return false;
    TResponse remote;
    const CURLcode rc = Send(url, true, {}, remote);
    // A server that refuses HEAD (405, 501) may still serve GET; the GET reports its own errors.
    if (rc == CURLE_HTTP_RETURNED_ERROR) return false;
    // Any other failure (no connection, no answer, stopped) ends the download here: a GET
    // would only fail or wait again.
    if (rc != CURLE_OK) throw EDownloadError(session_.ErrorText(rc));
    // Size and time must both be known and agree. Write times of 1000 and 1001 count as equal,
    // 1000 and 1002 do not.
    return remote.contentLength >= 0 && remote.lastModified && remote.contentLength == local.size &&
           std::llabs(*remote.lastModified - local.modified) <= kCurrentToleranceSeconds;
}

uint8_t THttpDownloader::DownLoadToFile(const std::string& arg, const std::string& fileName,
                                        bool force, bool viaMemory, const char* operation)
{
    if (Stopped()) return drFailed;
    TBusyScope busy(busyCount_);
    // Declared outside the try so that the handler can log it; it holds the raw argument until
    // PrepareRequest has returned.
    std::string url = arg;
    try {
        url = PrepareRequest(arg, false);
        if (!force && IsCurrent(url, fileName)) return drCurrent;
        const std::string logText = "THttpDownloader.DownLoad(" + url + "), Reset!!!";
        return ReceiveFile(fileName, ".part", viaMemory,
                           [&](const TDownloadSink& sink, std::optional<int64_t>& modified) {
                               TResponse response;
                               int64_t written = 0;
                               const TDownloadSink capped = [&](std::string_view bytes) {
                                   // The total includes the current chunk and counts decoded
                                   // bytes: a body of exactly 1073741824 bytes passes, one more
                                   // byte is refused.
                                   written += static_cast<int64_t>(bytes.size());
                                   return written <= kMaxFileBytes && sink(bytes);
                               };
                               if (!Get(url, logText, capped, response)) return drFailed;
                               modified = response.lastModified;
                               return drDownloaded;
                           });
    } catch (const std::exception& e) {
        LogE(std::string(operation) + "(" + url + "), Reset!!!", e);
        ResetHttpClient();
        return drFailed;
    }
}

uint8_t THttpDownloader::DownLoad2(const std::string& url, const std::string& fileName, bool force)
{
    return DownLoadToFile(url, fileName, force, false, "THttpDownloader.DownLoad2");
}

uint8_t THttpDownloader::DownLoadM(const std::string& url, const std::string& fileName, bool force)
{
    return DownLoadToFile(url, fileName, force, true, "THttpDownloader.DownLoadM");
}

bool THttpDownloader::DownLoadText(const std::string& url, std::string& text, bool autoReferer,
                                   size_t maxBytes)
{
    text.clear();
    if (Stopped()) return false;
    TBusyScope busy(busyCount_);
    const std::string requestUrl = PrepareRequest(url, autoReferer);
    TResponse response;
    bool tooLarge = false;
    const bool ok = Get(
        requestUrl, "THttpDownloader.DownLoad(" + requestUrl + ", TextList), Reset!!!",
        [&](std::string_view bytes) {
            // text never grows past maxBytes, so the subtraction cannot wrap, while a sum of sizes
            // could. With maxBytes 10 and 8 bytes held, 2 more fit and 3 are refused.
            tooLarge = bytes.size() > maxBytes - text.size();
            if (!tooLarge) text.append(bytes);
            return !tooLarge;
        },
        response);
    if (tooLarge) LogTextTooLarge(requestUrl, maxBytes);
    if (!ok) text = std::string();
    return ok;
}

void THttpDownloader::DownLoadText(const std::string& url, bool autoReferer, std::string& text)
{
    // The string in second place selects the overload that returns a result, so this does not call
    // itself.
    DownLoadText(url, text, autoReferer);
}

void THttpDownloader::Stop()
{
    // Counted in, so that a destructor running on another thread waits until this call is done
    // with session_.
    TBusyScope busy(busyCount_);
    // The token is set before the wake-up, so that a transfer that wakes finds it set. The other
    // way round it could go back to waiting.
    stop_->Stop();
    session_.Wake();
}

void THttpDownloader::ResetHttpClient()
{
    // Exception handlers call this, so a failing disconnect is logged here and does not replace
    // the result they are about to return.
    try {
        session_.Disconnect();
    } catch (const std::exception& e) {
        LogE("THttpDownloader.ResetHttpClient", e);
    }
}

}  // namespace sorvel
