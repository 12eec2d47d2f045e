#include "platform/FileView.h"

#include <sys/mman.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace sorvel {

namespace {

// The copy under way on this thread: the mapped range it reads and where a fault in it returns.
struct TCopyGuard {
    const char* begin;
    const char* end;
    sigjmp_buf resume;
};

thread_local TCopyGuard* activeCopy = nullptr;
// The SIGBUS action in place before ours, for the faults that are not a copy's.
struct sigaction previousBusAction {};

void OnBusError(int signal, siginfo_t* info, void* context)
{
    TCopyGuard* copy = activeCopy;
    const auto* at = static_cast<const char*>(info->si_addr);
    if (copy && at >= copy->begin && at < copy->end) siglongjmp(copy->resume, 1);
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        // Returning runs the faulting instruction again, now under the default action.
        ::sigaction(SIGBUS, &previousBusAction, nullptr);
    }
}

void CatchBusErrors()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // SA_NODEFER: a copy left by siglongjmp must not leave SIGBUS blocked on its thread.
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousBusAction);
    });
}

}  // namespace

bool TFileView::Map(int fd, int64_t size)
{
    Unmap();
    if (fd < 0 || size <= 0) return false;
    CatchBusErrors();
    // Populated at once: one call maps every page the file has in memory, where faulting them in
    // one by one would cost a trap each.
    void* p =
        ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) return false;
    base_ = static_cast<const char*>(p);
    size_ = size;
    return true;
}

void TFileView::Unmap()
{
    if (base_) ::munmap(const_cast<char*>(base_), static_cast<size_t>(size_));
    base_ = nullptr;
    size_ = 0;
}

bool TFileView::Copy(int64_t at, int64_t n, char* out) const
{
    if (!base_ || at < 0 || n < 0 || at > size_ || n > size_ - at) return false;
    TCopyGuard guard{base_ + at, base_ + at + n, {}};
    if (sigsetjmp(guard.resume, 0) != 0) {
        activeCopy = nullptr;
        return false;
    }
    activeCopy = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, guard.begin, static_cast<size_t>(n));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    activeCopy = nullptr;
    return true;
}

}  // namespace sorvel
