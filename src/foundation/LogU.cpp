/*
 * Appends time-stamped lines to a log and an error log whose names derive from the program file.
 * The free functions forward to one process-wide TLogFiles; its first entry runs Initialise, and
 * AppendLine then opens, writes and closes the file for each line. A mutex guards just the two
 * names, and a failed write is dropped without telling the caller.
 */
#include "foundation/LogU.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "foundation/GlobalUnit.h"
#include "platform/Exception.h"

namespace sorvel {

namespace {

constexpr off_t kMaxLogSize = 4 * 1024 * 1024;

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// The program file's name without the extension of its last part.
std::string WithoutExtension(const std::string& file)
{
    // A dot before the last slash belongs to a folder: /opt/a.b/Sorvel stays whole, while
    // /opt/Sorvel.bin becomes /opt/Sorvel.
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file;
    return file.substr(0, dot);
}

void DropIfTooLarge(const std::string& fileName)
{
    struct stat st {};
    if (stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxLogSize)
        unlink(fileName.c_str());
}

std::string TimeStamp()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000));
    return buf;
}

std::string HexId(pid_t id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "[%.8X]", static_cast<unsigned>(id));
    return buf;
}

}  // namespace

TLogFiles::TLogFiles(const std::string& programFile)
{
    SetProgramFile(programFile);
}

void TLogFiles::SetProgramFile(const std::string& programFile)
{
    std::lock_guard lock(namesMutex_);
    logFile_ = WithoutExtension(programFile) + ".log";
    errorLogFile_ = WithoutExtension(programFile) + "E.log";
}

std::string TLogFiles::LogFileName() const
{
    std::lock_guard lock(namesMutex_);
    return logFile_;
}

std::string TLogFiles::ErrorLogFileName() const
{
    std::lock_guard lock(namesMutex_);
    return errorLogFile_;
}

// Reached through call_once, which also makes the two ids visible to other threads, so AppendLine
// reads them without a lock. Sizes are checked at this point alone; a log may outgrow the limit
// later in the run.
void TLogFiles::Initialise()
{
    processId_ = getpid();
    firstThread_ = CurrentThreadId();
    DropIfTooLarge(LogFileName());
    DropIfTooLarge(ErrorLogFileName());
}

bool TLogFiles::AppendLine(const std::string& fileName, const std::string& text) const
{
    // O_APPEND places each write at the current end of the file even when another process writes
    // too, and O_CREAT brings back a file deleted since the last line.
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const pid_t thread = CurrentThreadId();
    std::string line = HexId(processId_) + " " + TimeStamp();
    // firstThread_ is the thread that logged first, not necessarily the main one; its lines carry
    // no thread id.
    line += thread == firstThread_ ? "  " : " " + HexId(thread) + " ";
    line += text;
    line += "\r\n";
    // One write call per line keeps lines from two threads whole.
    const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
    return written == static_cast<ssize_t>(line.size());
}

void TLogFiles::WriteLog(const std::string& text, bool toErrorLog)
{
    try {
        std::call_once(once_, [this] { Initialise(); });
        if (!toErrorLog) {
            AppendLine(LogFileName(), text);
            return;
        }
        // The plain log gets its copy only once the error log has taken the whole line.
        if (AppendLine(ErrorLogFileName(), text)) AppendLine(LogFileName(), text);
    } catch (...) {
        // a lost entry is all a logging failure may cost
    }
}

void TLogFiles::LogE(const std::string& msg, const std::exception& e)
{
    std::string text;
    // Building the text can itself throw, for want of memory for example, and it happens outside
    // WriteLog's own guard.
    try {
        text = "!!!Exception : " + msg + " (" + ExceptionClassName(e) + ": " + e.what() + ")";
    } catch (...) {
        return;
    }
    WriteLog(text, true);
}

TLogFiles& ProcessLog()
{
    // Never destroyed: objects freed as the process ends may still log.
    static TLogFiles* const log = new TLogFiles(ProgramFileName());
    return *log;
}

void WriteLog(const std::string& text, bool toErrorLog)
{
    ProcessLog().WriteLog(text, toErrorLog);
}

void LogE(const std::string& msg, const std::exception& e)
{
    ProcessLog().LogE(msg, e);
}

}  // namespace sorvel
