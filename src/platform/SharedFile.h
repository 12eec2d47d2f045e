#pragma once
// A settings file shared by every object and thread of the process that names it. All access
// to one file (by its canonical path) goes through one SharedFile: its lock serialises readers
// and writers, its cache keeps the parsed form until the file changes on disk, and a write
// replaces the file whole (temp file in the same folder, fsync, rename) so that no reader, in
// this process or another, ever sees half a file.
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

// Identifies one version of a file: a rename-replaced file gets a new inode, an in-place edit a
// new mtime or size.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileStamp& o) const;
};

class SharedFile {
public:
    template <typename T>
    using Parser = std::function<T(const std::optional<std::string>&)>;

    // The one object for the file; the name is made absolute and its symbolic links resolved.
    static SharedFile& For(std::string_view fileName);

    const std::string& Path() const { return path_; }

    // The parsed form of the current file. parse gets the bytes (nullopt when the file is missing
    // or unreadable) and runs only when the file changed since it was last parsed. kind names the
    // parsed type T; a file is used as one kind only.
    template <typename T>
    std::shared_ptr<const T> Read(std::string_view kind, const Parser<T>& parse)
    {
        auto lock = Lock();
        return Load(kind, parse);
    }

    // Applies change to the current parsed form and, when it returns true, writes serialize of
    // the result, all under the lock so that concurrent writers of other parts are not lost.
    // False (with a reason in error) when the file could not be written, or exists but could not
    // be read (rewriting it from nothing would lose its content); it is then unchanged.
    template <typename T>
    bool Update(std::string_view kind, const Parser<T>& parse,
                const std::function<bool(T&)>& change,
                const std::function<std::string(const T&)>& serialize, std::string& error)
    {
        auto lock = Lock();
        auto doc = std::make_shared<T>(*Load(kind, parse));
        if (unreadable_) {
            error = "the file exists but cannot be read";
            return false;
        }
        if (!change(*doc)) return true;
        return Replace(serialize(*doc), kind, doc, error);
    }

private:
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

    // With the lock held.
    template <typename T>
    std::shared_ptr<const T> Load(std::string_view kind, const Parser<T>& parse)
    {
        return std::static_pointer_cast<const T>(LoadAny(kind, [&](const auto& bytes) {
            return std::static_pointer_cast<const void>(std::make_shared<const T>(parse(bytes)));
        }));
    }
    bool Replace(std::string_view bytes, std::string_view kind, std::shared_ptr<const void> parsed,
                 std::string& error);

    explicit SharedFile(std::string path) : path_(std::move(path)) {}
    std::shared_ptr<const void> LoadAny(
        std::string_view kind,
        const std::function<std::shared_ptr<const void>(const std::optional<std::string>&)>& parse);

    const std::string path_;
    std::mutex mutex_;
    FileStamp stamp_;
    std::string kind_;
    std::shared_ptr<const void> cached_;
    bool unreadable_ = false;  // the last load found something at the path it could not read
};

// Writes bytes to path through a temp file in the same folder, fsync and rename; the mode of an
// existing file is kept. On success stamp (when given) describes the new file, and the temp files
// that processes no longer running left beside path (killed while writing it) are removed.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error,
                     FileStamp* stamp = nullptr);

}  // namespace sorvel
