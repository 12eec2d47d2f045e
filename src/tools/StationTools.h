#pragma once
// The station tools as the playlist window and the main window reach them: the tree's menu
// commands open the tools (each window made on first use, owned by the playlist window), the
// tools' say on deleting nodes, stopping them at close, and the manual data update.
#include <QPointer>

#include <functional>
#include <string>

#include "engines/EngineFactory.h"
#include "stationdb/TreeCore.h"
#include "ui/seams/StationToolsSeam.h"
#include "ui/seams/UpdateSeam.h"

namespace sorvel {

class TfrmData;
class TfrmEditor;
class TfrmPlayList;
class TfrmTest;
class TfrmTreeGenerator;

class TStationToolsHost final : public IStationTools, public IStationToolMenu {
public:
    TStationToolsHost(TfrmPlayList& list, TEngineFactoryMaker engines, IDispatcher& dispatcher);
    ~TStationToolsHost() override;

    void StopTools() override;
    void RunToolCommand(TStationToolCommand command) override;
    void StationSelected(int id) override;
    // The editor for a new station beside the selected one, with a dropped link's title and
    // address filled in.
    void NewStationFromLink(const std::string& title, const std::string& url);
    // Every open and visible tool agrees to node going.
    bool CanDeleteNode(NodeHandle node) const;

    // Asks the user for a file to read (save false) or write; "" when cancelled.
    std::function<std::string(bool save, const std::string& title, const std::string& proposed)>
        AskFileName;

    TfrmTest* frmTest() const;
    TfrmTreeGenerator* frmTreeGenerator() const;
    TfrmEditor* frmEditor() const;

private:
    // True when the editor shows the station (or the new one).
    bool nAddRadioClick(bool edit);
    void nTestRadioClick();
    void nTreeGeneratorClick();
    void nImportDataClick();
    void nExportDataClick(bool all);

    QPointer<TfrmPlayList> list_;
    TEngineFactoryMaker engines_;
    IDispatcher& dispatcher_;
    QPointer<TfrmTest> frmTest_;
    QPointer<TfrmTreeGenerator> frmTreeGenerator_;
    QPointer<TfrmEditor> frmEditor_;
    QPointer<TfrmData> frmData_;
};

// The update jobs of the threads manager; the manual update asks through TfrmUpdateData.
class TUpdateService final : public IUpdateService {
public:
    explicit TUpdateService(QWidget* owner) : owner_(owner) {}
    void StartDataJob() override;
    std::optional<std::string> AskSource(const std::string& source) override;
    void StartJob(const std::string& source) override;

private:
    QPointer<QWidget> owner_;
};

}  // namespace sorvel
