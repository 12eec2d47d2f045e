#pragma once
// Exchange files of user stations: a branch of the tree (or every user station of the tree)
// written as text, one station line or group caption per line, indented by TABs to its depth,
// and such a file read back under a node, adding or replacing user station records (always with
// ids of their own) and rebuilding the groups.
#include <string>

#include "tools/ToolProgress.h"
#include "ui/playlist/PlayListTree.h"

namespace sorvel {

// The id of the first user station named name (case-insensitively), or whose addresses share a
// whole "||" entry with url (case-insensitively); 0 when none. Empty names and addresses never
// match.
int FindUserDuplicate(const std::string& tableFile, const std::string& name,
                      const std::string& url);

class TDataExchange {
public:
    // userTable: the plain user station table (datauser.dat).
    TDataExchange(TPlayListTree& tree, std::string userTable, TToolProgress& progress);

    bool ExportGroup(const std::string& fileName, NodeHandle node);
    bool ExportAllData(const std::string& fileName, NodeHandle node);
    bool ImportData(const std::string& fileName, NodeHandle targetNode);
    bool CanDeleteNode(NodeHandle node) const;

    // Lines of the last import whose field count fits no station line.
    int SkippedLines() const { return skipped_; }

private:
    struct TLine {
        bool Station = false;
        int Id = 0;
        std::string Caption;
    };
    bool ImportLine(const std::string& line, TLine& out);
    void SaveImport();
    NodeHandle AddNode(NodeHandle parent, int position, const TLine& line);

    TPlayListTree& tree_;
    std::string userTable_;
    TToolProgress& progress_;
    NodeHandle working_ = NoNode;
    int skipped_ = 0;
};

}  // namespace sorvel
