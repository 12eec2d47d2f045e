// Times the station tools on data made here:
// - the tree generator over 100,000 records (a plain user table, then an enciphered system
//   table of the same size) by Genre then Country;
// - the station checker's own work per station (walk, record read, verdict, copies, statistics
//   written), with engines that answer at once: every station plays, then every station fails.
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engines/PlayerU.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "platform/QtDispatcher.h"
#include "support/stationdb/StationTableBuilder.h"
#include "tools/StationChecker.h"
#include "tools/TreeGenerator.h"
#include "ui/playlist/PlayListTree.h"
#include "ui/playlist/TreeEditor.h"

using namespace sorvel;
namespace fs = std::filesystem;

namespace {

// Both tables get this many rows, and the per-record figure printed later divides by it.
constexpr int Records = 100000;
constexpr int CheckedStations = 2000;

// Builds one tab-separated table row of 15 fields, with the address last and no line ending; rows
// bound for a text file get theirs from the caller. Genre and country repeat with periods 11 and
// 13, which share no factor, so 143 rows pass before a pair recurs. Row i = 23 gets Pop (23 % 11 =
// 1) and India (23 % 13 = 10). Each list holds one empty string, so rows lacking a genre (i = 10)
// or a country (i = 11) are grouped too.
std::string Line(int id, int i, const std::string& url)
{
    static const char* genres[] = {"Jazz",  "Pop",     "Rock", "News",  "Talk", "Classical",
                                   "Dance", "Country", "Folk", "Blues", ""};
    static const char* countries[] = {"France", "Italy",  "Spain", "China", "Japan",
                                      "Brazil", "Canada", "Kenya", "Peru",  "Norway",
                                      "India",  "",       "Chile"};
    return std::to_string(id) + "\tStation " + std::to_string(id) + "\t" + genres[i % 11] + "\t" +
           countries[i % 13] + "\t\t\t\t0\t0\t\t\t\t\t\t" + url;
}

// Elapsed wall time of one call, waits inside it included. The steady clock keeps a change of the
// system time out of the result.
template <typename F>
double Millis(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Answers every Open at once: playing, or failed.
class InstantPlayer final : public TPlayer {
public:
    InstantPlayer(QWidget* owner, IDispatcher& d, bool plays) : TPlayer(owner, d), plays_(plays) {}
    void SetBalance(int v) override { Balance = v; }
    void SetVolume(int v) override { Volume = v; }
    void SetMute(bool v) override { Mute = v; }
    int GetPosition() override { return 0; }
    void SetPosition(int) override {}
    void Open(const std::string& url) override
    {
        // The address is stored before the state changes, so whatever reacts to the change sees
        // the new one. The outcome is set inside this call, with no network or decoder involved,
        // which leaves the checker's own work as the cost.
        URL = url;
        ChangeState(plays_ ? psPlaying : psError);
    }
    int GetBitRate() override { return plays_ ? 128000 : 0; }
    int GetBufferingProgress() override { return 0; }
    int GetVideoHeight() override { return 0; }
    int GetVideoWidth() override { return 0; }
    bool GetFullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool IsPlaying() override { return plays_; }
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    void Next() override {}
    void Previous() override {}
    bool IsReady() override { return true; }
    bool HasVideo() override { return false; }

private:
    bool plays_;
};

// Each engine copies plays when it is made, so a later change affects new engines and not those
// already handed out. The host widget and dispatcher are held by reference and must outlive the
// factory.
class InstantEngines final : public IEngineFactory {
public:
    InstantEngines(QWidget& host, IDispatcher& d) : host_(host), d_(d) {}
    std::unique_ptr<TPlayer> CreateEngine(char) override
    {
        return std::make_unique<InstantPlayer>(&host_, d_, plays);
    }
    void SetPage(TPlayer&, const std::string&, char) override {}
    bool plays = true;

private:
    QWidget& host_;
    IDispatcher& d_;
};

// Drops what the checker would display, so that drawing does not enter the timing. Finished sets
// done, which ends the wait in main; nothing clears it, hence a new view for each pass.
class QuietView final : public ICheckerView {
public:
    void SetButtons(bool, bool, bool) override {}
    void SetPauseCaption(const std::string&) override {}
    void SetInfo(const std::string&) override {}
    void SetDots(int) override {}
    void SetStationName(const std::string&) override {}
    void AddOutput(const std::string&) override { ++lines; }
    void ClearOutput() override {}
    void SetTimer(bool) override {}
    void SetBusyCursor(bool) override {}
    void Finished() override { done = true; }
    int lines = 0;
    bool done = false;
};

// The two callbacks read the global path and language whenever they are called, so main sets both,
// and writes the data files, before it asks for a tree.
std::unique_ptr<TPlayListTree> MakeTree()
{
    auto tree = std::make_unique<TPlayListTree>(
        TPlayListTree::TOptions{[] { return GetDataPath(); }, [] { return CurrentLanguage; }, 12});
    tree->LoadTree();
    return tree;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The process id in the name keeps two runs at the same time out of each other's files.
    const fs::path dir =
        fs::temp_directory_path() / ("sorvel-bench-tools-" + std::to_string(getpid()));
    fs::create_directories(dir);
    SetAppPathForTesting(dir.string() + "/");
    CurrentLanguage = "eng";
    fs::create_directories(GetDataPath());

    // The tree generator.
    {
        std::vector<std::string> lines;
        std::string user;
        for (int i = 0; i < Records; ++i) {
            lines.push_back(Line(i + 1, i, "http://127.0.0.1/s"));
            // User ids start just above UserStationIdBase while the system rows count from 1, so
            // the two tables hold different id ranges.
            user += Line(UserStationIdBase + 1 + i, i, "http://127.0.0.1/u") + "\r\n";
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything reads it.
        std::ofstream(GetUserDataFileName(), std::ios::binary) << user;
        WriteStationTable(GetSysDataFileName(), lines, true);
        for (int tables : {ttUser, ttSystem}) {
            // A new tree for each table, so the second run does not start with the nodes generated
            // by the first.
            auto tree = MakeTree();
            TToolProgress progress;
            int steps = 0;
            progress.Step = [&](int, int) { ++steps; };
            TTreeGenerator gen(*tree, progress);
            // Two levels are used, and tlNone fills the rest of the five.
            TTreeGenerator::TRequest request{"Generated",
                                             {tlGenre, tlCountry, tlNone, tlNone, tlNone},
                                             tables,
                                             GetSysDataFileName(),
                                             GetUserDataFileName()};
            // Making and loading the tree stay outside the timer. A run of 250 ms would print as
            // 2.50 us a record (250 * 1000 / 100000).
            const double ms = Millis([&] { gen.Run(request); });
            std::printf(
                "tree generator, %s table, %d records by Genre then Country: %.0f ms "
                "(%.2f us a record), %d nodes\n",
                tables == ttUser ? "plain user" : "enciphered system", Records, ms,
                ms * 1000 / Records, tree->Items().Count());
        }
    }

    // The checker's own cost per station.
    {
        std::string user;
        std::string group = "2/-1/-101/Checked\r\n";
        for (int i = 0; i < CheckedStations; ++i) {
            const int id = UserStationIdBase + 1 + i;
            // Two addresses separated by a double bar, so a station that fails has a second one to
            // try before its verdict.
            user += Line(id, i, "http://127.0.0.1/a.mp3||http://127.0.0.1/b.mp3") + "\r\n";
            group += "\t0/-1/" + std::to_string(id) + "/Station " + std::to_string(id) + "\r\n";
        }
        QtDispatcher dispatcher;
        QWidget host;
        InstantEngines engines(host, dispatcher);
        // The tables, tree files and settings are put back for each pass, because a check writes
        // statistics and may leave settings behind. Both passes thus start from the same data.
        for (bool plays : {true, false}) {
            std::ofstream(GetUserDataFileName(), std::ios::binary) << user;
            // The root line names, after the equals sign, the file that holds the group's
            // stations.
            std::ofstream(GetDataPath() + "treeuser.dat", std::ios::binary)
                << "2/-1/-101/Checked=c.dat\r\n";
            std::ofstream(GetDataPath() + "c.dat", std::ios::binary) << group;
            fs::remove(GetUserIniFileName());
            auto tree = MakeTree();
            TTreeEditor editor(*tree);
            // The group's stations are read here, ahead of the timer, so the checker's figure
            // leaves out loading them.
            tree->EnsureGroupLoaded(tree->Items().Child(NoNode, 0));
            // Set before the checker exists, since engines take the value when they are created.
            engines.plays = plays;
            QuietView view;
            SteadyClock clock;
            // Declared after everything it is given, so it is destroyed before the view, clock and
            // editor.
            TStationChecker checker(*tree, editor, engines, dispatcher, clock, view,
                                    GetUserIniFileName());
            checker.Show(tree->Items().Child(NoNode, 0));
            // The click starts the check and the loop runs the event queue until the view reports
            // the end. The time therefore covers the dispatched steps as well as the click itself.
            const double ms = Millis([&] {
                checker.btnStartClick();
                while (!view.done) QApplication::processEvents(QEventLoop::AllEvents, 50);
            });
            std::printf("checker, %d stations that %s: %.0f ms (%.2f ms a station)\n",
                        CheckedStations, plays ? "play at once" : "fail both addresses at once", ms,
                        ms / CheckedStations);
        }
    }
    // Both blocks have closed by now, so the trees and checkers are gone before their folder is
    // removed.
    fs::remove_all(dir);
    return 0;
}
