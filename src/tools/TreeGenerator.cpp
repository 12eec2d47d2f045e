/*
 * Builds a station group in two steps: an empty group node goes into the tree first, then the
 * records of the chosen tables are read one by one into a detached branch that is hung under it at
 * the end. Run leads this, MakeGroup decides where the group lands, and LevelValue supplies the
 * captions of the sub-groups. The group's handle stays in group_ after the run, where
 * CanDeleteNode needs it. Progress and cancelling both go through the TToolProgress given to the
 * constructor.
 */
#include "tools/TreeGenerator.h"

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/LanguageU.h"
#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"
#include "ui/playlist/PlayListStationInfo.h"

namespace sorvel {

std::string LevelValue(const TRadioTable& r, int level)
{
    std::string v;
    switch (level) {
        case tlGenre:
            v = r.VGenre;
            break;
        case tlLanguage:
            v = r.VLanguage;
            break;
        case tlCountry:
            v = r.VCountry;
            break;
        case tlState:
            v = r.VState;
            break;
        case tlCity:
            v = r.VCity;
            break;
        case tlFormat:
            v = FormatText(r.VFormat);
            break;
        case tlSpeed:
            v = r.VSpeed;
            break;
        case tlValidity:
            v = ValidityText(r.VValidity);
            break;
        default:
            break;
    }
    // An empty field and a level outside the enum both end here, so stations lacking a value are
    // gathered under one named sub-group.
    return v.empty() ? UIStr[85] : v;
}

TTreeGenerator::TTreeGenerator(TPlayListTree& tree, TToolProgress& progress)
    : tree_(tree), progress_(progress)
{
}

bool TTreeGenerator::CanDeleteNode(NodeHandle node) const
{
    const TTreeCore& t = tree_.Items();
    // Once the group or the node itself is gone from the tree there is nothing to protect, so the
    // deletion is allowed.
    return !t.Exists(group_) || !t.Exists(node) || !t.InBranch(group_, node);
}

NodeHandle TTreeGenerator::MakeGroup(const std::string& caption)
{
    TTreeCore& t = tree_.Items();
    const NodeHandle selected = t.Selected();
    const bool exists = t.Exists(selected);
    const NodeHandle parent = exists ? t.Parent(selected) : NoNode;
    // The group takes the selected node's row under the same parent; with nothing selected it goes
    // to the root with position -1.
    const int position = exists ? t.Row(selected) : -1;
    const bool top = parent == NoNode;
    TNodeFields f;
    f.Caption = top ? RootCaption(caption) : caption;
    f.ImageIndex = f.SelectedIndex = top ? tree_.NextRootImageIndex() : 1;
    f.StateIndex = -1;
    TTreeCore::Branch branch;
    branch.Add(-1, f, top ? UserGroupId : SubGroupId);
    // Only a group at the root gets a root text, with the group id and a new file name in it, and
    // the loaded mark below.
    if (top) branch.SetRootText(0, RootText(IntToStr(UserGroupId), tree_.NewUserGroupFileName()));
    const NodeHandle node = t.Attach(parent, position, std::move(branch));
    if (top) t.SetLoaded(node, true);
    t.SetSelected(node);
    tree_.MarkTreeChanged();
    return node;
}

bool TTreeGenerator::Run(const TRequest& request)
{
    group_ = MakeGroup(request.Caption);
    // tlNone is 0 and the other levels count up from it, so one set level makes the sum positive:
    // {0, 2, 0, 0, 1} gives 3 and sub-groups are built.
    int levelSum = 0;
    for (int l : request.Levels) levelSum += l;
    const bool noLevels = levelSum <= 0;

    std::vector<std::string> tables;
    if (request.Tables == ttAll || request.Tables == ttSystem)
        tables.push_back(request.SystemTable);
    if (request.Tables == ttAll || request.Tables == ttUser) tables.push_back(request.UserTable);

    // The nodes are gathered away from the tree and attached in one step, so a large tree does
    // not announce each of its nodes; what was gathered is attached even when the run stops.
    TTreeCore::Branch branch;
    std::map<std::pair<int, std::string>, int> groups;  // (parent index, caption) -> index
    const auto attach = [&] {
        TTreeCore& t = tree_.Items();
        // The group is looked up again because the Step callback may have let other code change
        // the tree during the run.
        if (branch.Size() > 0 && t.Exists(group_)) {
            t.Attach(group_, -1, std::move(branch));
            t.SetHasChildrenFlag(group_, true);
            tree_.MarkTreeChanged();
        }
    };
    try {
        for (const std::string& name : tables) {
            TRadioTable table;
            table.SetTableName(name);
            table.SetEncry(name == request.SystemTable);
            table.Open();
            const int count = table.RecordCount();
            progress_.Report(0, count);
            for (int rec = 1; rec <= count && !progress_.Cancelled(); ++rec) {
                progress_.Report(rec, count);
                table.ReadStation(rec);
                // A text that is no number becomes -1 and is refused below with the negative ids;
                // the Trim comparison also refuses a number with blanks around it, such as " 12".
                const int id = StrToIntDef(table.VID, -1);
                if (id < 0 || Trim(table.VID) != table.VID)
                    throw std::runtime_error("'" + table.VID + "' is not a valid integer value");
                TNodeFields station;
                station.Caption = table.VRadioName;
                station.ImageIndex = station.SelectedIndex = 0;
                station.StateIndex = -1;
                if (noLevels) {
                    branch.Add(-1, station, id);
                    continue;
                }
                // A station without a name is left out only when levels are used; without levels
                // it was added above.
                if (table.VRadioName.empty()) continue;
                int parent = -1;
                for (int level : request.Levels) {
                    if (level == tlNone) continue;
                    const std::string caption = CleanCaption(LevelValue(table, level));
                    // The parent index is part of the key, so equal captions under different
                    // parents stay apart: Jazz, then France looks up {-1, "Jazz"}, then {index of
                    // Jazz, "France"}. The 0 is a placeholder, replaced by the index from Add when
                    // the key is new.
                    auto [it, added] = groups.try_emplace({parent, caption}, 0);
                    if (added) {
                        TNodeFields g;
                        g.Caption = caption;
                        g.ImageIndex = g.SelectedIndex = 1;
                        g.StateIndex = -1;
                        it->second = branch.Add(parent, g, SubGroupId);
                    }
                    parent = it->second;
                }
                branch.Add(parent, station, id);
            }
            table.Close();
            if (progress_.Cancelled()) break;
        }
    } catch (...) {
        attach();
        throw;
    }
    attach();
    return !progress_.Cancelled();
}

}  // namespace sorvel
