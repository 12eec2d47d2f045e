#pragma once
// Fetching the text of a play list off the main thread, for the controls that read lists
// libmpv cannot: a local list is read from its file, a network one through the control's fetch.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Dispatch.h"

namespace sorvel {

// Where a worker hands in its result. Its control closes it when it dies, so a worker that
// finishes later never touches the dispatcher, which may be gone by then too.
class WorkerMailbox {
public:
    WorkerMailbox(IDispatcher& dispatcher, std::weak_ptr<const void> receiver);
    void Post(std::function<void()> fn);
    void Close();

private:
    std::mutex mutex_;
    IDispatcher* dispatcher_;
    std::weak_ptr<const void> receiver_;
};

// True for an address of this machine (a path or "file://").
bool IsLocalAddress(const std::string& url);

// Reads the list at url on a worker thread and hands its text ("" on failure) to deliver on the
// main thread through mailbox.
void FetchListText(const std::string& url,
                   const std::function<std::string(const std::string&)>& fetchText,
                   std::shared_ptr<WorkerMailbox> mailbox,
                   std::function<void(const std::string& text)> deliver);

}  // namespace sorvel
