#pragma once
// TFtpDownloader: the downloads of THttpDownloader over FTP, with the address form
// ftp://[user[:password]@]host[:port]/[folder/]file and a current test of its own (SIZE and the
// time in the file's LIST entry).
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "network/CurlSession.h"

namespace sorvel {

struct TFtpUrl {
    std::string user = "anonymous";
    std::string password;
    std::string host;
    int port = 21;
    std::string folder;  // with its trailing "/"; empty: no change of folder
    std::string fileName;
};
// False when the address does not start with "ftp://" (any case), has no "/" after the host or
// holds a control character.
bool ParseFtpUrl(const std::string& url, TFtpUrl& out);

// The modification time (Unix seconds, read as UTC) of the first entry of a LIST answer in the
// Unix ("-rw-r--r-- 1 u g 9 Nov  6 08:49 f") or DOS ("11-06-94  08:49AM  9 f") form. An entry
// without a year is placed in the last twelve months before nowUnix.
std::optional<int64_t> ParseFtpListTime(const std::string& listing, int64_t nowUnix);

class TFtpDownloader {
public:
    explicit TFtpDownloader(std::shared_ptr<TStopToken> stop = std::make_shared<TStopToken>());
    ~TFtpDownloader();
    TFtpDownloader(const TFtpDownloader&) = delete;
    TFtpDownloader& operator=(const TFtpDownloader&) = delete;

    uint8_t DownLoad2(const std::string& url, const std::string& fileName, bool force);
    uint8_t DownLoadM(const std::string& url, const std::string& fileName, bool force);
    bool DownLoadText(const std::string& url, std::string& text, size_t maxBytes = SIZE_MAX);

    // The core of the three: fileTime > 0 asks for the current test against localSize (-1: no
    // local copy, never current). Afterwards fileTime holds the remote time, 0 when unknown.
    uint8_t DownLoadFtp(const std::string& url, const TDownloadSink& sink, int64_t& fileTime,
                        int64_t localSize);

    void Stop();
    void ResetHttpClient();
    void SetIdleHook(TIdleHook hook) { session_.SetIdleHook(std::move(hook)); }
    int BusyCount() const { return busyCount_.load(); }
    bool Stopped() const { return stop_->Stopped(); }

private:
    CURL* NewTransfer(const TFtpUrl& url, const std::string& path);
    uint8_t DownLoadToFile(const std::string& url, const std::string& fileName, bool force,
                           bool viaMemory, const char* operation);

    std::shared_ptr<TStopToken> stop_;
    std::atomic<int> busyCount_{0};
    CurlSession session_;
    long connectTimeoutMs_ = 5000;
};

}  // namespace sorvel
