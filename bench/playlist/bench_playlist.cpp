// Times loading a saved local play list of 10,000 entries (the goal: under 100 ms).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/playlist/LocalPlayList.h"

using namespace sorvel;
namespace fs = std::filesystem;

// Writes a synthetic list to a scratch folder, has one TLocalPlayList load it five times, and
// exits with 0 only when the fastest load meets the goal and the final count matches, so a quick
// load that drops entries still fails.
int main()
{
    constexpr int Entries = 10000;
    const fs::path dir = fs::temp_directory_path() / "sorvel-bench-playlist";
    // The folder name is fixed, so leftovers of an interrupted run are cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "Sorvel.m3u").string();
    {
        // The enclosing block closes the stream, flushing the whole file before the first load.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < Entries; ++i) {
            // Entries 0, 10, 20 and so on are URLs: 1,000 streams among 9,000 file paths.
            if (i % 10 == 0)
                out << "http://stream" << i << ".example/live?sid=" << i << "\r\n";
            else
                out << "/home/user/Music/Artist " << i / 100 << "/Album " << i / 10 << "/Track "
                    << i << " - A Longer Title.mp3\r\n";
        }
    }
    TLocalPlayList list({[file] { return file; }, [] { return "CP1252"; }});
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        list.LoadMusicList(Entries - 1);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = std::min(best, ms);
    }
    std::printf("load %d entries: %.2f ms (best of 5, goal < 100 ms), %d loaded\n", Entries, best,
                list.Count());
    fs::remove_all(dir);
    return best < 100.0 && list.Count() == Entries ? 0 : 1;
}
