/*
 * Turns branches of the station tree into indented text, and such text back into nodes and table
 * records. Export walks the nodes in order and copies each record found for a station id out of
 * the user table as raw text. Import runs the other way: ImportData reads the whole file first,
 * ImportLine turns a line into a stored record and an id, and AddNode hangs that id at the depth
 * the indent gives. Both directions set working_, which CanDeleteNode consults to keep the branch
 * in use from being deleted.
 */
#include "tools/DataExchange.h"

#include <fstream>
#include <set>
#include <stdexcept>
#include <vector>

#include "foundation/LogU.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"
#include "stationdb/RadioTextDB.h"

namespace sorvel {

namespace {

// Counts the leading id, so a station line stripped of its id has to hold 14 fields.
constexpr int kStationFields = 15;

// Keeps empty fields, so "a", two tabs and "b" give three. An empty line gives one empty field,
// which lets callers read element 0 without a check.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t at = line.find('\t', from);
        fields.push_back(
            line.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return fields;
        from = at + 1;
    }
}

// Lower case, trimming and the set make comparisons independent of case, blanks, order and
// repeats. An address of blanks only yields an empty set, which matches nothing.
std::set<std::string> UrlEntries(const std::string& urls)
{
    std::set<std::string> entries;
    for (const std::string& e : StringToList(LowerCase(urls))) {
        const std::string t = Trim(e);
        if (!t.empty()) entries.insert(t);
    }
    return entries;
}

// Reads a whole file by lines, whatever its line ends.
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines)
{
    return ReadTextLines(fileName, [&](const std::string& line) {
        lines.push_back(line);
        return true;
    });
}

}  // namespace

// Expects the id in the first field, the name in the second and the addresses in the last one.
// Addresses are split and compared only where the name did not already match.
int FindUserDuplicate(const std::string& tableFile, const std::string& name, const std::string& url)
{
    const std::string wantName = LowerCase(Trim(name));
    const std::set<std::string> wantUrls = UrlEntries(url);
    int found = 0;
    ReadTextLines(tableFile, [&](const std::string& line) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() < 2) return true;
        bool hit = !wantName.empty() && LowerCase(Trim(f[1])) == wantName;
        if (!hit && !wantUrls.empty())
            for (const std::string& e : UrlEntries(f.back()))
                if (wantUrls.count(e)) hit = true;
        if (!hit) return true;
        // A match without a positive id does not end the scan, as a later line may still supply a
        // usable one. Callers therefore test the result for being above 0.
        found = StrToIntDef(f[0], 0);
        return found <= 0;
    });
    return found;
}

TDataExchange::TDataExchange(TPlayListTree& tree, std::string userTable, TToolProgress& progress)
    : tree_(tree), userTable_(std::move(userTable)), progress_(progress)
{
}

// Refuses working_ itself, everything beneath it and everything above it. The handle is kept after
// an operation returns, so the answer still concerns the node used last.
bool TDataExchange::CanDeleteNode(NodeHandle node) const
{
    const TTreeCore& t = tree_.Items();
    if (!t.Exists(working_) || !t.Exists(node)) return true;
    return !t.InBranch(node, working_) && !t.InBranch(working_, node);
}

bool TDataExchange::ExportGroup(const std::string& fileName, NodeHandle node)
{
    working_ = node;
    // Binary mode keeps the "\r\n" written below from being translated again on Windows.
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out || !tree_.Items().Exists(node)) return false;
    tree_.EnsureGroupLoaded(node);
    TTextTable table;
    table.SetTableName(userTable_);
    table.Open();
    const TTreeCore& t = tree_.Items();
    int count = 0;
    t.VisitBranch(node, [&](NodeHandle, int) { ++count; });
    int position = 0;
    // The walk ends at the first node no deeper than the start. With base 1, levels 2 and 3 are
    // taken and the next node of level 1 stops it; the start itself passes only through the n ==
    // node test.
    const int base = t.Level(node);
    for (NodeHandle n = node; n != NoNode && (n == node || t.Level(n) > base);
         n = tree_.NextLoading(n)) {
        progress_.Report(++position, count);
        if (progress_.Cancelled()) break;
        const int depth = t.Level(n) - base;
        // The start and its direct children both stand at the margin; a node two levels down gets
        // one tab, three levels down two.
        const std::string tabs(depth > 0 ? depth - 1 : 0, '\t');
        // A root as start gets -1 and so writes no line of its own, neither a record nor its
        // caption.
        const int id = n == node && t.IsRoot(n) ? -1 : GetNodeID(t, n);
        if (id >= 1) {
            const std::string record = table.ReadRecordByID(id);
            if (!record.empty()) out << tabs << record << "\r\n";
        } else if (n != node) {
            out << tabs << Trim(t.Caption(n)) << "\r\n";
        }
    }
    table.Close();
    // A cancelled export returns false, yet the lines written so far stay in the file.
    return out.good() && !progress_.Cancelled();
}

// Writes a flat list without indents or group captions. The node does not limit what is exported;
// it only becomes working_.
bool TDataExchange::ExportAllData(const std::string& fileName, NodeHandle node)
{
    working_ = node;
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    TTextTable table;
    table.SetTableName(userTable_);
    table.Open();
    const TTreeCore& t = tree_.Items();
    std::set<int> written;
    const int count = t.Count();
    int position = 0;
    for (NodeHandle n = t.First(); n != NoNode; n = t.Next(n)) {
        progress_.Report(++position, count);
        if (progress_.Cancelled()) break;
        if (t.IsRoot(n)) continue;
        const int id = GetNodeID(t, n);
        // The same station can hang in several groups; its id enters the set after its first line,
        // so it is written once.
        if (id <= 0 || written.count(id)) continue;
        const std::string record = table.ReadRecordByID(id);
        if (record.empty()) continue;
        out << record << "\r\n";
        written.insert(id);
    }
    table.Close();
    return out.good() && !progress_.Cancelled();
}

// A line without tabs becomes a group; one with tabs is a station and is stored in the table at
// once, before any node exists for it. False means that the line yields no node.
bool TDataExchange::ImportLine(const std::string& line, TLine& out)
{
    std::vector<std::string> f = SplitTabs(line);
    if (f[0].empty() && (f.size() < 2 || f[1].empty())) return false;
    if (f.size() == 1) {
        out.Station = false;
        out.Id = SubGroupId;
        out.Caption = line;
        return true;
    }
    // An old id is never kept: the station gets one of this table.
    std::string record = line;
    const bool hasOldId = StrToIntDef(f[0], 0) >= 1;
    if (hasOldId) {
        // Drops the id together with its tab, so that record and f keep describing the same
        // fields: "12", tab, "Name" becomes "Name".
        record = line.substr(f[0].size() + 1);
        f.erase(f.begin());
    }
    // A line with another field count would put its values into the wrong fields.
    if (static_cast<int>(f.size()) != kStationFields - 1) {
        ++skipped_;
        return false;
    }
    out.Station = true;
    out.Caption = f[0];
    const std::string& address = f.back();
    TRadioTable table;
    table.SetTableName(userTable_);
    table.Open();
    const int found = FindUserDuplicate(userTable_, out.Caption, address);
    bool ok;
    if (found <= 0) {
        out.Id = table.NextFreeID(UserStationIdBase);
        // Noted before the append, so that no record reaches the table without its id being known
        // to the running import.
        tree_.NoteImportedRecord(out.Id, out.Caption);
        ok = table.AppendRecord(IntToStr(out.Id) + "\t" + record);
    } else {
        out.Id = found;
        // The record takes the line's values but keeps the id found, so nodes already pointing to
        // that id stay valid.
        ok = table.ModifyRecordByID(found, IntToStr(found) + "\t" + record);
    }
    table.Close();
    // Caught in ImportData, which stops at this line and still saves what earlier lines brought
    // in.
    if (!ok) throw std::runtime_error("the user station table was not written");
    return true;
}

NodeHandle TDataExchange::AddNode(NodeHandle parent, int position, const TLine& line)
{
    TTreeCore& t = tree_.Items();
    if (line.Station) {
        // A replaced record may carry a new name, so the nodes showing this id anywhere in the
        // tree are renamed with it.
        for (NodeHandle n = t.First(); n != NoNode; n = t.Next(n))
            if (!t.IsRoot(n) && GetNodeID(t, n) == line.Id && t.Caption(n) != line.Caption)
                t.SetCaption(n, line.Caption);
    }
    for (int i = 0; i < t.ChildCount(parent); ++i) {
        const NodeHandle c = t.Child(parent, i);
        // A station is recognised by its id alone. Groups share SubGroupId, so for them the
        // caption has to decide; a group imported twice under one parent is merged instead of
        // doubled.
        if (GetNodeID(t, c) == line.Id &&
            (line.Station || t.Caption(c) == CleanCaption(line.Caption)))
            return c;
    }
    TNodeFields f;
    f.Caption = line.Caption;
    f.ImageIndex = f.SelectedIndex = line.Station ? 0 : 1;
    f.StateIndex = -1;
    TTreeCore::Branch branch;
    branch.Add(-1, f, line.Id);
    const NodeHandle node = t.Attach(parent, position, std::move(branch));
    t.SetHasChildrenFlag(parent, true);
    return node;
}

void TDataExchange::SaveImport()
{
    // What was imported stays, an import cut short included; the records without a node wait in
    // the journal for the next start when the tree could not be saved.
    tree_.MarkTreeChanged();
    if (tree_.SaveTree()) tree_.EndImport();
}

bool TDataExchange::ImportData(const std::string& fileName, NodeHandle targetNode)
{
    working_ = targetNode;
    skipped_ = 0;
    TTreeCore& t = tree_.Items();
    if (!t.Exists(targetNode)) return false;
    try {
        // Everything is read before the tree is touched, so an unreadable file leaves no import
        // begun.
        std::vector<std::string> lines;
        if (!ReadLines(fileName, lines)) return false;
        // Records and tree files hold UTF-8 only: a line of another encoding is the language's.
        const std::string codePage = tree_.TreeCodePage();
        for (std::string& line : lines) line = DecodeText(line, codePage);
        // Without the children loaded, AddNode could not find existing nodes and would add them a
        // second time.
        tree_.EnsureGroupLoaded(targetNode);
        tree_.BeginImport(targetNode);
        const int targetLevel = t.Level(targetNode);
        const bool targetIsStation = tree_.IsStation(targetNode);
        NodeHandle current = NoNode;
        int offset = 0;
        const int count = static_cast<int>(lines.size());
        for (int i = 0; i < count; ++i) {
            progress_.Report(i, count - 1);
            if (progress_.Cancelled()) break;
            const std::string& raw = lines[i];
            if (Trim(raw).empty()) continue;
            size_t n = 0;
            while (n < raw.size() && (raw[n] == '\t' || raw[n] == ' ')) ++n;
            TLine line;
            if (!ImportLine(raw.substr(n), line)) continue;
            // Each leading tab or space counts as one level. With a target group at level 1, an
            // unindented "Jazz" has depth 1, goes in at level 2 and sets offset to 1; a station
            // with one tab then has depth 1 + 1 + 1 = 3 and lands inside Jazz.
            const int depth = targetLevel + static_cast<int>(n) + offset;
            if (!t.Exists(current)) current = NoNode;
            if (depth == targetLevel) {
                if (targetIsStation) {
                    // Row is asked again for each line, because nodes added beside the target can
                    // shift it.
                    current = AddNode(t.Parent(targetNode), t.Row(targetNode), line);
                } else {
                    if (!line.Station) offset = 1;
                    current = AddNode(targetNode, -1, line);
                }
                continue;
            }
            // Before anything was placed the target stands in for the node placed last.
            const NodeHandle last = current == NoNode ? targetNode : current;
            const int lastLevel = t.Level(last);
            if (lastLevel == depth) {
                current = AddNode(t.Parent(last), -1, line);
            } else if (lastLevel == depth - 1) {
                current = AddNode(last, -1, line);
            } else if (lastLevel > depth) {
                // Climbs from the last node to its ancestor at the wanted depth and adds a sibling
                // there: from level 5 to depth 3, the new node goes under the parent at level 2.
                NodeHandle a = last;
                while (t.Level(a) > depth) a = t.Parent(a);
                current = AddNode(t.Parent(a), -1, line);
            }
            // Deeper by more than one level: the record is in the table, without a node.
        }
    } catch (const std::exception& e) {
        LogE("TfrmData.ImportData", e);
        SaveImport();
        return false;
    }
    SaveImport();
    return !progress_.Cancelled();
}

}  // namespace sorvel
