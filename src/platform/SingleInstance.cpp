/*
 * Lets one copy of the program hold a lock and lets other processes send it short text lines.
 * TryAcquire takes a non-blocking flock on a file in the runtime folder, and the descriptor kept
 * in fd_ is what holds it. InstanceServer listens on a local socket and turns complete lines into
 * onShow_ or OnRunning calls, while the Post functions are the sending end. Listen deletes
 * whatever socket bears its name, so the lock has to be won first.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>

namespace sorvel {

namespace {

const QByteArray kShowLine = QByteArray::number(WM_SHOWMAINWINDOW) + '\n';
const QByteArray kRunningPrefix = "running ";

// The timeout applies to each wait separately, so with 1000 a call can block for about three
// seconds. True means the line was written out, not that the receiver acted on it.
bool PostLine(const std::string& socketName, const QByteArray& line, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketName), QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(line);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return written;
}

}  // namespace

std::string DefaultRuntimeFolder()
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && *dir) return dir;
    return QDir::tempPath().toStdString();
}

SingleInstance::SingleInstance(std::string name, std::string runtimeFolder)
    : name_(std::move(name)),
      folder_(runtimeFolder.empty() ? DefaultRuntimeFolder() : std::move(runtimeFolder))
{
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor drops the lock; the lock file itself stays on disk.
    if (fd_ >= 0) ::close(fd_);
}

std::string SingleInstance::LockFileName() const
{
    return folder_ + "/" + name_ + ".lock";
}

std::string SingleInstance::SocketName() const
{
    return folder_ + "/" + name_ + ".socket";
}

bool SingleInstance::TryAcquire()
{
    if (fd_ >= 0) return true;
    anotherRunning_ = false;
    // Without O_CLOEXEC a program started from here would inherit the descriptor and keep the lock
    // after this process ends.
    const int fd = ::open(LockFileName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock to be had: start normally, as a first copy
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        anotherRunning_ = taken;
        // Any failure other than a held lock counts as a first copy, but fd_ stays -1, so a later
        // call tries again.
        return !taken;
    }
    fd_ = fd;
    return true;
}

bool PostShowMessage(const std::string& socketName, int timeoutMs)
{
    return PostLine(socketName, kShowLine, timeoutMs);
}

bool PostRunningMessage(const std::string& socketName, int pid, int timeoutMs)
{
    return PostLine(socketName, kRunningPrefix + QByteArray::number(pid) + '\n', timeoutMs);
}

InstanceServer::InstanceServer(const std::string& socketName, std::function<void()> onShow,
                               QObject* parent)
    : QObject(parent),
      name_(socketName),
      onShow_(std::move(onShow)),
      server_(new QLocalServer(this))
{
    // The access option takes effect only when set before listen.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
}

InstanceServer::~InstanceServer()
{
    server_->close();
}

bool InstanceServer::Listen()
{
    const QString name = QString::fromStdString(name_);
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

bool InstanceServer::IsListening() const
{
    return server_->isListening();
}

void InstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Whole lines only: a message split over two reads is handled once it is complete, and
        // anything but the show and running messages is ignored.
        auto drain = [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine();
                if (line == kShowLine && onShow_) {
                    onShow_();
                } else if (line.startsWith(kRunningPrefix) && line.endsWith('\n') && OnRunning) {
                    bool number = false;
                    // For "running 4711\n", mid(8) leaves "4711\n" and trimming gives 4711.
                    const int pid = line.mid(kRunningPrefix.size()).trimmed().toInt(&number);
                    if (number && pid > 0) OnRunning(pid);
                }
            }
            // What remains here has no newline yet; the limit stops a sender from growing the
            // buffer endlessly.
            if (socket->bytesAvailable() > 64) socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
            drain();
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no further signal need follow
        // for them.
        drain();
    }
}

}  // namespace sorvel
