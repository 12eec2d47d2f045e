#pragma once
// Asks an http(s) address what it answers with before anything is made to play it: the answer's
// status and type, and where those leave it open its first bytes (AddressAnswer.h). The request
// runs on a thread of its own; the verdict comes back on the main thread through the dispatcher,
// never after the probe was cancelled or freed. Only headers and the first few kilobytes are read:
// the body of a stream is never played here.
#include <functional>
#include <memory>
#include <string>

#include "engines/AddressAnswer.h"
#include "platform/Dispatch.h"

namespace sorvel {

class TAddressProbe {
public:
    using TVerdict = std::function<void(TAddressAnswer answer)>;

    explicit TAddressProbe(IDispatcher& dispatcher);
    ~TAddressProbe();  // cancels; never waits for the request
    TAddressProbe(const TAddressProbe&) = delete;
    TAddressProbe& operator=(const TAddressProbe&) = delete;

    // Cancels any probe still out and starts one for url, through proxy ("http://host:port") or
    // directly ("", whatever proxy the environment names). A server that answers with something
    // other than HTTP (a radio server's own status line) is taken for media; no answer at all
    // (refused, unknown host) is Failed. A server that accepts and stays silent gets no verdict:
    // the caller's own bound ends that wait.
    void Start(const std::string& url, const std::string& proxy, TVerdict verdict);
    void Cancel();
    bool Busy() const { return state_ != nullptr; }

    struct State;  // one request, shared with its thread

private:
    IDispatcher& dispatcher_;
    std::shared_ptr<State> state_;  // the probe out now; shared with its thread
    Lifetime lifetime_;             // last: verdicts queued for a freed probe are dropped
};

}  // namespace sorvel
