// A process killed while it writes a settings file key by key leaves the file whole, as it was
// before or after the key in progress, and the next write removes the temp file it left.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "support/KillChild.h"
#include "support/TempDir.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

std::vector<std::string> TempFilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".User.ini.tmp", 0) == 0) names.push_back(name);
    }
    return names;
}

std::string Key(int64_t k)
{
    return "Key" + std::to_string(k);
}

std::string Value(int64_t k)
{
    return std::string(static_cast<size_t>(k % 50), 'v') + std::to_string(k);
}

TEST(IniFileCrash, KilledWriterLeavesWholeFileAndNoStrayTempFiles)
{
    TempDir dir;
    const std::string file = dir.File("User.ini");
    std::mt19937 moments(5);
    int64_t written = 0;  // keys Key1..Key<written> are in the file
    int leftovers = 0;
    // At least 50 kills, and more (up to 200) while too few have landed inside a write: on a
    // busy machine the child may spend most of its time outside one.
    for (int kill = 0; kill < 200 && (kill < 50 || leftovers <= 5); ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const int64_t first = written + 1;
        const KillResult r = RunAndKill(
            [&](ChildProgress& progress) {
                IniFile ini(file);
                for (int64_t k = first; k < first + 100000; ++k) {
                    progress.started = k;
                    ini.WriteString("Stations", Key(k), Value(k));
                    progress.done = k;
                }
            },
            std::chrono::microseconds(moments() % 20000));
        ASSERT_GE(r.started, first);
        ASSERT_TRUE(r.killed);

        IniFile ini(file);
        const auto keys = ini.ReadSectionValues("Stations");
        const int64_t inFile = static_cast<int64_t>(keys.size());
        // Before or after the key in progress, never a key lost or a file cut short.
        ASSERT_TRUE(inFile == r.started || inFile == r.started - 1) << inFile << " keys";
        ASSERT_GE(inFile, r.done);
        for (int64_t k = 1; k <= inFile; ++k)
            ASSERT_EQ(ini.ReadString("Stations", Key(k), ""), Value(k)) << k;
        written = inFile;

        leftovers += !TempFilesIn(dir.Path()).empty();
        ini.WriteString("Other", "Kills", std::to_string(kill + 1));
        EXPECT_EQ(TempFilesIn(dir.Path()), std::vector<std::string>());
    }
    // The kills must have left temp files often enough for their removal to be shown.
    EXPECT_GT(leftovers, 5);
}

}  // namespace
