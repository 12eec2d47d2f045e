/*
 * Writes tree list files into a temporary folder and gives a playlist tree the options to load
 * them from there. A test fills the folder first, builds the tree from Options, loads it, and then
 * compares captions or re-read files. The free functions only look at a loaded tree's nodes, while
 * the station store stands apart and answers from one preset record.
 */
#pragma once
// A data folder with root lists and group files written by the test.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "ui/playlist/PlayListTree.h"

namespace treetest {

namespace fs = std::filesystem;

class DataFolder {
public:
    DataFolder() = default;
    // base: where the folder is made (TempDir::MemoryBacked() where the disk is not the point).
    explicit DataFolder(const fs::path& base) : dir_(base) {}
    std::string Path() const { return dir_.Path(); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    bool Exists(const std::string& name) const { return fs::exists(File(name)); }

    // Opening truncates, so a second write under the same name replaces the file. Binary mode
    // keeps the CR LF exactly as given on every platform.
    void Write(const std::string& name, const std::vector<std::string>& lines) const
    {
        std::ofstream f(File(name), std::ios::binary);
        for (const auto& l : lines) f << l << "\r\n";
    }
    // Gives back what Write stored: getline takes the LF and the CR is dropped here. A missing
    // file reads as an empty list, just like an empty one.
    std::vector<std::string> Read(const std::string& name) const
    {
        std::ifstream f(File(name), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
        return lines;
    }

    // Three system roots (favourites, recent, a read-only group), one user root.
    void WriteStandardTree() const
    {
        // Each root line repeats the first line of the file it names: "5/-1/-20/Pop=pop.dat" goes
        // with "5/-1/-20/Pop". Inside a file, leading tabs give the depth, so "Rock 1" with two
        // tabs lies under "Rock".
        Write("treesys.dat", {"3/-1/-99/Favourites=fav.dat", "4/-1/-97/Recent=recent.dat",
                              "5/-1/-20/Pop=pop.dat", "6/-1/-21/Empty=empty.dat"});
        Write("treeuser.dat", {"7/-1/-101/Mine=tree_user1.dat"});
        Write("fav.dat", {"3/-1/-99/Favourites", "\t0/-1/10/Fav A"});
        Write("recent.dat", {"4/-1/-97/Recent", "\t0/-1/20/Old 1", "\t0/-1/21/Old 2"});
        Write("pop.dat", {"5/-1/-20/Pop", "\t1/-1/-1/Rock", "\t\t0/-1/1/Rock 1",
                          "\t\t0/-1/2/Rock 2", "\t0/-1/3/Pop 3"});
        Write("empty.dat", {"6/-1/-21/Empty"});
        Write("tree_user1.dat", {"7/-1/-101/Mine", "\t0/-1/100001/My 1", "\t0/-1/100002/My 2"});
    }

    sorvel::TPlayListTree::TOptions Options(std::string language = "eng") const
    {
        // Path and language are captured by value, so the callbacks stay valid after this call
        // returns.
        const std::string dir = Path();
        return {[dir] { return dir; }, [language] { return language; }, 12};
    }

private:
    sorvel::test::TempDir dir_;
};

// Every station reads as the same record.
class FakeStore : public sorvel::IStationStore {
public:
    sorvel::TStationRecord fields;
    // The station number is ignored and the read succeeds even if the test left fields at its
    // defaults.
    bool ReadStation(int, sorvel::TStationRecord& out, std::string* = nullptr) override
    {
        out = fields;
        return true;
    }
    bool WriteUserStation(const std::string&, int, const sorvel::TStationRecord&) override
    {
        return false;
    }
};

// Lists direct children only, in tree order; NoNode as parent gives the roots.
inline std::vector<std::string> Captions(const sorvel::TTreeCore& t, sorvel::NodeHandle parent)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.ChildCount(parent); ++i) out.push_back(t.Caption(t.Child(parent, i)));
    return out;
}

// Walks the tree in First/Next order, so of several nodes with one caption the earliest is
// returned. Callers get NoNode when there is no match.
inline sorvel::NodeHandle FindCaption(const sorvel::TTreeCore& t, const std::string& caption)
{
    for (sorvel::NodeHandle n = t.First(); n != sorvel::NoNode; n = t.Next(n))
        if (t.Caption(n) == caption) return n;
    return sorvel::NoNode;
}

}  // namespace treetest
