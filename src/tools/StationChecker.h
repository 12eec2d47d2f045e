#pragma once
// The station checker: plays every station below a group of the tree, one after another, muted,
// with an engine of its own, and copies each into "<group>-Good" or "<group>-Bad" beside the
// group, mirroring the sub-groups. User stations get what was measured written back. The place
// reached is kept in User.ini so a later run resumes there. Driven by the engine's reports and a
// 300 ms tick; main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engines/EngineFactory.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "stationdb/RadioTextDB.h"
#include "tools/StationAttempt.h"
#include "ui/playlist/PlayListTree.h"
#include "ui/playlist/TreeEditor.h"

namespace sorvel {

class TPlayer;

// What the checker's window shows.
class ICheckerView {
public:
    virtual ~ICheckerView() = default;
    virtual void SetButtons(bool start, bool pause, bool stop) = 0;
    virtual void SetPauseCaption(const std::string& text) = 0;
    virtual void SetInfo(const std::string& text) = 0;
    // dots < 0 hides the dots.
    virtual void SetDots(int dots) = 0;
    virtual void SetStationName(const std::string& text) = 0;
    virtual void AddOutput(const std::string& line) = 0;
    virtual void ClearOutput() = 0;
    virtual void SetTimer(bool on) = 0;
    virtual void SetBusyCursor(bool on) = 0;
    // The walk left the group: "Done!" is reported and the window closes.
    virtual void Finished() = 0;
};

// The node path "anchor->child->...->node"; "" for no node or a node outside anchor's branch.
std::string NodePath(const TTreeCore& tree, NodeHandle anchor, NodeHandle node);
// The node a path names below anchor; NoNode when it has fewer than two parts or a part is missing.
NodeHandle ResolveNodePath(const TTreeCore& tree, NodeHandle anchor, const std::string& path);
// "4" under 10 s, "3" under 30 s, "2" otherwise.
std::string SpeedMark(int seconds);

class TStationChecker {
public:
    static constexpr int kAttemptSeconds = 121;

    TStationChecker(TPlayListTree& tree, TTreeEditor& editor, IEngineFactory& engines,
                    IDispatcher& dispatcher, const IMonotonicClock& clock, ICheckerView& view,
                    std::string userIni);

    // FormShow: the group to test.
    void Show(NodeHandle startNode);
    void btnStartClick();
    void btnPauseClick();
    void btnStopClick();
    void tmrCheckTimer();
    // False while the test runs and the user declines to abort it.
    bool FormCloseQuery();
    bool CanDeleteNode(NodeHandle node) const;

    bool Running() const { return running_; }
    bool Paused() const { return paused_; }
    NodeHandle StartNode() const { return start_; }
    NodeHandle GoodGroup() const { return goodGroup_; }
    NodeHandle BadGroup() const { return badGroup_; }
    TPlayer* Engine() const { return try_.Engine(); }

private:
    void LoadProgress();
    NodeHandle EnsureTargetGroup(const std::string& suffix);
    void NextStation();
    bool LoadStationUrls(int id);
    void PlayCurrentUrl();
    void StationGood();
    void StationFailed();
    void WriteGoodStats();
    void WriteBadStats();
    void CopyNodeInto(bool good);
    void SaveChanges();
    void SaveProgress();
    void AddOutputLine(int verdict);
    bool IsUserStation() const;

    TPlayListTree& tree_;
    TTreeEditor& editor_;
    ICheckerView& view_;
    std::string userIni_;

    NodeHandle start_ = NoNode, current_ = NoNode, preGood_ = NoNode, preBad_ = NoNode;
    NodeHandle goodGroup_ = NoNode, badGroup_ = NoNode, goodTarget_ = NoNode, badTarget_ = NoNode;
    TStationAttempt try_;
    TRadioTable table_;  // the current station's record
    std::vector<std::string> urls_;
    int urlIndex_ = 0;
    char kind_ = '0';
    int dots_ = 0;
    bool stopped_ = false, paused_ = false, changed_ = false, running_ = false;
};

}  // namespace sorvel
