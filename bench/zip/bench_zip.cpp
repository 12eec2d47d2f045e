// Extracting a deflated archive of about 50 MB of station data with UnzipFile against
// `unzip -o -q` on the same file and the same disk. The archive is made here (with zip) in a
// folder beside this program, and removed afterwards. Prints both times and their ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "zip/UnZipUnit.h"
#include "../BenchArchive.h"

namespace fs = std::filesystem;

namespace {

// Station table lines: ids, names, genres, places and stream addresses with random parts, so
// the text deflates about as poorly as real station data.
void WriteStationFiles(const fs::path& folder, int files, size_t bytesEach)
{
    const char* words[] = {"Radio",   "FM",  "Jazz", "Classic", "Rock",  "News",  "Talk",   "City",
                           "Country", "Pop", "Hits", "Lounge",  "Metro", "Coast", "Valley", "One"};
    const char* genres[] = {"Jazz", "Rock", "News", "Pop", "Classical", "Talk", "Dance", "Folk"};
    std::mt19937_64 rng(42);
    fs::create_directories(folder / "Data");
    for (int f = 0; f < files; ++f) {
        std::ofstream out(folder / "Data" / ("stations" + std::to_string(f) + ".dat"),
                          std::ios::binary);
        std::string buf;
        int id = f * 100000;
        while (buf.size() < bytesEach) {
            char hex[40];
            std::snprintf(hex, sizeof hex, "%016llx%08x", static_cast<unsigned long long>(rng()),
                          static_cast<unsigned>(rng()));
            buf += std::to_string(++id) + "|" + words[rng() % 16] + " " + words[rng() % 16] + "|" +
                   genres[rng() % 8] + "|" + std::to_string(rng() % 200) + "|http://s" +
                   std::to_string(rng() % 100000) + ".stream.example:8000/" + hex + ".mp3||" +
                   std::to_string(rng() % 320) + "k\n";
        }
        out << buf;
    }
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int, char** argv)
{
    const fs::path work =
        fs::absolute(fs::path(argv[0]).parent_path()) / ("zip-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "src");
    WriteStationFiles(work / "src", 50, 3 << 20);
    const fs::path archive = work / "stations.zip";
    if (!sorvel::bench::ZipDataFolder(work / "src", archive)) return 1;

    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(work / "a");
        fs::remove_all(work / "b");
        auto start = std::chrono::steady_clock::now();
        if (!sorvel::UnzipFile(archive.string(), (work / "a").string())) {
            std::fprintf(stderr, "UnzipFile failed\n");
            return 1;
        }
        ours = std::min(ours, Seconds(start));
        const std::string cmd =
            "unzip -o -q '" + archive.string() + "' -d '" + (work / "b").string() + "'";
        start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "unzip failed\n");
            return 1;
        }
        theirs = std::min(theirs, Seconds(start));
    }
    fs::remove_all(work);
    std::printf("UnzipFile %.3f s, unzip -o -q %.3f s, ratio %.2fx (goal <= 1.0x)\n", ours, theirs,
                ours / theirs);
    return 0;
}
