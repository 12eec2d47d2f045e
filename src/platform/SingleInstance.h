#pragma once
// One player per user log-on. The first copy holds an exclusive lock on a file named by the
// program's fixed GUID in the runtime folder (the kernel releases it when the process dies,
// however it dies) and listens on a local socket of the same name. A later copy finds the lock
// taken, posts the show message to that socket and ends.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace sorvel {

// The rendezvous name of every build; two copies meet only through it.
inline constexpr const char* kSorvelInstanceGuid = "{6F1C2A94-3B7E-4D05-9A8C-52E1D7B03F4A}";
// The show message the second copy posts.
inline constexpr int WM_SHOWMAINWINDOW = 2027;

class SingleInstance {
public:
    // runtimeFolder: where the lock file lies; empty means $XDG_RUNTIME_DIR (or the temp folder).
    explicit SingleInstance(std::string name = kSorvelInstanceGuid, std::string runtimeFolder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (it is the first copy). A lock file that cannot
    // be made at all does not stop the program: it counts as the first copy.
    bool TryAcquire();
    // True after TryAcquire found another copy holding the lock.
    bool AnotherIsRunning() const { return anotherRunning_; }

    const std::string& Name() const { return name_; }
    std::string LockFileName() const;
    // The full path of the local socket beside the lock file (per user, unlike a bare name).
    std::string SocketName() const;

private:
    std::string name_;
    std::string folder_;
    int fd_ = -1;
    bool anotherRunning_ = false;
};

// $XDG_RUNTIME_DIR, or the temp folder when it is not set.
std::string DefaultRuntimeFolder();

// Posts the show message to the running copy's socket and returns without waiting for it to be
// handled; false when nobody listens (the copy is still starting or already ending).
bool PostShowMessage(const std::string& socketName, int timeoutMs = 1000);
// The new program of a self-update tells the running copy that it runs: the running copy then
// closes down and gives the lock up to it.
bool PostRunningMessage(const std::string& socketName, int pid, int timeoutMs = 1000);

// The running copy's end of the rendezvous: calls onShow once per show message received. Lives
// as long as its parent (the video window), so a copy without that window is never reached.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    InstanceServer(const std::string& socketName, std::function<void()> onShow,
                   QObject* parent = nullptr);
    ~InstanceServer() override;
    // Only the lock holder may call this: a socket left by a killed copy is removed first.
    bool Listen();
    bool IsListening() const;
    const std::string& Name() const { return name_; }
    // Called with the process id a running message names.
    std::function<void(int pid)> OnRunning;

private:
    void OnNewConnection();

    std::string name_;
    std::function<void()> onShow_;
    QLocalServer* server_;
};

}  // namespace sorvel
