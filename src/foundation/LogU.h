#pragma once
// The two log files beside the program: <exe>.log and <exe>E.log. Each line opens, appends and
// closes its file, so both can be read or deleted while the program runs. Logging never throws.
#include <exception>
#include <string>

namespace sorvel {

// Appends one line to the error log when toErrorLog (and then the same text to the log),
// else to the log.
void WriteLog(const std::string& text, bool toErrorLog);
// "!!!Exception : <msg> (<class name>: <message>)" to the error log, then to the log.
void LogE(const std::string& msg, const std::exception& e);

}  // namespace sorvel
