// Times the station tree on a large data folder made here: 200 user groups holding 50,000
// stations, one group of 10,000 and the rest spread evenly, each group with sub-groups of 50.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "stationdb/TreeFiles.h"
#include "ui/playlist/PlayListTree.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

constexpr int Groups = 200;
constexpr int Stations = 50000;
constexpr int Largest = 10000;

// Writes one file per group and then the root list that names them. Station ids run on from group
// to group, so they are unique across the whole tree.
void WriteData(const fs::path& dir)
{
    std::vector<std::string> roots;
    int id = 1;
    for (int g = 0; g < Groups; ++g) {
        std::string file = "g";
        file += std::to_string(g);
        file += ".dat";
        std::string head = "2/-1/-101/Group ";
        head += std::to_string(g);
        roots.push_back(head + "=" + file);
        // The remainder of the division goes to the first groups after group 0. Here 40000 / 199
        // is 201 with 1 left over, so group 1 gets 202 stations and groups 2 to 199 get 201, which
        // makes 50000 with the largest.
        const int count = g == 0 ? Largest
                                 : (Stations - Largest) / (Groups - 1) +
                                       (g <= (Stations - Largest) % (Groups - 1) ? 1 : 0);
        std::vector<std::string> lines{head};
        for (int s = 0; s < count; ++s, ++id) {
            // A sub-group line precedes each run of 50. Group 0 gets 200 of them; a group of 201
            // gets five, the last holding one station.
            if (s % 50 == 0) lines.push_back("\t1/-1/-1/Sub " + std::to_string(s / 50));
            lines.push_back("\t\t0/-1/" + std::to_string(id) + "/Station " + std::to_string(id));
        }
        WriteTreeLines((dir / file).string(), lines);
    }
    WriteTreeLines((dir / "treeuser.dat").string(), roots);
}

template <typename F>
double Millis(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / "sorvel-bench-tree";
    // The folder name is fixed, so leftovers of an interrupted run are cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteData(dir);

    const std::string path = dir.string() + "/";
    TPlayListTree tree({[path] { return path; }, [] { return std::string("eng"); }, 12});
    int nodes = 0;
    const double start = Millis([&] { nodes = tree.ReloadTree(-1, -1); });
    // Group 0 is written first in the root list, so the first node is the largest group.
    const NodeHandle largest = tree.Items().First();
    const double expand = Millis([&] { tree.SetExpanded(largest, true); });
    // The growth since the roots were loaded is what expanding added.
    const int largestNodes = tree.Items().Count() - nodes;
    tree.LoadAllGroups();
    const int all = tree.Items().Count();
    // Flags the tree as changed before the save is timed.
    tree.MarkTreeChanged();
    const double save = Millis([&] { tree.SaveTree(); });
    // With 1000 calls, the total in milliseconds also reads as microseconds per call.
    const double next = Millis([&] {
        for (int i = 0; i < 1000; ++i) tree.SelectStation(1);
    });

    std::printf("start (roots only, %d roots)          %8.1f ms\n", nodes, start);
    std::printf("expand the largest group (%d nodes) %8.1f ms\n", largestNodes, expand);
    std::printf("save all groups (%d nodes)          %8.1f ms\n", all, save);
    std::printf("1000 x next station                     %8.1f ms\n", next);
    fs::remove_all(dir);
    return 0;
}
