// The program as laid out for the user, under X11, playing a loopback mount: once it plays, the
// code and constant data its start needed leave its resident memory, and it plays on and closes
// down cleanly. Code that a library patched at run time keeps its bytes through the trims: once
// patched, out in swap, and patched all the time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/swap.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/ProcessMaps.h"
#include "support/audio/SinkInputs.h"
#include "support/audio/SoundServer.h"
#include "support/media/LiveStation.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"
#include "support/stationdb/StationTableBuilder.h"
#include "ui/e2e/LaidOutProgram.h"

using namespace sorvel;
using sorvel::test::HttpExchange;
using sorvel::test::LaidOutProgram;

namespace {

constexpr int kStation = 100001;
// What the library's patch writes.
const std::string kPatch("patched at load", 16);

// n bytes of another process's memory at address, read as a debugger reads them.
std::string PeerBytes(qint64 pid, unsigned long address, size_t n)
{
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
    std::string bytes(n, '\0');
    const ssize_t got = fd < 0 ? -1 : ::pread(fd, bytes.data(), n, static_cast<off_t>(address));
    if (fd >= 0) ::close(fd);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

uint64_t PeerWord(qint64 pid, unsigned long address)
{
    uint64_t word = 0;
    const std::string bytes = PeerBytes(pid, address, sizeof word);
    if (bytes.size() == sizeof word) std::memcpy(&word, bytes.data(), sizeof word);
    return word;
}

// Gives the system advice about the page of process pid that holds address: MADV_PAGEOUT writes
// it out, as memory pressure would.
void Advise(qint64 pid, unsigned long address, int advice)
{
    // By its number: this C library's header for it declares it for C only.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) return;
    const auto page = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
    iovec range{reinterpret_cast<void*>(address & ~(page - 1)), page};
    ::process_madvise(fd, &range, 1, advice, 0);
    ::close(fd);
}

// A swap file of the test's own, on while it lives. However the test ends, even killed at its
// time limit, the file is switched off and removed: what the destructor does not do, a watcher
// does, which the test's end wakes (the pipe's last writer gone) and no signal to the test's
// process group or its children reaches.
class SwapFile {
public:
    explicit SwapFile(std::string path) : path_(std::move(path))
    {
        if (::geteuid() != 0) {
            why_ = "switching a swap file on needs root";
            return;
        }
        // What mkswap writes: a first page that says version 1, the number of the last page and
        // no bad pages, and ends in the signature; then the pages to swap to.
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const uint32_t header[] = {1, kPages - 1, 0};
        std::string first(page, '\0');
        std::memcpy(&first[1024], header, sizeof header);
        std::memcpy(&first[page - 10], "SWAPSPACE2", 10);
        {
            std::ofstream file(path_, std::ios::binary);
            file << first;
            for (uint32_t i = 1; i < kPages; ++i) file << std::string(page, '\0');
        }
        ::chmod(path_.c_str(), 0600);
        if (!Watch()) {
            why_ = "no watcher to switch it off";
        } else if (::swapon(path_.c_str(), 0) != 0) {
            why_ = std::string("swapon: ") + std::strerror(errno);
        } else {
            on_ = true;
        }
    }
    ~SwapFile()
    {
        if (on_) ::swapoff(path_.c_str());
        ::unlink(path_.c_str());
        if (watcher_ >= 0) ::close(watcher_);
    }
    SwapFile(const SwapFile&) = delete;
    SwapFile& operator=(const SwapFile&) = delete;

    bool On() const { return on_; }
    const std::string& Why() const { return why_; }

private:
    // A grandchild in a session of its own, ignoring signals: it outlives the test and its
    // process group. Only calls that are safe after fork in a threaded process.
    bool Watch()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        const char* path = path_.c_str();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[1]);
            ::setsid();
            for (const int s : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE}) ::signal(s, SIG_IGN);
            if (::fork() != 0) ::_exit(0);
            char c;
            while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::swapoff(path);
            ::unlink(path);
            ::_exit(0);
        }
        ::close(fds[0]);
        if (child < 0) {
            ::close(fds[1]);
            return false;
        }
        ::waitpid(child, nullptr, 0);
        watcher_ = fds[1];
        return true;
    }

    static constexpr uint32_t kPages = 4096;
    std::string path_;
    std::string why_;
    int watcher_ = -1;
    bool on_ = false;
};

bool PressKeys(const char* keys)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--clearmodifiers", keys});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// The laid-out program with a loopback station that it plays at start.
class PlayingWorkingSet : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.LaidOut()) << "scripts/layout-program failed";
        ASSERT_TRUE(test::SoundServerRunning()) << test::kNoSoundServer;
        test::LiveStation station;
        station.rate = 44100;  // the shared null sink's rate
        server.SetHandler("/live",
                          [station](HttpExchange& ex) { test::ServeLiveStation(ex, station); });
        ASSERT_TRUE(AppendTestStation(kStation, "Loopback FM", server.Url("/live"), "2"));
        program.PlayAtStart(kStation);
    }

    // The program with the library that patches its own code preloaded, playing; extra: further
    // variables for the library.
    struct Patcher {
        std::unique_ptr<QProcess> p;  // null when it did not play patched: failure says why
        std::string failure;
        // Where the library's patch lies, the page before it, the page it leaves as loaded,
        // and its threads' counts of patches made and undone.
        unsigned long patched = 0, before = 0, unpatched = 0, patches = 0, undone = 0;
    };
    Patcher StartPatching(const std::vector<std::pair<QString, QString>>& extra = {})
    {
        Patcher r;
        const std::string note = program.Folder() + "patched.txt";
        QProcessEnvironment env;
        env.insert("LD_PRELOAD",
                   QString::fromStdString(test::PreloadList(SORVEL_PATCHED_CODE_LIB)));
        env.insert("SORVEL_PATCHED_CODE", QString::fromStdString(note));
        for (const auto& [name, value] : extra) env.insert(name, value);
        auto p = program.Start(env);
        const bool sounded = LaidOutProgram::FirstSound(*p, 30000) >= 0;
        std::ifstream in(note);
        if (!sounded)
            r.failure = "the station never sounded: " + p->readAll().toStdString();
        else if (!(in >> std::hex >> r.patched >> r.before >> r.unpatched >> r.patches >> r.undone))
            r.failure = "the library did not patch itself";
        else if (PeerBytes(p->processId(), r.patched, kPatch.size()) != kPatch)
            r.failure = "the patch is not there";
        else
            r.p = std::move(p);
        return r;
    }

    static void ExpectPatched(const Patcher& patcher)
    {
        EXPECT_EQ(PeerBytes(patcher.p->processId(), patcher.patched, kPatch.size()), kPatch)
            << "the patch was undone";
    }

    // Stop and play again, twice, as the hotkeys do: each is followed by a trim, seen as the
    // library's page that it leaves as loaded, brought into memory first, leaving it again.
    // before(): what the trim is to meet; after(): what must hold after it.
    static void TrimAfterHotkeys(const Patcher& patcher, const std::function<void()>& before,
                                 const std::function<void()>& after)
    {
        const qint64 pid = patcher.p->processId();
        const auto inMemory = [&] {
            return test::PageOf(pid, patcher.unpatched) == test::PageState::InMemory;
        };
        for (const char* keys : {"ctrl+alt+s", "ctrl+alt+p", "ctrl+alt+s", "ctrl+alt+p"}) {
            SCOPED_TRACE(keys);
            before();
            // Read back from the file, the page waits on this processor's list of new pages until
            // that is emptied, and no release takes it before; the advice that it is cold (it
            // stays in memory) empties the list.
            ASSERT_TRUE(test::WaitFor(
                [&] {
                    const bool read = !PeerBytes(pid, patcher.unpatched, 16).empty();
                    Advise(pid, patcher.unpatched, MADV_COLD);
                    return read && inMemory();
                },
                10000));
            ASSERT_TRUE(PressKeys(keys));
            EXPECT_TRUE(test::WaitFor([&] { return !inMemory(); }, 20000)) << "no trim";
            after();
            if (HasFailure()) return;
        }
    }

    // Ends it as the end of a session does: it closes down cleanly.
    static void EndCleanly(QProcess& p)
    {
        const std::string terminal = LaidOutProgram::End(p);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << terminal;
        EXPECT_EQ(p.exitCode(), 0) << terminal;
    }

    LaidOutProgram program;
    test::LoopbackHttpServer server;
};

TEST_F(PlayingWorkingSet, ThePlayingProgramLetsGoOfWhatItsStartNeeded)
{
    auto p = program.Start();
    ASSERT_GE(LaidOutProgram::FirstSound(*p, 30000), 0) << "the station never sounded";
    const std::string smaps = "/proc/" + std::to_string(p->processId()) + "/smaps";
    // The program's code made and drew the windows at the start; while the station plays, little
    // of it runs. Without the trim that follows the start of play, nearly all of it stays
    // resident. (Its executable is this folder's own: a library's pages that other processes
    // have in memory too, this test's among them, stay for them.)
    const std::string executable = program.Folder() + "Sorvel";
    double share = 1;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            share = test::ReadOnlyResidentShare(smaps, executable);
            return share >= 0 && share < 0.5;
        },
        10000))
        << "the program's code still " << static_cast<int>(share * 100) << "% resident";
    // The released pages come back as they are used: the program plays on, and its close-down,
    // which runs much of what was released, saves and ends cleanly.
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_GT(test::SinkInputsOf(p->processId()), 0);
    EndCleanly(*p);
}

TEST_F(PlayingWorkingSet, ACodePageALibraryPatchedKeepsItsBytesThroughTheTrims)
{
    const Patcher patcher = StartPatching();
    ASSERT_TRUE(patcher.p) << patcher.failure;
    const qint64 pid = patcher.p->processId();
    TrimAfterHotkeys(
        patcher, [] {}, [&] { ExpectPatched(patcher); });
    EXPECT_TRUE(test::WaitFor([&] { return test::SinkInputsOf(pid) > 0; }, 20000))
        << "it does not play again";
    EndCleanly(*patcher.p);
}

// Memory pressure writes a patched page out to swap; the trims must leave it there, not bring
// the file's bytes back in its place.
TEST_F(PlayingWorkingSet, APatchedCodePageOutInSwapKeepsItsBytesThroughTheTrims)
{
    SwapFile swap(program.Folder() + "swap");
    if (!swap.On()) GTEST_SKIP() << "no swap of the test's own: " << swap.Why();
    const Patcher patcher = StartPatching();
    ASSERT_TRUE(patcher.p) << patcher.failure;
    const qint64 pid = patcher.p->processId();
    const auto pushOut = [&] {
        // A page of the file in memory beside the patched one, which goes out to swap.
        EXPECT_TRUE(test::WaitFor(
            [&] {
                Advise(pid, patcher.patched, MADV_PAGEOUT);
                PeerBytes(pid, patcher.before, 16);
                return test::PageOf(pid, patcher.patched) == test::PageState::InSwap &&
                       test::PageOf(pid, patcher.before) == test::PageState::InMemory;
            },
            10000))
            << "the patched page did not go out to swap";
    };
    TrimAfterHotkeys(patcher, pushOut, [&] { ExpectPatched(patcher); });
    EndCleanly(*patcher.p);
}

// Code patched all the time, by 8 threads, each its own pages: none of the patches is undone by
// a trim, whether it comes before, during or after the trim's walk.
TEST_F(PlayingWorkingSet, CodeALibraryPatchesAllTheTimeKeepsEveryPatchThroughTheTrims)
{
    const Patcher patcher = StartPatching({{"SORVEL_PATCHING_THREADS", "8"}});
    ASSERT_TRUE(patcher.p) << patcher.failure;
    const qint64 pid = patcher.p->processId();
    uint64_t made = 0;
    TrimAfterHotkeys(
        patcher, [&] { made = PeerWord(pid, patcher.patches); },
        [&] {
            EXPECT_GT(PeerWord(pid, patcher.patches), made) << "the library stopped patching";
            EXPECT_EQ(PeerWord(pid, patcher.undone), 0u) << "patches undone";
        });
    ExpectPatched(patcher);
    EndCleanly(*patcher.p);
}

}  // namespace
