#pragma once
// The data tool's progress window ("Data Tool"): made for one import or export, shows its bar,
// stops the run on Esc.
#include <QDialog>

#include <memory>

#include "tools/DataExchange.h"

class QProgressBar;

namespace sorvel {

class TfrmData : public QDialog {
    Q_OBJECT
public:
    TfrmData(TPlayListTree& tree, std::string userTable, QWidget* owner = nullptr);

    bool ExportGroup(const std::string& fileName, NodeHandle node);
    bool ExportAllData(const std::string& fileName, NodeHandle node);
    bool ImportData(const std::string& fileName, NodeHandle targetNode);
    bool CanDeleteNode(NodeHandle node) const { return logic_.CanDeleteNode(node); }
    void Cancel() { progress_.Cancel(); }
    TDataExchange& Logic() { return logic_; }

    // The filter of the open and save boxes: text files, then all files.
    static QString FileFilter();
    QProgressBar* ProgressBar() const { return ProgressBar_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool Run(const std::function<bool()>& operation);

    QProgressBar* ProgressBar_;
    TToolProgress progress_;
    TDataExchange logic_;
};

// Moves a progress bar and keeps the window's events flowing, at most every few milliseconds:
// a long run stays responsive without spending its time drawing.
void StepProgressBar(QProgressBar* bar, int position, int maximum);

}  // namespace sorvel
