#pragma once
// THttpDownloader: blocking HTTP GET and HEAD for the update jobs and the stream-address
// resolver. It presents itself as a desktop browser, takes extra request headers inside the URL
// argument ("<url> -headers \"Referer: ...\\r\\nUser-Agent: ...\""), can tell whether a local
// copy is current, and reports failures as results after logging them.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network/CurlSession.h"

namespace sorvel {

// Splits S into blank-separated tokens; double quotes group a token. Returns the count.
int ParseParams(const std::string& s, std::vector<std::string>& list);

// The request headers the client keeps from one request to the next.
struct THttpRequestHeaders {
    std::string referer;
    std::string userAgent;
    std::string accept;
    std::string acceptLanguage;
    std::string acceptEncoding;
};

class THttpDownloader {
public:
    explicit THttpDownloader(std::shared_ptr<TStopToken> stop = std::make_shared<TStopToken>());
    // Stops, then waits until no operation is counted in.
    ~THttpDownloader();
    THttpDownloader(const THttpDownloader&) = delete;
    THttpDownloader& operator=(const THttpDownloader&) = delete;

    // GET into data (emptied first).
    bool DownLoad(const std::string& url, std::string& data);
    // GET into a file, unless the local copy is current (and not force). A TDownloadResult.
    uint8_t DownLoad2(const std::string& url, const std::string& fileName, bool force);
    // As DownLoad2, with the body received into memory before the file is written.
    uint8_t DownLoadM(const std::string& url, const std::string& fileName, bool force);
    // A text past maxBytes (as decoded) is refused: false, logged, nothing kept.
    bool DownLoadText(const std::string& url, std::string& text, bool autoReferer,
                      size_t maxBytes = SIZE_MAX);
    void DownLoadText(const std::string& url, bool autoReferer, std::string& text);

    // Callable from any thread: ends a transfer in progress at once and refuses every later call.
    void Stop();
    // Drops the connections after a failure.
    void ResetHttpClient();

    // Runs while a transfer waits (the owner on the main thread pumps its events here).
    void SetIdleHook(TIdleHook hook) { session_.SetIdleHook(std::move(hook)); }
    const THttpRequestHeaders& RequestHeaders() const { return headers_; }
    int BusyCount() const { return busyCount_.load(); }
    bool Stopped() const { return stop_->Stopped(); }

private:
    struct TResponse {
        int64_t contentLength = -1;
        std::optional<int64_t> lastModified;  // Unix seconds
    };

    // Applies the argument's header block (and the automatic Referer); returns the request URL.
    std::string PrepareRequest(const std::string& arg, bool autoReferer);
    void ApplyHeaderBlock(const std::string& block);
    // One request; the response is filled when it succeeded.
    CURLcode Send(const std::string& url, bool head, const TDownloadSink& sink,
                  TResponse& response);
    // One GET; throws EDownloadError on any failure.
    TResponse Request(const std::string& url, const TDownloadSink& sink);
    // GET with the logging of DownLoad: false after a logged failure.
    bool Get(const std::string& url, const std::string& logText, const TDownloadSink& sink,
             TResponse& response);
    bool IsCurrent(const std::string& url, const std::string& fileName);
    uint8_t DownLoadToFile(const std::string& arg, const std::string& fileName, bool force,
                           bool viaMemory, const char* operation);

    std::shared_ptr<TStopToken> stop_;
    std::atomic<int> busyCount_{0};
    CurlSession session_;
    THttpRequestHeaders headers_;
};

}  // namespace sorvel
