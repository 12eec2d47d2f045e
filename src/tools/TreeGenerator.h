#pragma once
// Builds a new group of the station tree from the station tables: every station placed in up to
// five levels of sub-groups named after record fields, or directly in the new group when no
// level is chosen.
#include <array>
#include <string>

#include "tools/ToolProgress.h"
#include "ui/playlist/PlayListTree.h"

namespace sorvel {

class TRadioTable;

// The items of a level box, in order.
enum TTreeLevel {
    tlNone,
    tlGenre,
    tlLanguage,
    tlCountry,
    tlState,
    tlCity,
    tlFormat,
    tlSpeed,
    tlValidity
};
// The tables of the table box.
enum TTreeTables { ttAll, ttSystem, ttUser };

// The group caption a station gets on a level; "Unknown" for an empty value.
std::string LevelValue(const TRadioTable& record, int level);

class TTreeGenerator {
public:
    struct TRequest {
        std::string Caption;
        std::array<int, 5> Levels{};
        int Tables = ttSystem;
        std::string SystemTable;  // data.dat
        std::string UserTable;    // datauser.dat
    };

    TTreeGenerator(TPlayListTree& tree, TToolProgress& progress);

    // Inserts the new group before the selected node and fills it. False when cancelled; throws
    // when a record's id is not a number (what was added so far stays).
    bool Run(const TRequest& request);
    NodeHandle GroupNode() const { return group_; }
    bool CanDeleteNode(NodeHandle node) const;

private:
    NodeHandle MakeGroup(const std::string& caption);

    TPlayListTree& tree_;
    TToolProgress& progress_;
    NodeHandle group_ = NoNode;
};

}  // namespace sorvel
