/*
 * Lets a test drive the real TVideoController step by step in one thread. ControllerRig owns the
 * fakes and the controller: a call such as PlayStation makes the controller ask FakeEngineFactory
 * for an engine, and FakeEngine::Open takes the next outcome from the factory's script and reports
 * it as state changes. These wait in the ManualDispatcher until Run, and time passes only through
 * the fake clock and Tick. What the controller did is then read from public lists such as
 * `opened`, `writes` and `played`.
 */
#pragma once
// Fakes for driving the playback controller without engines, windows or station files. Engines
// answer every Open from a script (per address, a queue of outcomes whose last one repeats) and
// report through the same hand-run queue as the controller.
#include <QWidget>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/PlayerU.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "support/FakeClocks.h"
#include "ui/video/VideoController.h"

namespace sorvel::test {

// PlayThenFail: playing for an instant, then the error, as media with nothing to decode reports.
enum class Outcome { Play, Fail, Silent, PlayThenFail };

// Declared ahead because the engine keeps a reference to its factory. The two methods that use the
// factory's members are defined below it, where the class is complete.
class FakeEngineFactory;

// An engine without media: setters store their value for the test to read, and playing, pausing
// and stopping only report the new state. A test may also call ChangeState itself, to play the
// part of a stream that drops or stalls.
class FakeEngine final : public TPlayer {
public:
    FakeEngine(QWidget* host, IDispatcher& d, FakeEngineFactory& f, char kind, bool ready)
        : TPlayer(host, d), factory_(f), kind_(kind), ready_(ready)
    {
    }
    char Kind() const { return kind_; }
    // In bits per second; the controller stores this default as 128K.
    int BitRate = 128000;
    int Position = 0;
    int BufferingProgress = 0;

    void SetBalance(int v) override { Balance = v; }
    void SetVolume(int v) override { Volume = v; }
    void SetMute(bool v) override { Mute = v; }
    int GetPosition() override { return Position; }
    void SetPosition(int position) override { Position = position; }
    void Open(const std::string& url) override;
    int GetBitRate() override { return BitRate; }
    int GetBufferingProgress() override { return BufferingProgress; }
    int GetVideoHeight() override { return 0; }
    int GetVideoWidth() override { return 0; }
    bool GetFullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool IsPlaying() override { return State == psPlaying; }
    void Play() override { ChangeState(psPlaying); }
    void Pause() override { ChangeState(psPaused); }
    void Stop() override { ChangeState(psStopped); }
    void Next() override {}
    void Previous() override {}
    bool IsReady() override { return ready_; }
    bool HasVideo() override { return false; }
    void ClaimStart(TStartTicket ticket) override;

private:
    FakeEngineFactory& factory_;
    char kind_;
    bool ready_;
};

class FakeEngineFactory final : public IEngineFactory {
public:
    explicit FakeEngineFactory(IDispatcher& d) : dispatcher_(d) {}

    std::unique_ptr<TPlayer> CreateEngine(char kind) override
    {
        // Listed before readiness is decided, so engines that turn out unusable are counted in
        // `created` as well.
        created.push_back(kind);
        const bool ready = notReadyKinds.find(kind) == std::string::npos;
        return std::make_unique<FakeEngine>(&host_, dispatcher_, *this, kind, ready);
    }
    void SetPage(TPlayer&, const std::string& page, char) override { pages.push_back(page); }

    // Replaces the whole queue of the address, including outcomes not yet used.
    void Script(const std::string& url, std::deque<Outcome> outcomes)
    {
        script_[url] = std::move(outcomes);
    }
    // The last outcome is never removed. With {Play, Fail} the first opening plays and each later
    // one fails; an address without a script fails from the start.
    Outcome Next(const std::string& url)
    {
        auto it = script_.find(url);
        if (it == script_.end() || it->second.empty()) return Outcome::Fail;
        Outcome o = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        return o;
    }

    // One character per kind. A change affects only engines created afterwards, since an engine is
    // told its readiness when it is made.
    std::string notReadyKinds = "13456";  // engines that cannot make their control
    std::vector<char> created;
    std::vector<std::string> opened;
    std::vector<std::string> pages;
    std::vector<TStartTicket> claims;  // the tickets of the start's stream handed to engines

private:
    IDispatcher& dispatcher_;
    QWidget host_;
    std::map<std::string, std::deque<Outcome>> script_;
};

inline void FakeEngine::ClaimStart(TStartTicket ticket)
{
    factory_.claims.push_back(ticket);
}

inline void FakeEngine::Open(const std::string& url)
{
    URL = url;
    // Recorded before the outcome is known, so failed and silent openings are in the list too.
    factory_.opened.push_back(url);
    switch (factory_.Next(url)) {
        case Outcome::Play:
            // The reports of one opening are made back to back; the test sees their effect on the
            // controller after the next Run.
            ChangeState(psConnecting);
            ChangeState(psPlaying);
            break;
        case Outcome::Fail:
            ChangeState(psConnecting);
            ChangeState(psError);
            break;
        case Outcome::PlayThenFail:
            ChangeState(psConnecting);
            ChangeState(psPlaying);
            ChangeState(psError);
            break;
        // Nothing is reported, so the controller goes on waiting and the test decides when and how
        // the opening ends.
        case Outcome::Silent:
            break;
    }
}

class MemoryStationStore final : public IStationStore {
public:
    bool ReadStation(int id, TStationRecord& out, std::string* table = nullptr) override
    {
        // Cleared first, so an unknown id yields a blank record and an empty table name. The
        // result is true even then; the caller has to recognise a missing station by its blank
        // fields.
        out = {};
        if (table) table->clear();
        if (auto it = stations.find(id); it != stations.end()) {
            out = it->second;
            if (table) *table = "memory";
        }
        return true;
    }
    // Replaces the whole record and would also create an id that had been erased, so a test for
    // unwanted writes looks at `writes`.
    bool WriteUserStation(const std::string&, int id, const TStationRecord& fields) override
    {
        writes.push_back(id);
        stations[id] = fields;
        return true;
    }
    // Puts a station in place without listing it in `writes`. Several addresses are joined with
    // "||", in the order in which they are to be tried.
    void Add(int id, const std::string& kind, const std::string& urls)
    {
        TStationRecord f;
        f.VID = std::to_string(id);
        f.VRadioName = "Station " + f.VID;
        f.VFormat = kind;
        f.VStreamURL = urls;
        stations[id] = f;
    }

    std::map<int, TStationRecord> stations;
    std::vector<int> writes;
};

// Only a flag: it never fires by itself. ControllerRig::Tick reads it and calls the controller's
// handler in its place.
class FakeCheckTimer final : public ICheckTimer {
public:
    void SetEnabled(bool on) override { on_ = on; }
    bool Enabled() const override { return on_; }

private:
    bool on_ = false;
};

class RecordingSounds final : public IVideoSounds {
public:
    void SetSoundEnabled(bool) override {}
    void PlaySoundFile(const std::string& name, bool) override { played.push_back(name); }
    void StopSound() override {}
    bool Playing() const override { return false; }
    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count(played.begin(), played.end(), name));
    }
    std::vector<std::string> played;
};

// The local play list: entries stepped forward, wrapping. The tree answers treeStation for next
// and previous; 0 (no tree) sends next to the play list.
class FakePlayList final : public IPlayListServices, public ILocalPlayList {
public:
    // Three answers: a station id from the tree, 0 when there is nothing to play, or -1 after a
    // step in the list. With three entries and `current` at 2 the step gives (2 + 1) % 3, the
    // first entry again. A negative mode passes over the tree.
    int PlayNext(int mode) override
    {
        if (mode >= 0 && treeStation != 0) return treeStation;
        if (items.empty()) return 0;
        current = (current + 1) % static_cast<int>(items.size());
        return -1;
    }
    int PlayPrevious() override { return treeStation; }
    std::string StationInfoText(const TStationRecord& f) override { return f.VStreamURL; }
    std::string GetListItem() override
    {
        // An index outside the list gives an empty string, as happens after ClearList, which
        // leaves `current` alone.
        return current >= 0 && current < static_cast<int>(items.size()) ? items[current] : "";
    }
    int ListCount() override { return static_cast<int>(items.size()); }
    void SetTreeVisible(bool) override {}
    void ClearList() override { items.clear(); }
    int AddFiles(const std::vector<std::string>& files, int) override
    {
        items.insert(items.end(), files.begin(), files.end());
        return static_cast<int>(files.size());
    }
    int SelectListItem(int index) override { return current = index; }
    void LoadMusicList(int) override {}
    void SaveMusicList() override {}
    int GetCurrentListIndex() const override { return current; }

    std::vector<std::string> items;
    int current = 0;
    int treeStation = 0;
};

// One controller over fakes, with every collaborator reachable by the test.
struct ControllerRig {
    // Members are destroyed in reverse order, so the services declared here outlive `ctrl`, which
    // keeps using them. The dispatcher comes before the factory that is built on it.
    ManualDispatcher dispatcher;
    FakeEngineFactory engines{dispatcher};
    MemoryStationStore store;
    IStationStore* stations = &store;  // the store the controller uses (Make again after a change)
    FakeMonotonicClock clock;
    FakeCheckTimer timer;
    NullVideoDisplay nullDisplay;
    // A pointer, so a test can put its own display here and call Make again; the controller
    // already built keeps the old one.
    IVideoDisplay* display = &nullDisplay;
    RecordingSounds sounds;
    IVideoSounds* soundsIn = &sounds;
    FakePlayList playList;
    NullOpenUrlDialog openUrl;
    std::vector<std::string> pagesFetched;
    // No test reaches the network: a "cf=" page comes from here.
    UrlTextFetcher fetchPage = [this](const std::string& url) {
        pagesFetched.push_back(url);
        return std::string("<embed src=\"mms://m.example/live.asx\">");
    };
    std::unique_ptr<TVideoController> ctrl;

    ControllerRig() { Make(); }
    // Builds a fresh controller from the current pointers. Options and the chosen station of the
    // one before are lost, so a test calls this before it sets anything on the controller.
    void Make()
    {
        ctrl = std::make_unique<TVideoController>(
            TVideoController::Services{*stations, engines, dispatcher, clock, timer, *display,
                                       *soundsIn, playList, playList, openUrl, fetchPage});
    }
    void Run() { dispatcher.RunPending(); }
    // Null until the controller has made an engine. The cast is sound because the factory makes no
    // other type.
    FakeEngine* Engine() const { return static_cast<FakeEngine*>(ctrl->Engine()); }
    // Ticks the one-second timer while it runs, until an engine opens or n ticks were made;
    // returns the ticks made.
    int Tick(int n)
    {
        // Openings are noticed by the growth of this list. With a delay of 3 the third tick opens
        // the address, the loop ends and 3 is returned.
        const size_t before = engines.opened.size();
        int made = 0;
        while (made < n && timer.Enabled() && engines.opened.size() == before) {
            ctrl->tmrCheckTimer();
            // Run inside the loop, so the reports of a reopened address are handled before the
            // timer is looked at again.
            Run();
            ++made;
        }
        return made;
    }
};

}  // namespace sorvel::test
