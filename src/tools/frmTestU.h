#pragma once
// The station checker's window ("Test Radio"): a small window with the station being tested, the
// state, the buttons and the result lines; the engine's frame sits hidden in pnlStretch.
#include <QWidget>

#include <memory>

#include "tools/StationChecker.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTimer;

namespace sorvel {

class TScrollLabel;

class TfrmTest : public QWidget, private ICheckerView {
    Q_OBJECT
public:
    // engines: made on pnlStretch by the maker.
    TfrmTest(TPlayListTree& tree, TTreeEditor& editor, const TEngineFactoryMaker& engines,
             IDispatcher& dispatcher, std::string userIni, QWidget* owner = nullptr);
    ~TfrmTest() override;

    TStationChecker& Logic() { return *logic_; }
    // FormShow with the group to test, Go focused.
    void ShowFor(NodeHandle startNode);
    bool CanDeleteNode(NodeHandle node) const { return logic_->CanDeleteNode(node); }
    void btnStopClick() { logic_->btnStopClick(); }

    QPushButton* btnStart() const { return btnStart_; }
    QPushButton* btnPause() const { return btnPause_; }
    QPushButton* btnStop() const { return btnStop_; }
    // One row per judged station, a column per field of its result line.
    QTreeWidget* mmoOutput() const { return mmoOutput_; }
    QLabel* InfoLbl() const { return InfoLbl_; }
    // A result line, as the checker reports one.
    void AddOutput(const std::string& line) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ICheckerView& View() { return *this; }
    void SetButtons(bool start, bool pause, bool stop) override;
    void SetPauseCaption(const std::string& text) override;
    void SetInfo(const std::string& text) override;
    void SetDots(int dots) override;
    void SetStationName(const std::string& text) override;
    void ClearOutput() override;
    void SetTimer(bool on) override;
    void SetBusyCursor(bool on) override;
    void Finished() override;

    TScrollLabel* NameLbl_;
    QLabel* InfoLbl_;
    QLabel* GoLbl_;
    QPushButton* btnStart_;
    QPushButton* btnPause_;
    QPushButton* btnStop_;
    QTreeWidget* mmoOutput_;
    QWidget* pnlStretch_;
    QTimer* tmrCheck_;
    SteadyClock clock_;
    std::unique_ptr<IEngineFactory> engines_;
    std::unique_ptr<TStationChecker> logic_;
    bool busy_ = false;
};

}  // namespace sorvel
