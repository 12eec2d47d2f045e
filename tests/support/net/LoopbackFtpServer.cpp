/*
 * Runs FTP sessions over a map of files held in memory. Serve handles one control connection: it
 * reads a line, logs it, and answers it, and for LIST and RETR it sends data over a connection the
 * client must first have asked for with PASV. Login, working folder and passive listener belong to
 * the session, while files, settings and the log are shared with the test's thread under one
 * mutex. A setting changed by the test therefore takes effect at the next command that reads it,
 * even in an open session.
 */
#include "support/net/LoopbackFtpServer.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "support/net/SocketUtil.h"

namespace sorvel::test {

namespace {

struct FtpFile {
    std::string content;
    int64_t modified = 0;
};

// Joins the working folder and an argument into a root-relative path without "." or "..".
std::string Resolve(const std::string& cwd, const std::string& arg)
{
    std::vector<std::string> parts;
    // A leading slash makes the argument start at the root and ignores cwd. With cwd "a/b", "../c"
    // becomes "a/b/../c" and ends as "a/c", while "/c" gives "c".
    const std::string full = !arg.empty() && arg[0] == '/' ? arg : cwd + "/" + arg;
    size_t pos = 0;
    while (pos <= full.size()) {
        size_t end = full.find('/', pos);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(pos, end - pos);
        if (part == "..") {
            // At the root ".." has nothing to drop and stays there, so a path cannot climb out of
            // the tree.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string BaseName(const std::string& path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

std::string ListLine(const std::string& name, const FtpFile& file,
                     LoopbackFtpServer::ListStyle style)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = static_cast<time_t>(file.modified);
    tm tm{};
    gmtime_r(&t, &tm);
    char buf[256];
    if (style == LoopbackFtpServer::ListStyle::Dos) {
        // Hour 0 shows as 12 AM, hour 12 as 12 PM and hour 13 as 1 PM.
        const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        snprintf(buf, sizeof buf, "%02d-%02d-%02d  %02d:%02d%s %20zu %s\r\n", tm.tm_mon + 1,
                 tm.tm_mday, tm.tm_year % 100, hour12, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM",
                 file.content.size(), name.c_str());
        return buf;
    }
    // As ls does: the time for the last six months, the year for anything older.
    const bool recent = std::time(nullptr) - file.modified < 180LL * 86400;
    char when[16];
    if (recent)
        snprintf(when, sizeof when, "%02d:%02d", tm.tm_hour, tm.tm_min);
    else
        snprintf(when, sizeof when, " %04d", tm.tm_year + 1900);
    snprintf(buf, sizeof buf, "-rw-r--r--   1 ftp      ftp      %10zu %s %2d %5s %s\r\n",
             file.content.size(), months[tm.tm_mon], tm.tm_mday, when, name.c_str());
    return buf;
}

}  // namespace

// mutex guards files, credentials, listStyle, stallRetr and commands. It is not recursive, so a
// method that holds it must not call another that locks it; stalls is atomic and needs no lock.
struct LoopbackFtpServer::Impl {
    net::ServerLoop loop;
    // Bound to a signal that loop hands out, so it must stay declared after loop.
    const net::StopSignal& stop = loop.Signal();
    mutable std::mutex mutex;
    std::map<std::string, FtpFile> files;
    std::optional<std::pair<std::string, std::string>> credentials;
    ListStyle listStyle = ListStyle::Unix;
    bool stallRetr = false;
    std::vector<std::string> commands;
    std::atomic<size_t> stalls{0};
    void Serve(int fd);
    bool IsFolder(const std::string& path) const;
    std::optional<FtpFile> FindFile(const std::string& path) const;
    std::string Listing(const std::string& cwd, const std::string& arg) const;
};

// Folders are not stored: one exists while some file's path runs through it. The slash test keeps
// "a" from matching "ab/f", and the root exists even when there are no files.
bool LoopbackFtpServer::Impl::IsFolder(const std::string& path) const
{
    std::lock_guard lock(mutex);
    if (path.empty()) return true;
    for (const auto& [name, file] : files)
        if (name.size() > path.size() && name.compare(0, path.size(), path) == 0 &&
            name[path.size()] == '/')
            return true;
    return false;
}

// Returns a copy, so the content can be sent without the lock while AddFile replaces the entry.
std::optional<FtpFile> LoopbackFtpServer::Impl::FindFile(const std::string& path) const
{
    std::lock_guard lock(mutex);
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
}

// A path that names a file gives that file's line alone. Otherwise the direct children that are
// files are listed; an unknown folder gives an empty listing, not an error.
std::string LoopbackFtpServer::Impl::Listing(const std::string& cwd, const std::string& arg) const
{
    const std::string target = Resolve(cwd, arg);
    std::lock_guard lock(mutex);
    if (auto it = files.find(target); it != files.end())
        return ListLine(BaseName(target), it->second, listStyle);
    std::string out;
    for (const auto& [name, file] : files) {
        const std::string prefix = target.empty() ? "" : target + "/";
        // For target "a" the prefix is "a/": "a/f.zip" is listed as "f.zip", while "a/b/f.zip" has
        // a further slash after the prefix and is left out.
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            name.find('/', prefix.size()) == std::string::npos)
            out += ListLine(name.substr(prefix.size()), file, listStyle);
    }
    return out;
}

void LoopbackFtpServer::Impl::Serve(int fd)
{
    auto reply = [&](const std::string& text) { return net::SendAll(fd, text + "\r\n", stop); };
    if (!reply("220 Loopback FTP ready")) return;
    std::string buffer, user, cwd;
    bool loggedIn = false;
    std::unique_ptr<net::Listener> passive;

    // Sends data over the passive connection the client opened after PASV; with stall, only
    // the first half, then waits for the client to give up.
    auto sendData = [&](const std::string& data, bool stall) {
        if (!passive) return reply("425 Use PASV first");
        const int dfd = passive->Accept(stop, 5000);
        // The listener takes one connection and is then dropped, also when Accept fails, so a
        // second transfer without a new PASV gets 425.
        passive.reset();
        if (dfd < 0) return reply("425 No data connection");
        reply("150 Opening data connection");
        const std::string_view sent =
            stall ? std::string_view(data).substr(0, data.size() / 2) : std::string_view(data);
        bool complete = net::SendAll(dfd, sent, stop);
        if (stall) {
            // Raised after SendAll returns, so a test that sees the count change knows the first
            // half has been dealt with.
            ++stalls;
            net::WaitForPeerOrStop(dfd, stop, -1);
            complete = false;
        }
        // Closing the data connection is what marks the end of the data for the client, so it
        // comes before the final reply.
        close(dfd);
        return reply(complete ? "226 Transfer complete" : "426 Transfer aborted");
    };

    while (net::ReadUntil(fd, stop, "\n", buffer)) {
        const size_t eol = buffer.find('\n');
        std::string line = buffer.substr(0, eol);
        // Removes just this line; bytes of a following command stay in the buffer for the next
        // round.
        buffer.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        {
            // Logged before any check and before the reply, so refused and unknown commands appear
            // as well, and a client that has its answer can already find the command in the log.
            std::lock_guard lock(mutex);
            commands.push_back(line);
        }
        const size_t space = line.find(' ');
        std::string verb = line.substr(0, space);
        // The cast to unsigned char matters: toupper is undefined for negative values other than
        // EOF.
        for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);

        if (verb == "QUIT") {
            reply("221 Bye");
            return;
        }
        if (verb == "USER") {
            user = arg;
            reply("331 Password required");
            continue;
        }
        if (verb == "PASS") {
            {
                std::lock_guard lock(mutex);
                // Without credentials any pair passes. The result overwrites the old one, so a
                // failed PASS also ends an earlier login.
                loggedIn =
                    !credentials || (credentials->first == user && credentials->second == arg);
            }
            reply(loggedIn ? "230 Logged in" : "530 Login incorrect");
            continue;
        }
        // QUIT, USER and PASS are handled above this point; all other verbs need a login first.
        if (!loggedIn) {
            reply("530 Please log in");
            continue;
        }
        if (verb == "PWD") {
            // cwd is kept without a leading slash, so the root is "" here and prints as "/".
            reply("257 \"/" + cwd + "\" is the current folder");
        } else if (verb == "CWD") {
            const std::string target = Resolve(cwd, arg);
            if (IsFolder(target)) {
                cwd = target;
                reply("250 Folder changed");
            } else {
                reply("550 No such folder");
            }
        } else if (verb == "TYPE") {
            reply("200 Type set");
        } else if (verb == "SYST") {
            reply("215 UNIX Type: L8");
        } else if (verb == "NOOP") {
            reply("200 OK");
        } else if (verb == "REST") {
            // sendData starts at the first byte of a file, so accepting another offset would make
            // the client join the wrong parts.
            reply(arg == "0" ? "350 Restarting at 0" : "504 Not supported");
        } else if (verb == "SIZE") {
            auto file = FindFile(Resolve(cwd, arg));
            reply(file ? "213 " + std::to_string(file->content.size()) : "550 No such file");
        } else if (verb == "EPSV") {
            // A client that tries EPSV first has to fall back to PASV.
            reply("500 EPSV not understood");
        } else if (verb == "PASV") {
            passive = std::make_unique<net::Listener>();
            const uint16_t port = passive->Port();
            // The port goes out as high and low byte: 50000 becomes 195,80, as 195 * 256 + 80 =
            // 50000.
            reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) + "," +
                  std::to_string(port & 0xff) + ")");
        } else if (verb == "LIST") {
            sendData(Listing(cwd, arg), false);
        } else if (verb == "RETR") {
            auto file = FindFile(Resolve(cwd, arg));
            if (!file) {
                // A missing file uses up the PASV just as a transfer would.
                passive.reset();
                reply("550 No such file");
            } else {
                bool stall = false;
                {
                    // The flag is copied and the lock released before sending; a stalled transfer
                    // that held it would block the test's own calls.
                    std::lock_guard lock(mutex);
                    stall = stallRetr;
                }
                sendData(file->content, stall);
            }
        } else {
            reply("502 Command not implemented");
        }
    }
}

LoopbackFtpServer::LoopbackFtpServer() : impl_(std::make_unique<Impl>())
{
    impl_->loop.Start([impl = impl_.get()](int fd) { impl->Serve(fd); });
}

LoopbackFtpServer::~LoopbackFtpServer()
{
    // Must come before the members are destroyed: loop is declared first and would go last, so
    // serving threads could still use a mutex and files already gone.
    impl_->loop.Stop();
}

uint16_t LoopbackFtpServer::Port() const
{
    return impl_->loop.Port();
}

std::string LoopbackFtpServer::Url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(Port()) + "/" + path;
}

void LoopbackFtpServer::AddFile(const std::string& path, std::string content, int64_t modified)
{
    std::lock_guard lock(impl_->mutex);
    // Resolving the key gives it the form Serve looks up, so "/a//f" and "a/f" are one file, and
    // adding it again replaces it.
    impl_->files[Resolve("", path)] = FtpFile{std::move(content), modified};
}

void LoopbackFtpServer::SetCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard lock(impl_->mutex);
    // Replaces an earlier pair; sessions already logged in stay so.
    impl_->credentials.emplace(user, password);
}

void LoopbackFtpServer::SetListStyle(ListStyle style)
{
    std::lock_guard lock(impl_->mutex);
    impl_->listStyle = style;
}

void LoopbackFtpServer::SetStallRetr(bool stall)
{
    std::lock_guard lock(impl_->mutex);
    impl_->stallRetr = stall;
}

std::vector<std::string> LoopbackFtpServer::Commands() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->commands;
}

void LoopbackFtpServer::ClearCommands()
{
    std::lock_guard lock(impl_->mutex);
    impl_->commands.clear();
}

size_t LoopbackFtpServer::StallCount() const
{
    // Never goes down: a stall whose client has left still counts, and ClearCommands does not
    // reset it.
    return impl_->stalls.load();
}

}  // namespace sorvel::test
