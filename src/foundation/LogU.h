#pragma once
// The two log files beside the program: <exe>.log and <exe>E.log. Each line opens, appends and
// closes its file, so both can be read or deleted while the program runs. Logging never throws.
#include <sys/types.h>

#include <exception>
#include <mutex>
#include <string>

namespace sorvel {

// Appends one line to the error log when toErrorLog (and then the same text to the log),
// else to the log.
void WriteLog(const std::string& text, bool toErrorLog);
// "!!!Exception : <msg> (<class name>: <message>)" to the error log, then to the log.
void LogE(const std::string& msg, const std::exception& e);

// The log pair of one program file. The process logs through the pair of its own executable;
// tests make their own pair in a temporary folder.
class TLogFiles {
public:
    // programFile: the full name of the program file (F/Sorvel gives F/Sorvel.log, F/SorvelE.log).
    explicit TLogFiles(const std::string& programFile);
    TLogFiles(const TLogFiles&) = delete;
    TLogFiles& operator=(const TLogFiles&) = delete;

    // From here on the pair is that of programFile: the staged copy of an update logs where the
    // program it installs does, since its own folder is removed after the install.
    void SetProgramFile(const std::string& programFile);
    std::string LogFileName() const;
    std::string ErrorLogFileName() const;

    void WriteLog(const std::string& text, bool toErrorLog);
    void LogE(const std::string& msg, const std::exception& e);

private:
    // At the first entry of a run: remember the process and the first thread, drop a file over
    // 4 MiB. Runs once even when two threads log first at the same moment.
    void Initialise();
    bool AppendLine(const std::string& fileName, const std::string& text) const;

    mutable std::mutex namesMutex_;
    std::string logFile_;
    std::string errorLogFile_;
    std::once_flag once_;
    pid_t processId_ = 0;
    pid_t firstThread_ = 0;
};

// The pair of the running executable.
TLogFiles& ProcessLog();

}  // namespace sorvel
