#include "network/CurlSession.h"

#include <mutex>

#include "foundation/LogU.h"

namespace sorvel {

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlSession::CurlSession(std::shared_ptr<TStopToken> stop) : stop_(std::move(stop))
{
    InitCurlOnce();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!easy_ || !multi_) throw EDownloadError("libcurl could not be initialised");
}

CurlSession::~CurlSession()
{
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
}

CURL* CurlSession::NewTransfer(const std::string& proxy)
{
    curl_easy_reset(easy_);
    errorBuffer_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Only the addresses and the proxy the program names are used, none from the environment.
    curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
    return easy_;
}

size_t CurlSession::WriteBody(char* data, size_t size, size_t count, void* self)
{
    auto* session = static_cast<CurlSession*>(self);
    const size_t bytes = size * count;
    if (session->Stopped()) return 0;
    if (session->sink_ && *session->sink_ && !(*session->sink_)(std::string_view(data, bytes)))
        return 0;
    return bytes;
}

CURLcode CurlSession::Perform(const TDownloadSink& sink)
{
    if (Stopped()) return CURLE_ABORTED_BY_CALLBACK;
    sink_ = &sink;
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlSession::WriteBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
        sink_ = nullptr;
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    // Short polls either way: the hook keeps a waiting main thread responsive, and libcurl can
    // hold a whole FTP reply in its buffer with no socket event left to end a longer wait.
    const int pollMs = idleHook_ ? 20 : 50;
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        if (Stopped()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi_, nullptr, 0, pollMs, nullptr);
        if (idleHook_) idleHook_();
        if (Stopped()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    curl_multi_remove_handle(multi_, easy_);
    sink_ = nullptr;
    return result;
}

std::string CurlSession::ErrorText(CURLcode code) const
{
    // A stopped transfer ends in whatever step it was in (a refused write, an aborted poll).
    if (Stopped()) return "stopped";
    if (errorBuffer_[0]) return errorBuffer_;
    return curl_easy_strerror(code);
}

void CurlSession::Wake()
{
    std::lock_guard lock(multiMutex_);
    if (multi_) curl_multi_wakeup(multi_);
}

void CurlSession::Disconnect()
{
    std::lock_guard lock(multiMutex_);
    curl_multi_cleanup(multi_);
    multi_ = curl_multi_init();
    if (!multi_) throw EDownloadError("libcurl could not be initialised");
}

void LogTextTooLarge(const std::string& url, size_t maxBytes)
{
    WriteLog(url + " is larger than " + std::to_string(maxBytes) + " bytes; refused", true);
}

}  // namespace sorvel
