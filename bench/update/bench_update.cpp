// A station-data update on one archive, installed two ways into a program folder beside this
// program: unpacked straight into place (UnzipFile), and staged whole, checked and renamed into
// place (StageArchive, InstallStagedSet, synced journal). Prints the best of five rounds of each,
// with the staged install split into its unpacking and its renames.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "network/StagedInstall.h"
#include "zip/UnZipUnit.h"
#include "../BenchArchive.h"

namespace fs = std::filesystem;

namespace {

// A data folder the size of a large language's: a station table of random-looking lines, its
// index files and a tree.
void WriteDataFiles(const fs::path& folder)
{
    std::mt19937_64 rng(7);
    fs::create_directories(folder);
    std::string table, idp, idi;
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(idp, 0);
    for (uint32_t id = 1; table.size() < (12u << 20); ++id) {
        char hex[40];
        std::snprintf(hex, sizeof hex, "%016llx%08x", static_cast<unsigned long long>(rng()),
                      static_cast<unsigned>(rng()));
        table += std::to_string(id) + "\tStation " + hex + "\tPop\tLand\t\tCity\tEnglish\t2\t\t" +
                 std::to_string(rng() % 320) + "\t\t\thttp://home.example/\t\thttp://s" +
                 std::to_string(rng() % 100000) + ".example:8000/" + hex + "\r\n";
        put32(idp, static_cast<uint32_t>(table.size()));
        put32(idi, id);
        put32(idi, id);
    }
    std::ofstream(folder / "data.dat", std::ios::binary) << table;
    std::ofstream(folder / "data.idp", std::ios::binary) << idp;
    std::ofstream(folder / "data.idi", std::ios::binary) << idi;
    std::ofstream(folder / "treesys.dat", std::ios::binary) << std::string(2 << 20, 't');
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int, char** argv)
{
    const fs::path work = fs::absolute(fs::path(argv[0]).parent_path()) /
                          ("update-bench-" + std::to_string(::getpid()));
    WriteDataFiles(work / "src" / "Data" / "eng");
    const fs::path archive = work / "data_eng.zip";
    if (!sorvel::bench::ZipDataFolder(work / "src", archive)) return 1;

    const std::string app = (work / "app").string() + "/";
    const std::string stage = app + "temp/data_eng.stage/";
    const sorvel::TUnzipRoutines unzip = sorvel::DefaultUnzipRoutines();
    double direct = 1e9, staged = 1e9, stagePart = 1e9, installPart = 1e9;
    for (int round = 0; round < 5; ++round) {
        // Both ways replace an installed generation, as a real update does.
        auto start = std::chrono::steady_clock::now();
        if (!sorvel::UnzipFile(archive.string(), app)) {
            std::fprintf(stderr, "UnzipFile failed\n");
            return 1;
        }
        direct = std::min(direct, Seconds(start));

        start = std::chrono::steady_clock::now();
        if (!sorvel::StageArchive(unzip, archive.string(), stage)) {
            std::fprintf(stderr, "StageArchive failed\n");
            return 1;
        }
        const double unpacked = Seconds(start);
        const auto renames = std::chrono::steady_clock::now();
        if (!sorvel::InstallStagedSet(stage, app, sorvel::JournalOfStage(stage))) {
            std::fprintf(stderr, "InstallStagedSet failed\n");
            return 1;
        }
        const double renamed = Seconds(renames);
        staged = std::min(staged, unpacked + renamed);
        stagePart = std::min(stagePart, unpacked);
        installPart = std::min(installPart, renamed);
    }
    fs::remove_all(work);
    std::printf(
        "unpacked into place %.3f s; staged install %.3f s (unpack %.3f s, journal and "
        "renames %.3f s), ratio %.2fx\n",
        direct, staged, stagePart, installPart, staged / direct);
    return 0;
}
