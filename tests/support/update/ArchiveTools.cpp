/*
 * Runs command-line tools as child processes and uses zip to make archives for tests. Entries are
 * first laid out as real files in a temporary folder, and zip runs there so that the archive holds
 * their relative names. ZipBytes goes through the same path and reads the finished file back.
 */
#include "support/update/ArchiveTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "foundation/Funs.h"
#include "support/TempDir.h"

extern char** environ;

namespace sorvel::test {

namespace fs = std::filesystem;

int RunCommand(const std::vector<std::string>& argv, const std::string& cwd, std::string* output)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFd[2];
    // Close-on-exec keeps the child from inheriting both pipe ends; the copy made on descriptor 1
    // below does not carry the flag.
    if (pipe2(pipeFd, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    // The tools explain a refused archive at length; the tests look at the exit code only.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our write end must go, or the read loop would never see the end of the output.
    close(pipeFd[1]);
    if (rc != 0) {
        close(pipeFd[0]);
        return -1;
    }
    char buffer[4096];
    // Drained before waitpid even when output is null, because a child blocked on a full pipe
    // would never exit.
    for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
        if (output) output->append(buffer, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BuildZip(const std::string& zipFile, const ZipEntries& entries, bool stored)
{
    TempDir stage;
    // Absolute, because zip runs in the stage folder and would resolve a relative name there.
    std::vector<std::string> argv = {"zip", "-q", "-X", fs::absolute(zipFile).string()};
    if (stored) argv.insert(argv.begin() + 1, "-0");
    for (const auto& [name, bytes] : entries) {
        if (!name.empty() && name.back() == '/')
            fs::create_directories(stage.File(name));
        else
            stage.Write(name, bytes);
        argv.push_back(name);
    }
    std::error_code ec;
    // zip adds to an archive that already exists, so old entries would survive without this.
    fs::remove(zipFile, ec);
    fs::create_directories(fs::absolute(zipFile).parent_path(), ec);
    if (RunCommand(argv, stage.Path()) != 0) throw std::runtime_error("zip failed: " + zipFile);
}

std::string ZipBytes(const ZipEntries& entries, bool stored)
{
    TempDir dir;
    BuildZip(dir.File("a.zip"), entries, stored);
    return ReadBytes(dir.File("a.zip"));
}

std::string VersionBlockOnly(uint32_t major)
{
    TVSFixedFileInfo block{};
    block.dwSignature = kFixedFileInfoSignature;
    block.dwStrucVersion = kFixedFileInfoStrucVersion;
    // The major version is the high 16 bits: 3 gives 0x00030000, with minor 0.
    block.dwFileVersionMS = major << 16;
    return std::string(reinterpret_cast<const char*>(&block), sizeof block);
}

}  // namespace sorvel::test
