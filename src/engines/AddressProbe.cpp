#include "engines/AddressProbe.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>

#include "network/CurlSession.h"
#include "platform/media/DetachedTasks.h"

namespace sorvel {

struct TAddressProbe::State {
    std::string url;
    std::string proxy;
    std::shared_ptr<TStopToken> stop = std::make_shared<TStopToken>();
    // Held while the verdict is handed to the dispatcher and while the probe is cancelled: once
    // Cancel has returned, nothing of the thread reaches the dispatcher, which may go next.
    std::mutex handOver;
    // Filled on the probe's thread only.
    std::string body;
    bool decided = false;
    TAddressAnswer answer = TAddressAnswer::Failed;
};

namespace {

int Status(CURL* easy)
{
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return static_cast<int>(code);
}

std::string ContentType(CURL* easy)
{
    const char* type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    return type ? type : "";
}

struct HeaderContext {
    CURL* easy;
    TAddressProbe::State* state;
};

TAddressAnswer Decide(CURL* easy, const std::string& body, bool complete)
{
    return ClassifyAnswer(Status(easy), ContentType(easy), body, complete);
}

// Runs on the probe's thread: the whole request, to a verdict or to its cancellation.
void Probe(TAddressProbe::State& s)
{
    CurlSession session(s.stop);
    CURL* easy = session.NewTransfer(s.proxy);
    curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Sorvel/" SORVEL_VERSION);
    // A radio server's own status line ("ICY 200 OK") and an answer without headers.
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    HeaderContext context{easy, &s};
    // The headers of the final answer often decide alone: the transfer then ends at once.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(
        easy, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* p) {
            auto* c = static_cast<HeaderContext*>(p);
            const size_t bytes = size * count;
            const std::string_view line(data, bytes);
            if (line != "\r\n" && line != "\n") return bytes;
            const int status = Status(c->easy);
            if (status >= 300 && status < 400) return bytes;  // a redirection is followed
            const TAddressAnswer answer = Decide(c->easy, {}, false);
            if (answer == TAddressAnswer::NeedBytes) return bytes;
            c->state->answer = answer;
            c->state->decided = true;
            return size_t{0};
        });
    const CURLcode result = session.Perform([&s, easy](std::string_view data) {
        s.body.append(data.substr(0, kSniffBytes - std::min(kSniffBytes, s.body.size())));
        const TAddressAnswer answer = Decide(easy, s.body, s.body.size() >= kSniffBytes);
        if (answer == TAddressAnswer::NeedBytes) return true;
        s.answer = answer;
        s.decided = true;
        return false;
    });
    if (s.decided || s.stop->Stopped()) return;
    if (result == CURLE_OK) {
        s.answer = Decide(easy, s.body, true);
    } else if (result == CURLE_WEIRD_SERVER_REPLY || result == CURLE_UNSUPPORTED_PROTOCOL) {
        s.answer = TAddressAnswer::Media;  // not HTTP: a player may still speak it
    } else if (Status(easy) > 0) {
        s.answer = Decide(easy, s.body, true);  // the connection ended inside the body
    } else {
        s.answer = TAddressAnswer::Failed;
    }
    s.decided = true;
}

}  // namespace

TAddressProbe::TAddressProbe(IDispatcher& dispatcher) : dispatcher_(dispatcher) {}

TAddressProbe::~TAddressProbe()
{
    Cancel();
}

void TAddressProbe::Cancel()
{
    if (state_) {
        std::lock_guard lock(state_->handOver);
        state_->stop->Stop();
    }
    state_.reset();
}

void TAddressProbe::Start(const std::string& url, const std::string& proxy, TVerdict verdict)
{
    Cancel();
    auto state = std::make_shared<State>();
    state->url = url;
    state->proxy = proxy;
    state_ = state;
    // The thread touches nothing of this object: it may be gone by the time the answer comes.
    StartDetachedTask([&dispatcher = dispatcher_, state, verdict = std::move(verdict),
                       token = lifetime_.Token(), self = this] {
        Probe(*state);
        std::lock_guard lock(state->handOver);
        if (!state->decided || state->stop->Stopped()) return;
        dispatcher.Post(token, [self, state, verdict] {
            // A probe replaced or cancelled meanwhile has no say.
            if (self->state_ != state) return;
            self->state_.reset();
            verdict(state->answer);
        });
    });
}

}  // namespace sorvel
