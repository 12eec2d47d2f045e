/*
 * Drives TLogFiles on files in a temporary directory and reads the results back. An exception, or
 * WriteLog with true, goes to the error log and the general log; WriteLog with false goes to the
 * general log without needing the other. Each TLogFiles object counts as one run: its first entry
 * triggers the size check, and its first logging thread is written without an id. Hex8 and Lines
 * rebuild ids and split the files for comparison.
 */
#include "foundation/LogU.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "foundation/GlobalUnit.h"
#include "platform/Exception.h"
#include "support/TempDir.h"

using namespace sorvel;
using ::testing::MatchesRegex;

namespace {

// Gives an id as the log writes it, in upper case and padded to eight digits: 4660 becomes
// "00001234".
std::string Hex8(long id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.8X", static_cast<unsigned>(id));
    return buf;
}

// Splits a log at CR LF. After the loop start equals the file size only if the last line was
// terminated too, which the check uses to catch a torn entry; an empty file gives no lines.
std::vector<std::string> Lines(const std::string& fileName)
{
    std::vector<std::string> lines;
    const std::string text = test::ReadBytes(fileName);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

TEST(Log, FilesLieBesideTheProgramFile)
{
    // This equality holds as long as the test program's own file name has no extension.
    EXPECT_EQ(ProcessLog().ErrorLogFileName(), ProgramFileName() + "E.log");

    TLogFiles log("/opt/sorvel/Sorvel");
    EXPECT_EQ(log.LogFileName(), "/opt/sorvel/Sorvel.log");
    EXPECT_EQ(log.ErrorLogFileName(), "/opt/sorvel/SorvelE.log");
    // The extension is replaced, and the E of the error log goes before it. The dot in the folder
    // name must not be taken for an extension.
    TLogFiles withExtension("/opt/sorvel.d/Sorvel.exe");
    EXPECT_EQ(withExtension.LogFileName(), "/opt/sorvel.d/Sorvel.log");
    EXPECT_EQ(withExtension.ErrorLogFileName(), "/opt/sorvel.d/SorvelE.log");
    // The staged copy of an update logs for the program it installs.
    TLogFiles staged("/opt/sorvel/temp/bin/Sorvel");
    staged.SetProgramFile("/opt/sorvel/Sorvel");
    EXPECT_EQ(staged.LogFileName(), "/opt/sorvel/Sorvel.log");
    EXPECT_EQ(staged.ErrorLogFileName(), "/opt/sorvel/SorvelE.log");
}

TEST(Log, ExceptionEntryGoesToBothFilesInTheLineFormat)
{
    test::TempDir dir;
    TLogFiles log(dir.File("Sorvel"));
    log.LogE("m", EReadError("x"));
    const std::string pid = Hex8(getpid());
    // This thread is the first to log, so two blanks stand where another thread's id would be.
    const std::string line = "\\[" + pid +
                             "\\] [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"
                             "  !!!Exception : m \\(EReadError: x\\)";
    for (const auto& file : {log.ErrorLogFileName(), log.LogFileName()}) {
        const auto lines = Lines(file);
        ASSERT_EQ(lines.size(), 1u) << file;
        EXPECT_THAT(lines[0], MatchesRegex(line));
    }
}

TEST(Log, ThreadThatLogsFirstIsTheOneWithoutAnId)
{
    test::TempDir dir;
    TLogFiles log(dir.File("Sorvel"));
    std::thread worker([&] { log.WriteLog("from worker", false); });
    // Joining before the main thread logs makes the worker certain to be first.
    worker.join();
    log.WriteLog("from main", false);
    const auto lines = Lines(log.LogFileName());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], MatchesRegex(".*[0-9]{3}  from worker"));
    // The id in the log is the kernel's thread id, written in the same form as the process id.
    const std::string mainId = Hex8(syscall(SYS_gettid));
    const std::string tail = " [" + mainId + "] from main";
    ASSERT_GT(lines[1].size(), tail.size());
    EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
    EXPECT_EQ(lines[1].substr(0, 10), "[" + Hex8(getpid()) + "]");
}

TEST(Log, FileOverFourMebibytesIsDroppedAtTheFirstEntryOfARun)
{
    test::TempDir dir;
    // One file is above the limit and is dropped; the other is exactly 4 MiB, so it is kept and
    // appended to.
    const std::string big(5 * 1024 * 1024, 'x');
    const std::string exact(4 * 1024 * 1024, 'y');
    dir.Write("SorvelE.log", big);
    dir.Write("Sorvel.log", exact);
    TLogFiles log(dir.File("Sorvel"));
    log.WriteLog("fresh", true);
    EXPECT_EQ(Lines(log.ErrorLogFileName()).size(), 1u);
    const std::string kept = test::ReadBytes(log.LogFileName());
    EXPECT_EQ(kept.substr(0, exact.size()), exact);
    EXPECT_THAT(kept.substr(exact.size()), MatchesRegex(".*  fresh\r\n"));

    // Within the run the limit is not looked at again.
    dir.Write("SorvelE.log", big);
    log.WriteLog("later", true);
    EXPECT_GT(std::filesystem::file_size(log.ErrorLogFileName()), big.size());
}

TEST(Log, ErrorLogThatCannotBeOpenedCostsBothLines)
{
    test::TempDir dir;
    // A folder in the log's place makes opening it fail for every user, whereas permission bits
    // would not stop root.
    std::filesystem::create_directory(dir.File("SorvelE.log"));
    TLogFiles log(dir.File("Sorvel"));
    log.WriteLog("lost", true);
    // The failure on the error log ends the entry before the general log is even created.
    EXPECT_FALSE(std::filesystem::exists(log.LogFileName()));
    log.WriteLog("kept", false);
    EXPECT_EQ(Lines(log.LogFileName()).size(), 1u);
}

TEST(Log, ManyThreadsLoggingFirstTogetherKeepLinesWhole)
{
    test::TempDir dir;
    TLogFiles log(dir.File("Sorvel"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 50; ++i) log.WriteLog("t" + std::to_string(t), true);
        });
    for (auto& t : threads) t.join();
    const auto lines = Lines(log.LogFileName());
    // 8 threads write 50 entries each; a lost or broken line would change the count of 400.
    EXPECT_EQ(lines.size(), 400u);
    int withoutId = 0;
    // Two blanks before the text mean no thread id. If two threads both passed as the first, the
    // sum would be 100 instead of 50.
    for (const auto& l : lines) withoutId += l.find("  t") != std::string::npos;
    EXPECT_EQ(withoutId, 50) << "exactly one thread is the first thread";
}

}  // namespace
