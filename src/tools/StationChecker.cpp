/*
 * Plays the stations of a tree branch one after another and sorts copies of them into a group of
 * good and a group of bad ones. NextStation moves current_ forward and opens an address; the
 * verdict of try_ or the timer's timeout leads to StationGood or StationFailed, which log the
 * result, update user records, copy the node and call NextStation again. CopyNodeInto rebuilds the
 * group structure from the last source node and last copy of each side. These places are also
 * written to the ini file as caption paths, from which LoadProgress can resume.
 */
#include "tools/StationChecker.h"

#include <stdexcept>

#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"

namespace sorvel {

namespace {

constexpr const char* kSection = "frmTest";
// Indexes into UIStr. LoadProgress uses the same entries as caption suffixes, so the verdict in
// the output matches the name of the group.
constexpr int kVerdictGood = 87;
constexpr int kVerdictBad = 88;

// An empty path gives one empty part, which ResolveNodePath turns away as too short.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = path.find("->", from);
        parts.push_back(path.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 2;
    }
}

}  // namespace

// Starts with the anchor's own caption: "Rock->Live->Blues" for Blues two levels below Rock, and
// just "Rock" for the anchor itself. Empty when either node is gone or node lies outside the
// anchor's branch.
std::string NodePath(const TTreeCore& tree, NodeHandle anchor, NodeHandle node)
{
    if (!tree.Exists(anchor) || !tree.Exists(node) || !tree.InBranch(node, anchor)) return "";
    std::string path = tree.Caption(node);
    for (NodeHandle n = node; n != anchor;) {
        n = tree.Parent(n);
        path = tree.Caption(n) + "->" + path;
    }
    return path;
}

// Walks down from anchor by exact captions; the first part stands for the anchor and is not
// compared. A path of one part gives NoNode, so a saved place that is the anchor itself does not
// resolve. Among children of equal caption the first one is taken.
NodeHandle ResolveNodePath(const TTreeCore& tree, NodeHandle anchor, const std::string& path)
{
    const std::vector<std::string> parts = SplitPath(path);
    if (parts.size() < 2 || !tree.Exists(anchor)) return NoNode;
    NodeHandle n = anchor;
    for (size_t i = 1; i < parts.size(); ++i) {
        NodeHandle found = NoNode;
        for (int r = 0; r < tree.ChildCount(n) && found == NoNode; ++r)
            if (tree.Caption(tree.Child(n, r)) == parts[i]) found = tree.Child(n, r);
        if (found == NoNode) return NoNode;
        n = found;
    }
    return n;
}

// 9 seconds give "4", 10 give "3" and 30 give "2". The mark "1" is what WriteBadStats stores for a
// failed station.
std::string SpeedMark(int seconds)
{
    if (seconds < 10) return "4";
    if (seconds < 30) return "3";
    return "2";
}

TStationChecker::TStationChecker(TPlayListTree& tree, TTreeEditor& editor, IEngineFactory& engines,
                                 IDispatcher& dispatcher, const IMonotonicClock& clock,
                                 ICheckerView& view, std::string userIni)
    : tree_(tree),
      editor_(editor),
      view_(view),
      userIni_(std::move(userIni)),
      try_(engines, dispatcher, clock)
{
    // An error reported by the engine ends in the same StationFailed as a timeout noticed by
    // tmrCheckTimer.
    try_.OnVerdict = [this](bool playing) {
        if (playing)
            StationGood();
        else
            StationFailed();
    };
    try_.OnBusy = [this](bool on) { view_.SetBusyCursor(on); };
}

void TStationChecker::Show(NodeHandle startNode)
{
    dots_ = 0;
    urlIndex_ = 0;
    view_.SetButtons(true, false, false);
    changed_ = false;
    view_.SetInfo("");
    view_.SetDots(-1);
    view_.SetStationName("");
    start_ = startNode;
}

void TStationChecker::btnStartClick()
{
    if (!tree_.Items().Exists(start_)) return;
    view_.SetButtons(false, true, true);
    view_.SetPauseCaption(UIStr[16]);
    paused_ = false;
    running_ = true;
    LoadProgress();
    view_.SetInfo(UIStr[91]);
    view_.SetDots(0);
    try_.Restart();
    // After a Stop the run begins at the head of the group again, overwriting whatever places
    // LoadProgress restored. Saved places are taken up only when stopped_ is not set.
    if (stopped_) {
        stopped_ = false;
        current_ = preGood_ = preBad_ = start_;
        goodTarget_ = goodGroup_;
        badTarget_ = badGroup_;
    }
    view_.SetTimer(true);
    NextStation();
}

void TStationChecker::LoadProgress()
{
    // The result groups have to exist first, since two of the saved paths are resolved from them.
    goodGroup_ = EnsureTargetGroup(UIStr[87]);
    badGroup_ = EnsureTargetGroup(UIStr[88]);
    current_ = preGood_ = preBad_ = goodTarget_ = badTarget_ = NoNode;
    const TTreeCore& t = tree_.Items();
    bool resumed = false;
    if (t.ChildCount(goodGroup_) > 0 && t.ChildCount(badGroup_) > 0) {
        const IniFile ini(userIni_);
        const auto read = [&](const char* key, NodeHandle anchor, NodeHandle& into) {
            into = ResolveNodePath(t, anchor, ini.ReadString(kSection, key, ""));
            return into != NoNode;
        };
        // Reading ends at the first path that no longer resolves. Places already read by then do
        // no harm, as the block below resets all five; a run resumes completely or not at all.
        resumed = read("sCurNode", start_, current_) && read("sPreNodeGood", start_, preGood_) &&
                  read("sPreNodeBad", start_, preBad_) &&
                  read("dNodeGood", goodGroup_, goodTarget_) &&
                  read("dNodeBad", badGroup_, badTarget_);
    }
    if (!resumed) {
        current_ = preGood_ = preBad_ = start_;
        goodTarget_ = goodGroup_;
        badTarget_ = badGroup_;
        // Cleared only for a fresh run, so a resumed one keeps adding to the lines already shown.
        view_.ClearOutput();
    }
}

// Finds or creates a sibling of the tested group, named by its caption plus the suffix. Being
// beside start_ and not in it, the group is outside the walk of NextStation, and it has the same
// level as start_, on which CopyNodeInto relies.
NodeHandle TStationChecker::EnsureTargetGroup(const std::string& suffix)
{
    TTreeCore& t = tree_.Items();
    const bool top = t.IsRoot(start_);
    const std::string caption =
        top ? RootCaption(t.Caption(start_) + suffix) : t.Caption(start_) + suffix;
    const NodeHandle parent = t.Parent(start_);
    const NodeHandle found =
        editor_.FindStationNode(parent, top ? UserGroupId : SubGroupId, caption);
    if (found != NoNode) {
        // LoadProgress counts the children next, which for a top-level group needs its content
        // loaded.
        if (top) tree_.EnsureGroupLoaded(found);
        return found;
    }
    const TNodeFields& s = t.Fields(start_);
    TNodeFields f;
    f.Caption = caption;
    f.ImageIndex = f.SelectedIndex = s.ImageIndex;
    f.StateIndex = s.StateIndex;
    TTreeCore::Branch branch;
    branch.Add(-1, f, top ? UserGroupId : SubGroupId);
    if (top) branch.SetRootText(0, RootText(IntToStr(UserGroupId), tree_.NewUserGroupFileName()));
    const NodeHandle node = t.Attach(parent, t.Row(start_), std::move(branch));
    if (top) {
        // A group just created has no stored content to fetch, so it counts as loaded and without
        // children.
        t.SetLoaded(node, true);
        t.SetHasChildrenFlag(node, false);
    }
    tree_.MarkTreeChanged();
    return node;
}

void TStationChecker::NextStation()
{
    TTreeCore& t = tree_.Items();
    const int startLevel = t.Level(start_);
    // Stations without addresses are judged here in the loop, so a long run of them never
    // deepens the stack.
    for (;;) {
        // A current_ that was deleted meanwhile gives NoNode, which ends the run like the end of
        // the branch does.
        current_ = t.Exists(current_) ? tree_.NextLoading(current_) : NoNode;
        if (current_ == NoNode || t.Level(current_) <= startLevel) break;
        if (!tree_.IsStation(current_)) {
            // Groups go into both results, so that a station of either kind finds its parent
            // there. Both previous places move along, because the next level comparison starts
            // from this group.
            CopyNodeInto(true);
            CopyNodeInto(false);
            preGood_ = preBad_ = current_;
            continue;
        }
        std::string display = t.Caption(current_);
        for (NodeHandle n = t.Parent(current_); n != NoNode; n = t.Parent(n))
            display = t.Caption(n) + " -> " + display;
        view_.SetStationName(display);
        // Once an address is opened the loop is left; the verdict on it calls this method again
        // later.
        if (LoadStationUrls(GetNodeID(t, current_))) {
            PlayCurrentUrl();
            return;
        }
        // With no addresses the last column reads "1/0".
        AddOutputLine(kVerdictBad);
        WriteBadStats();
        CopyNodeInto(false);
        preBad_ = current_;
        urlIndex_ = 0;
    }
    // The walk left the tested group: the run is complete and starts afresh next time.
    btnStopClick();
    view_.SetInfo(UIStr[89]);
    SaveChanges();
    // Blanked after btnStopClick, which may just have saved the places; empty paths do not
    // resolve, so the next start is a fresh one.
    IniFile ini(userIni_);
    for (const char* key : {"sCurNode", "sPreNodeGood", "sPreNodeBad", "dNodeGood", "dNodeBad"})
        ini.WriteString(kSection, key, "");
    view_.Finished();
}

// Leaves the station's fields in table_ after closing it, for the Write methods to change and
// store. A read error is logged and then looks like a station without addresses, which NextStation
// counts as bad.
bool TStationChecker::LoadStationUrls(int id)
{
    table_.ClearFields();
    table_.SelectTableForId(id);
    try {
        table_.Open();
        table_.ReadStationByID(id);
    } catch (const std::exception& e) {
        LogE("TfrmTest.LoadStationUrls", e);
        table_.ClearFields();
    }
    table_.Close();
    urls_ = StringToList(table_.VStreamURL);
    urlIndex_ = 0;
    kind_ = table_.VFormat.empty() ? '0' : table_.VFormat[0];
    return !urls_.empty();
}

void TStationChecker::PlayCurrentUrl()
{
    const std::string address =
        urlIndex_ >= 0 && urlIndex_ < static_cast<int>(urls_.size()) ? urls_[urlIndex_] : "";
    if (address.empty()) return;
    // The timer rests while the address is opened, so that no tick can judge a try still being set
    // up.
    view_.SetTimer(false);
    try_.Play(address, kind_);
    view_.SetTimer(true);
}

void TStationChecker::tmrCheckTimer()
{
    dots_ = (dots_ + 1) % 7;
    view_.SetDots(dots_);
    if (try_.Seconds() >= kAttemptSeconds) StationFailed();
}

// The output line comes before WriteGoodStats, which moves the working address to the front and
// resets urlIndex_: the third of four has to show as "3/4". Both come before try_.Stop, as they
// use the time and bit rate of the running try.
void TStationChecker::StationGood()
{
    view_.SetTimer(false);
    if (stopped_ || paused_ || !running_) return;
    AddOutputLine(kVerdictGood);
    view_.SetBusyCursor(true);
    WriteGoodStats();
    try_.Stop();
    CopyNodeInto(true);
    // Set after the copy, because CopyNodeInto compares current_ with the previous node.
    preGood_ = current_;
    view_.SetBusyCursor(false);
    NextStation();
}

// Judges one address, not yet the station: with three addresses, failures at index 0 and 1 move on
// to the next, and only index 2 makes the station bad.
void TStationChecker::StationFailed()
{
    view_.SetTimer(false);
    if (stopped_ || paused_ || !running_) return;
    // A timed-out try may still have a report on its way, which would otherwise be taken as the
    // verdict on the next address.
    try_.Forget();
    if (urlIndex_ >= static_cast<int>(urls_.size()) - 1) {
        AddOutputLine(kVerdictBad);
        view_.SetBusyCursor(true);
        WriteBadStats();
        CopyNodeInto(false);
        preBad_ = current_;
        view_.SetBusyCursor(false);
        urlIndex_ = 0;
        NextStation();
        return;
    }
    ++urlIndex_;
    kind_ = table_.VFormat.empty() ? '0' : table_.VFormat[0];
    PlayCurrentUrl();
}

// Tab-separated: id, caption, verdict, seconds since the try was opened, and the address number
// counted from 1 out of the total.
void TStationChecker::AddOutputLine(int verdict)
{
    const TTreeCore& t = tree_.Items();
    view_.AddOutput(IntToStr(GetNodeID(t, current_)) + "\t" + t.Caption(current_) + "\t" +
                    UIStr[verdict] + "\t" + IntToStr(try_.Seconds()) + "\t" +
                    IntToStr(urlIndex_ + 1) + "/" + IntToStr(static_cast<int>(urls_.size())));
}

// Guards both Write methods: records with ids up to and including UserStationIdBase are never
// changed by a test.
bool TStationChecker::IsUserStation() const
{
    return StrToIntDef(table_.VID, 0) > UserStationIdBase;
}

void TStationChecker::WriteGoodStats()
{
    if (!IsUserStation()) return;
    bool store = false;
    const std::string mark = SpeedMark(try_.Seconds());
    if (mark != table_.VValidity) {
        table_.VValidity = mark;
        store = true;
    }
    if (try_.BitRate() > 0) {
        // Whole thousands, the rest cut off: 128000 becomes "128K".
        table_.VSpeed = IntToStr(try_.BitRate() / 1000) + "K";
        store = true;
    }
    // Moves the address that worked to the front and keeps the others in order, so A, B, C with C
    // working becomes C, A, B. The next test then tries C first.
    if (urls_.size() > 1 && urlIndex_ > 0) {
        const std::string worked = urls_[urlIndex_];
        urls_.erase(urls_.begin() + urlIndex_);
        urls_.insert(urls_.begin(), worked);
        urlIndex_ = 0;
        const std::string joined = ListToString(urls_);
        if (joined != table_.VStreamURL) {
            table_.VStreamURL = joined;
            store = true;
        }
    }
    if (!store) return;
    const int id = StrToIntDef(table_.VID, 0);
    table_.SelectTableForId(id);
    table_.Open();
    if (!table_.WriteStationByID(id))
        LogE("TfrmTest.WriteGoodStats", std::runtime_error("not written: " + table_.VID));
    table_.Close();
}

// Only the mark changes; the addresses and the last known speed stay as they were.
void TStationChecker::WriteBadStats()
{
    if (!IsUserStation()) return;
    table_.VValidity = "1";
    const int id = StrToIntDef(table_.VID, 0);
    table_.SelectTableForId(id);
    table_.Open();
    if (!table_.WriteStationByID(id))
        LogE("TfrmTest.WriteBadStats", std::runtime_error("not written: " + table_.VID));
    table_.Close();
}

// Places a copy by comparing the level of current_ with that of the source node copied before it
// on this side: equal means a sibling of the last copy, deeper a child of it, higher a climb. At
// the start the pair is start_ and the result group, so the first node goes directly into the
// group.
void TStationChecker::CopyNodeInto(bool good)
{
    TTreeCore& t = tree_.Items();
    NodeHandle& target = good ? goodTarget_ : badTarget_;
    const NodeHandle previous = good ? preGood_ : preBad_;
    const NodeHandle group = good ? goodGroup_ : badGroup_;
    if (!t.Exists(target)) target = group;
    if (!t.Exists(target) || !t.Exists(current_)) return;
    const int level = t.Level(current_);
    const int prevLevel = t.Exists(previous) ? t.Level(previous) : t.Level(start_);
    NodeHandle parent;
    if (level == prevLevel) {
        parent = t.Parent(target);
    } else if (level > prevLevel) {
        parent = target;
    } else {
        // Levels of copies and sources can be compared because the result group stands at the
        // level of start_. From a last copy at level 4 to a source at level 2, n climbs to level 2
        // and its parent takes the new copy.
        NodeHandle n = target;
        while (t.Level(n) > level && t.Parent(n) != NoNode) n = t.Parent(n);
        parent = t.Parent(n);
    }
    // A copy never lands outside its result group, whatever the saved places said.
    if (parent == NoNode || !t.InBranch(parent, group)) parent = group;
    const int id = GetNodeID(t, current_);
    const std::string& caption = t.Caption(current_);
    // A node copied by an earlier run is found and reused, so repeated tests add no duplicates.
    NodeHandle copy = editor_.FindStationNode(parent, id, caption);
    if (copy == NoNode) {
        const TNodeFields& c = t.Fields(current_);
        TNodeFields f;
        f.Caption = caption;
        f.ImageIndex = f.SelectedIndex = c.ImageIndex;
        f.StateIndex = c.StateIndex;
        TTreeCore::Branch branch;
        branch.Add(-1, f, id);
        copy = t.Attach(parent, -1, std::move(branch));
        t.SetHasChildrenFlag(parent, true);
    }
    target = copy;
    changed_ = true;
}

void TStationChecker::btnPauseClick()
{
    if (!running_) return;
    paused_ = !paused_;
    if (paused_) {
        view_.SetPauseCaption(UIStr[90]);
        view_.SetTimer(false);
        view_.SetDots(-1);
        view_.SetInfo(UIStr[35]);
        try_.Stop();
        SaveChanges();
        return;
    }
    view_.SetPauseCaption(UIStr[16]);
    view_.SetInfo(UIStr[91]);
    view_.SetDots(dots_);
    // The interrupted station is tested again.
    if (tree_.Items().Exists(current_) && current_ != start_)
        current_ = tree_.Items().Prev(current_);
    try_.Restart();
    view_.SetTimer(true);
    NextStation();
}

void TStationChecker::btnStopClick()
{
    view_.SetButtons(true, false, false);
    view_.SetTimer(false);
    // The flags change before try_.Stop, so a verdict arriving from then on is turned away by the
    // checks in StationGood and StationFailed.
    stopped_ = true;
    paused_ = false;
    running_ = false;
    view_.SetInfo(UIStr[34]);
    view_.SetDots(-1);
    try_.Stop();
    SaveChanges();
}

// A paused run still counts as running and asks too.
bool TStationChecker::FormCloseQuery()
{
    if (!running_) return true;
    if (!AskYesNo(UIStr[86])) return false;
    btnStopClick();
    return true;
}

// Refuses a node when one of the held nodes is that node or lies beneath it. Other nodes inside
// the tested group can be deleted during a run.
bool TStationChecker::CanDeleteNode(NodeHandle node) const
{
    const TTreeCore& t = tree_.Items();
    for (NodeHandle held :
         {start_, current_, preGood_, preBad_, goodGroup_, badGroup_, goodTarget_, badTarget_})
        if (held != NoNode && t.Exists(held) && t.Exists(node) && t.InBranch(held, node))
            return false;
    return true;
}

void TStationChecker::SaveChanges()
{
    if (!changed_) return;
    const TTreeCore& t = tree_.Items();
    if (t.Exists(goodGroup_)) tree_.SaveGroupOfNode(goodGroup_);
    // Below the top level, groups with a common parent are covered by the save above; the bad
    // group needs its own save when it is a root or hangs elsewhere.
    if (t.Exists(badGroup_) && (t.IsRoot(badGroup_) || t.Parent(badGroup_) != t.Parent(goodGroup_)))
        tree_.SaveGroupOfNode(badGroup_);
    if ((t.Exists(goodGroup_) && t.IsRoot(goodGroup_)) ||
        (t.Exists(badGroup_) && t.IsRoot(badGroup_)))
        tree_.SaveTreeRoots();
    SaveProgress();
    changed_ = false;
}

void TStationChecker::SaveProgress()
{
    const TTreeCore& t = tree_.Items();
    IniFile ini(userIni_);
    // The place saved is the node before current_, since a resumed run first steps forward:
    // stopped at the fifth node, it stores the fourth and tests the fifth again.
    const NodeHandle before = t.Exists(current_) ? t.Prev(current_) : NoNode;
    ini.WriteString(kSection, "sCurNode", NodePath(t, start_, before));
    ini.WriteString(kSection, "sPreNodeGood", NodePath(t, start_, preGood_));
    ini.WriteString(kSection, "sPreNodeBad", NodePath(t, start_, preBad_));
    ini.WriteString(kSection, "dNodeGood", NodePath(t, goodGroup_, goodTarget_));
    ini.WriteString(kSection, "dNodeBad", NodePath(t, badGroup_, badTarget_));
}

}  // namespace sorvel
