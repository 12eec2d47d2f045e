#pragma once
// TDownloader: the one download entry of the program. It owns one HTTP and one FTP downloader,
// each made on first use, and sends every call to the one the address needs. Both share one
// stop token, so Stop also refuses a downloader that is made afterwards.
#include <memory>
#include <mutex>
#include <string>

#include "network/DownloaderU.h"
#include "network/FtpDownloaderU.h"

namespace sorvel {

class TDownloader {
public:
    TDownloader();
    ~TDownloader();
    TDownloader(const TDownloader&) = delete;
    TDownloader& operator=(const TDownloader&) = delete;

    // True for an address that starts with "ftp://" (any case).
    static bool IsFtpUrl(const std::string& url);

    uint8_t DownLoad2(const std::string& url, const std::string& fileName, bool force);
    uint8_t DownLoadM(const std::string& url, const std::string& fileName, bool force);
    // autoReferer reaches only the HTTP downloader.
    bool DownLoadText(const std::string& url, std::string& text, bool autoReferer,
                      size_t maxBytes = SIZE_MAX);
    void DownLoadText(const std::string& url, bool autoReferer, std::string& text);
    // Callable from any thread: ends a transfer in progress and refuses every later call.
    void Stop();
    // Runs while a transfer waits; set it before the first download.
    void SetIdleHook(TIdleHook hook);

private:
    THttpDownloader& Http();
    TFtpDownloader& Ftp();

    std::shared_ptr<TStopToken> stop_;
    TIdleHook idleHook_;
    std::mutex mutex_;  // the two downloaders are made on the caller's thread, stopped on any
    std::unique_ptr<THttpDownloader> http_;
    std::unique_ptr<TFtpDownloader> ftp_;
};

// Fetches the address as text through a facade of its own; text is empty when that failed.
// A caller on the main thread passes a hook that keeps its events flowing.
void DownloadUrlText(const std::string& url, bool autoReferer, std::string& text,
                     TIdleHook idleHook = {});

}  // namespace sorvel
