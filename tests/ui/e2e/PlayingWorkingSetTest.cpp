// The program as laid out for the user, under X11, playing a loopback mount: once it plays, the
// code and constant data its start needed leave its resident memory, and it plays on and closes
// down cleanly. A code page that a library patched at run time keeps its bytes through the trims.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <cstdio>
#include <fstream>
#include <string>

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

// Kilobytes in memory of the mapping that holds address; -1 when none does.
long ResidentKB(const std::string& smaps, unsigned long address)
{
    for (const test::Mapping& m : test::ReadSmaps(smaps))
        if (address >= m.begin && address < m.end) return m.rssKB;
    return -1;
}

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
    // The widget library's code drew the windows at the start; while the station plays, little of
    // it runs. Without the trim that follows the start of play, most of it stays resident.
    double share = 1;
    EXPECT_TRUE(test::WaitFor(
        [&] {
            share = test::ReadOnlyResidentShare(smaps, "libQt6Widgets");
            return share >= 0 && share < 0.25;
        },
        10000))
        << "libQt6Widgets still " << static_cast<int>(share * 100) << "% resident";
    // The released pages come back as they are used: the program plays on, and its close-down,
    // which runs much of what was released, saves and ends cleanly.
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_GT(test::SinkInputsOf(p->processId()), 0);
    EndCleanly(*p);
}

TEST_F(PlayingWorkingSet, ACodePageALibraryPatchedKeepsItsBytesThroughTheTrims)
{
    const std::string note = program.Folder() + "patched.txt";
    QProcessEnvironment extra;
    extra.insert("LD_PRELOAD", QString::fromStdString(test::PreloadList(SORVEL_PATCHED_CODE_LIB)));
    extra.insert("SORVEL_PATCHED_CODE", QString::fromStdString(note));
    auto p = program.Start(extra);
    ASSERT_GE(LaidOutProgram::FirstSound(*p, 30000), 0) << "the station never sounded";
    unsigned long patched = 0, unpatched = 0;
    {
        std::ifstream in(note);
        ASSERT_TRUE(in >> std::hex >> patched >> unpatched) << "the library did not patch itself";
    }
    const qint64 pid = p->processId();
    const std::string smaps = "/proc/" + std::to_string(pid) + "/smaps";
    const std::string patch("patched at load", 16);
    ASSERT_EQ(PeerBytes(pid, patched, patch.size()), patch);

    // Stop and play again, twice, as the hotkeys do: each is followed by a trim, seen as the
    // library's code page that was brought back into memory leaving it again.
    for (const char* keys : {"ctrl+alt+s", "ctrl+alt+p", "ctrl+alt+s", "ctrl+alt+p"}) {
        SCOPED_TRACE(keys);
        ASSERT_FALSE(PeerBytes(pid, unpatched, 16).empty());
        ASSERT_GT(ResidentKB(smaps, unpatched), 0);
        ASSERT_TRUE(PressKeys(keys));
        EXPECT_TRUE(test::WaitFor([&] { return ResidentKB(smaps, unpatched) == 0; }, 20000))
            << "no trim";
        EXPECT_EQ(PeerBytes(pid, patched, patch.size()), patch) << "the patch was undone";
    }
    EXPECT_TRUE(test::WaitFor([&] { return test::SinkInputsOf(pid) > 0; }, 20000))
        << "it does not play again";
    EndCleanly(*p);
}

}  // namespace
