#pragma once
// The task editor: the timed tasks of a plan list in a list, and an editor to append, modify and
// delete them. Every change is saved to the list's file at once; the scheduler sees it on its
// next tick. Made on first use as the main window's child and kept.
#include <QDialog>
#include <functional>

#include "ui/schedule/TaskEditor.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvel {

class TfrmMain;

class TfrmTask : public QDialog {
    Q_OBJECT
public:
    // Fills a menu with the station tree; a station's action calls back with its id.
    using TStationMenuFiller = std::function<void(QMenu* menu, std::function<void(int)> onClick)>;

    TfrmTask(TPlanList& plans, TStationMenuFiller stationMenu, QWidget* parent = nullptr);

    void FillList();
    void btnAppendClick();
    void btnModifyClick();
    void btnDeleteClick();
    void cbbFrequencyChange();
    void btnSelectClick();
    // The station menu as it pops up (filled afresh from the tree).
    void pmMenuPopup();
    // A station chosen from the menu.
    void SetStation(int id, const QString& name);

    QTreeWidget* List() const { return lvPlan_; }
    // The editor's fields as the controls hold them, and shown in them.
    TTaskFields Fields() const;
    void ShowFields(const TTaskFields& fields);

private:
    void AddRow(TPlanItem& item);
    void FillRow(const TPlanItem& item, QTreeWidgetItem* row);
    bool CheckPlanOrSay(const TPlanItem& item, bool needStation);
    void SavePlans(const char* where);
    void lvPlanSelectItem();
    TPlanItem* PlanOf(QTreeWidgetItem* row) const;
    TTaskTexts Texts() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TPlanList& plans_;
    TStationMenuFiller stationMenu_;

    QTreeWidget* lvPlan_ = nullptr;
    QComboBox *cbbAction_ = nullptr, *cbbFrequency_ = nullptr, *cbbStartWeek_ = nullptr,
              *cbbEndWeek_ = nullptr;
    QSpinBox* seVolume_ = nullptr;
    QLineEdit *edtName_ = nullptr, *edtID_ = nullptr;
    QPushButton *btnSelect_ = nullptr, *btnAppend_ = nullptr, *btnModify_ = nullptr,
                *btnDelete_ = nullptr;
    QDateEdit *dtpStartDate_ = nullptr, *dtpEndDate_ = nullptr;
    QTimeEdit *dtpStartTime_ = nullptr, *dtpEndTime_ = nullptr;
    QMenu* pmMenu_ = nullptr;
};

// The main window's entry (the Tasks command): the editor over PlanList(), stations from the
// playlist window's tree.
void ShowTaskEditor(TfrmMain& main);

}  // namespace sorvel
