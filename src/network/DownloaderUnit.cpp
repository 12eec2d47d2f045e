/*
 * Picks the HTTP or the FTP downloader by the scheme of the address and forwards the call and its
 * result. The mutex covers making, stopping and hooking up the downloaders, but not the transfers,
 * so Stop can get in from another thread while one runs.
 */
#include "network/DownloaderUnit.h"

#include "platform/PascalStr.h"

namespace sorvel {

TDownloader::TDownloader() : stop_(std::make_shared<TStopToken>()) {}

// Members go in reverse order, ftp_ before http_, and each downloader's destructor stops the
// shared token and waits for its own operations.
TDownloader::~TDownloader() = default;

bool TDownloader::IsFtpUrl(const std::string& url)
{
    // Only the scheme decides: an http address may carry "ftp://" in its query.
    return StartsText("ftp://", url);
}

// The returned reference stays usable after the lock is released, because http_ is not replaced
// once it is set.
THttpDownloader& TDownloader::Http()
{
    std::lock_guard lock(mutex_);
    if (!http_) {
        http_ = std::make_unique<THttpDownloader>(stop_);
        http_->SetIdleHook(idleHook_);
    }
    return *http_;
}

TFtpDownloader& TDownloader::Ftp()
{
    std::lock_guard lock(mutex_);
    if (!ftp_) {
        ftp_ = std::make_unique<TFtpDownloader>(stop_);
        ftp_->SetIdleHook(idleHook_);
    }
    return *ftp_;
}

uint8_t TDownloader::DownLoad2(const std::string& url, const std::string& fileName, bool force)
{
    return IsFtpUrl(url) ? Ftp().DownLoad2(url, fileName, force)
                         : Http().DownLoad2(url, fileName, force);
}

uint8_t TDownloader::DownLoadM(const std::string& url, const std::string& fileName, bool force)
{
    return IsFtpUrl(url) ? Ftp().DownLoadM(url, fileName, force)
                         : Http().DownLoadM(url, fileName, force);
}

bool TDownloader::DownLoadText(const std::string& url, std::string& text, bool autoReferer,
                               size_t maxBytes)
{
    return IsFtpUrl(url) ? Ftp().DownLoadText(url, text, maxBytes)
                         : Http().DownLoadText(url, text, autoReferer, maxBytes);
}

void TDownloader::DownLoadText(const std::string& url, bool autoReferer, std::string& text)
{
    DownLoadText(url, text, autoReferer);
}

void TDownloader::Stop()
{
    std::lock_guard lock(mutex_);
    stop_->Stop();
    if (http_) http_->Stop();
    if (ftp_) ftp_->Stop();
}

void TDownloader::SetIdleHook(TIdleHook hook)
{
    std::lock_guard lock(mutex_);
    // Kept for downloaders made later; those that exist get a copy at once.
    idleHook_ = std::move(hook);
    if (http_) http_->SetIdleHook(idleHook_);
    if (ftp_) ftp_->SetIdleHook(idleHook_);
}

void DownloadUrlText(const std::string& url, bool autoReferer, std::string& text,
                     TIdleHook idleHook)
{
    TDownloader downloader;
    // Set before the download, so the downloader is made with the hook in place.
    downloader.SetIdleHook(std::move(idleHook));
    downloader.DownLoadText(url, autoReferer, text);
}

}  // namespace sorvel
