#pragma once
// The station data tools (station test, tree generator, data tool) that may be busy at close.
// Bound in src/app/PlayerWindows.cpp (BindServices).
namespace sorvel {

class IStationTools {
public:
    virtual ~IStationTools() = default;
    // Stops a station test, cancels the tree generator and the data tool when they run.
    virtual void StopTools() = 0;
};

class NullStationTools : public IStationTools {
public:
    void StopTools() override {}
};

// The tree's pop-up menu commands that open the station tools (the tools live above the tree,
// so the playlist window reaches them through this).
enum class TStationToolCommand {
    AddRadio,
    EditRadio,
    TestRadio,
    TreeGenerator,
    ImportData,
    ExportData,
    ExportAllData
};

class IStationToolMenu {
public:
    virtual ~IStationToolMenu() = default;
    virtual void RunToolCommand(TStationToolCommand command) = 0;
    // The tree's selection moved to a station: an open record editor follows it.
    virtual void StationSelected(int id) { (void)id; }
};

}  // namespace sorvel
