#pragma once
// The tree generator's window ("Tree Generator"): the new group's caption, five level boxes,
// the tables to read, Go and a progress bar.
#include <QWidget>

#include <array>

#include "tools/TreeGenerator.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sorvel {

class TfrmTreeGenerator : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTreeGenerator(TPlayListTree& tree, QWidget* owner = nullptr);

    void btnStartClick();
    bool CanDeleteNode(NodeHandle node) const { return logic_.CanDeleteNode(node); }
    // Stops a run at the next record (the program closes).
    void Cancel() { progress_.Cancel(); }
    bool Running() const { return running_; }

    QLineEdit* edtGroup() const { return edtGroup_; }
    QComboBox* cbbLevel(int i) const { return cbbLevel_[i]; }
    QComboBox* cbbTable() const { return cbbTable_; }
    QPushButton* btnStart() const { return btnStart_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetRunning(bool on);

    QLineEdit* edtGroup_;
    std::array<QComboBox*, 5> cbbLevel_{};
    QComboBox* cbbTable_;
    QPushButton* btnStart_;
    QProgressBar* pbProBar_;
    TToolProgress progress_;
    TTreeGenerator logic_;
    bool running_ = false;
    bool closeAfterRun_ = false;
};

}  // namespace sorvel
