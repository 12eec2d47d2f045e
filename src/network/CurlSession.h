#pragma once
// One libcurl easy handle driven through a multi handle, shared by both downloaders. Driving the
// transfer ourselves lets another thread end it at once (stop token plus a wake-up of the poll)
// and lets the owner run an idle hook while a blocking call waits.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace sorvel {

SORVEL_EXCEPTION(EDownloadError, Exception);

// Download results shared by both downloaders and the update jobs.
enum TDownloadResult : uint8_t { drFailed = 0, drDownloaded = 1, drCurrent = 2 };

// Set once by Stop and never cleared; one token is shared by every downloader of a facade.
class TStopToken {
public:
    void Stop() { stopped_.store(true); }
    bool Stopped() const { return stopped_.load(); }

private:
    std::atomic<bool> stopped_{false};
};

// Receives the body; false aborts the transfer.
using TDownloadSink = std::function<bool(std::string_view)>;
using TIdleHook = std::function<void()>;

// Counts an operation in for the time it runs, so the destructor can wait for it.
class TBusyScope {
public:
    explicit TBusyScope(std::atomic<int>& count) : count_(count) { ++count_; }
    ~TBusyScope() { --count_; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    std::atomic<int>& count_;
};

class CurlSession {
public:
    explicit CurlSession(std::shared_ptr<TStopToken> stop);
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // The easy handle with every option back at its default, ready for the next transfer through
    // proxy ("http://host:port"); with none, directly, whatever proxy the environment names.
    CURL* NewTransfer(const std::string& proxy = {});
    // Runs the prepared transfer to its end; the body goes to sink (none: discarded).
    CURLcode Perform(const TDownloadSink& sink = {});
    // The text of the last failed transfer.
    std::string ErrorText(CURLcode code) const;

    // Callable from any thread: makes a waiting Perform notice the stop token at once.
    void Wake();
    // Closes every cached connection (owner's thread only).
    void Disconnect();
    void SetIdleHook(TIdleHook hook) { idleHook_ = std::move(hook); }
    bool Stopped() const { return stop_->Stopped(); }

private:
    static size_t WriteBody(char* data, size_t size, size_t count, void* self);

    std::shared_ptr<TStopToken> stop_;
    TIdleHook idleHook_;
    CURL* easy_ = nullptr;
    std::mutex multiMutex_;  // guards multi_ against Wake from another thread
    CURLM* multi_ = nullptr;
    const TDownloadSink* sink_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

// Logs a text refused for passing its limit.
void LogTextTooLarge(const std::string& url, size_t maxBytes);

// A curl_slist owned for the length of one transfer.
class CurlHeaderList {
public:
    CurlHeaderList() = default;
    ~CurlHeaderList() { curl_slist_free_all(list_); }
    CurlHeaderList(const CurlHeaderList&) = delete;
    CurlHeaderList& operator=(const CurlHeaderList&) = delete;
    void Add(const std::string& line) { list_ = curl_slist_append(list_, line.c_str()); }
    curl_slist* Get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

}  // namespace sorvel
