/*
 * Reads a play list's text on a detached task and sends it back through a mailbox that can be shut
 * at any moment. The task owns copies of all it needs and shares the mailbox, so it may outlive
 * the control that asked.
 */
#include "platform/media/PlayListText.h"

#include <fstream>
#include <sstream>

#include "platform/PascalStr.h"
#include "platform/media/DetachedTasks.h"

namespace sorvel {

WorkerMailbox::WorkerMailbox(IDispatcher& dispatcher, std::weak_ptr<const void> receiver)
    : dispatcher_(&dispatcher), receiver_(std::move(receiver))
{
}

void WorkerMailbox::Post(std::function<void()> fn)
{
    // Held across the dispatcher call, so Close cannot return while a worker is still inside it.
    std::lock_guard lock(mutex_);
    if (dispatcher_) dispatcher_->Post(receiver_, std::move(fn));
}

void WorkerMailbox::Close()
{
    std::lock_guard lock(mutex_);
    dispatcher_ = nullptr;
}

bool IsLocalAddress(const std::string& url)
{
    return url.find("://") == std::string::npos || StartsText("file://", url);
}

void FetchListText(const std::string& url,
                   const std::function<std::string(const std::string&)>& fetchText,
                   std::shared_ptr<WorkerMailbox> mailbox,
                   std::function<void(const std::string& text)> deliver)
{
    StartDetachedTask([url, fetchText, mailbox = std::move(mailbox), deliver = std::move(deliver)] {
        std::string text;
        if (IsLocalAddress(url)) {
            std::ifstream in(StartsText("file://", url) ? url.substr(7) : url, std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            text = read.str();
        } else if (fetchText) {
            text = fetchText(url);
        }
        mailbox->Post([deliver, text] { deliver(text); });
    });
}

}  // namespace sorvel
