#pragma once
// Counts how often files are opened, by any process, as the kernel tells (inotify): how many
// times a player opened the media it was given, seen from outside it.
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace sorvel::test {

class FileOpens {
public:
    explicit FileOpens(const std::vector<std::string>& files)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string& file : files)
            if (const int wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, file.c_str(), IN_OPEN);
                wd >= 0)
                watched_[wd] = file;
    }
    ~FileOpens()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Every file asked for is watched.
    bool Watching(size_t files) const { return watched_.size() == files; }
    // The opens of file so far.
    int Of(const std::string& file)
    {
        Read();
        return counts_[file];
    }
    int Total()
    {
        Read();
        int total = 0;
        for (const auto& [file, n] : counts_) total += n;
        return total;
    }

private:
    void Read()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++counts_[watched_[event->wd]];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int fd_;
    std::map<int, std::string> watched_;
    std::map<std::string, int> counts_;
};

}  // namespace sorvel::test
