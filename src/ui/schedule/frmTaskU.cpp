/*
 * Edits the plan list in a non-modal dialog, with the rows above and one set of fields below.
 * Selecting a single row loads its plan into the fields; Append and Modify go the other way,
 * through Fields, ReadEditor and the plan check, then update the row and save the list. A row
 * holds a plain pointer to its plan in plans_, so a plan and its row have to be removed together.
 * ShowTaskEditor reuses one dialog per main window and has the play list fill its station menu.
 */
#include "ui/schedule/frmTaskU.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "platform/PascalStr.h"
#include "ui/controls/SectionTyping.h"
#include "ui/main/frmMainU.h"
#include "ui/playlist/frmPlayListU.h"

namespace sorvel {

namespace {

// The order must match the header labels, and the columns from colAction on must match the order
// of PlanRowTexts, because FillRow copies by position.
enum TPlanColumn { colOrder, colAction, colName, colTimeType, colStart, colEnd, colVolume };
constexpr int kPlanRole = Qt::UserRole;

// Order and volume sort as numbers.
class TPlanRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compared as text, 10 would come before 9 and a volume of 100 before 20. The other columns
    // keep the default comparison.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == colOrder || c == colVolume) return text(c).toInt() < other.text(c).toInt();
        return QTreeWidgetItem::operator<(other);
    }
};

// Returns the widget itself, so it can be named in the same expression that creates it.
template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

QDate ToQDate(TDateTime t)
{
    // The time of day is cut off first, leaving midnight of that day to decode.
    const DateTimeParts p = DecodeDateTime(std::floor(t));
    return QDate(p.year, p.month, p.day);
}

TDateTime FromQDate(const QDate& d)
{
    return EncodeDate(d.year(), d.month(), d.day());
}

QTime ToQTime(TDateTime t)
{
    // Only the fraction counts, so a weekly moment such as 2.75 gives 18:00 just as a once plan's
    // full date and time would.
    const DateTimeParts p = DecodeDateTime(t - std::floor(t));
    return QTime(p.hour, p.minute, p.second);
}

TDateTime FromQTime(const QTime& t)
{
    return EncodeTime(t.hour(), t.minute(), t.second());
}

std::string ComboTextAt(const QComboBox* c, int i)
{
    return c->itemText(i).toStdString();
}

}  // namespace

// The order of the steps matters: the widgets are built, then translated, and only then are texts
// read back from them. The end weekdays are copied from the translated start list, and the rows
// get their words from the combo boxes through Texts, so FillList comes last.
TfrmTask::TfrmTask(TPlanList& plans, TStationMenuFiller stationMenu, QWidget* parent)
    : QDialog(parent), plans_(plans), stationMenu_(std::move(stationMenu))
{
    setObjectName("frmTask");
    setWindowTitle("Play & Record Task Scheduler");
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    lvPlan_ = Named(new QTreeWidget, "lvPlan");
    lvPlan_->setHeaderLabels(
        {"Order", "Action", "Name", "Time Type", "Start Time", "End Time", "Volume"});
    lvPlan_->setRootIsDecorated(false);
    lvPlan_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPlan_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPlan_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPlan_->setSortingEnabled(true);
    lvPlan_->sortByColumn(colOrder, Qt::AscendingOrder);
    lvPlan_->setAlternatingRowColors(true);
    const int widths[] = {55, 55, 180, 75, 135, 135, 60};
    for (int c = 0; c < 7; ++c) lvPlan_->header()->resizeSection(c, widths[c]);
    lvPlan_->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    lvPlan_->header()->setStretchLastSection(false);
    // Lets eventFilter see the Delete key before the list does.
    lvPlan_->installEventFilter(this);
    lvPlan_->setMinimumSize(700, 220);
    layout->addWidget(lvPlan_, 1);

    auto* g = new QGridLayout;
    cbbAction_ = Named(new QComboBox, "cbbAction");
    cbbAction_->addItems({"Play", "Record"});
    cbbFrequency_ = Named(new QComboBox, "cbbFrequency");
    cbbFrequency_->addItems({"Once", "Daily", "Weekly"});
    seVolume_ = Named(new QSpinBox, "seVolume");
    seVolume_->setRange(0, 100);
    seVolume_->setValue(100);
    edtName_ = Named(new QLineEdit, "edtName");
    edtName_->setReadOnly(true);
    edtID_ = Named(new QLineEdit, "edtID");
    edtID_->setReadOnly(true);
    // Never shown, but it carries the station's ID between SetStation or ShowFields and the plan
    // that Fields is read into.
    edtID_->setVisible(false);
    btnSelect_ = Named(new QPushButton("..."), "btnSelect");
    btnSelect_->setFixedWidth(32);
    dtpStartDate_ = Named(new QDateEdit, "dtpStartDate");
    dtpEndDate_ = Named(new QDateEdit, "dtpEndDate");
    dtpStartTime_ = Named(new QTimeEdit, "dtpStartTime");
    dtpEndTime_ = Named(new QTimeEdit, "dtpEndTime");
    for (QDateEdit* d : {dtpStartDate_, dtpEndDate_}) d->setDisplayFormat("yyyy-MM-dd");
    for (QTimeEdit* t : {dtpStartTime_, dtpEndTime_}) t->setDisplayFormat("HH:mm:ss");
    for (QDateTimeEdit* e : std::initializer_list<QDateTimeEdit*>{dtpStartDate_, dtpEndDate_,
                                                                  dtpStartTime_, dtpEndTime_})
        InstallSectionTyping(*e);
    cbbStartWeek_ = Named(new QComboBox, "cbbStartWeek");
    cbbStartWeek_->addItems(
        {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
    cbbEndWeek_ = Named(new QComboBox, "cbbEndWeek");

    g->addWidget(Named(new QLabel("Action:"), "lblAction"), 0, 0);
    g->addWidget(cbbAction_, 0, 1);
    g->addWidget(Named(new QLabel("Frequency:"), "lblFrequency"), 0, 2);
    g->addWidget(cbbFrequency_, 0, 3);
    g->addWidget(Named(new QLabel("Volume:"), "lblVolume"), 0, 4);
    g->addWidget(seVolume_, 0, 5);
    g->addWidget(Named(new QLabel("Station:"), "lblName"), 1, 0);
    auto* station = new QHBoxLayout;
    station->addWidget(edtName_, 1);
    station->addWidget(edtID_);
    station->addWidget(btnSelect_);
    g->addLayout(station, 1, 1, 1, 5);
    // The weekday lists lie over the date pickers and show only for weekly plans.
    g->addWidget(Named(new QLabel("Start:"), "lblStart"), 2, 0);
    g->addWidget(dtpStartDate_, 2, 1);
    g->addWidget(cbbStartWeek_, 2, 1);
    g->addWidget(dtpStartTime_, 2, 3);
    g->addWidget(Named(new QLabel("End:"), "lblEnd"), 3, 0);
    g->addWidget(dtpEndDate_, 3, 1);
    g->addWidget(cbbEndWeek_, 3, 1);
    g->addWidget(dtpEndTime_, 3, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    layout->addLayout(g);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnAppend_ = Named(new QPushButton("&Append"), "btnAppend");
    btnModify_ = Named(new QPushButton("&Modify"), "btnModify");
    btnDelete_ = Named(new QPushButton("&Delete"), "btnDelete");
    for (QPushButton* b : {btnAppend_, btnModify_, btnDelete_}) buttons->addWidget(b);
    layout->addLayout(buttons);
    // The editor has no default action: Enter in a field commits that field, and no button (the
    // station menu's first of all) takes it.
    for (QPushButton* b : {btnSelect_, btnAppend_, btnModify_, btnDelete_})
        b->setAutoDefault(false);
    pmMenu_ = Named(new QMenu(this), "pmMenu");

    // FormCreate: translated, the end weekday list takes the start list's items, a new plan.
    ApplyLanguage(this);
    for (int i = 0; i < cbbStartWeek_->count(); ++i)
        cbbEndWeek_->addItem(cbbStartWeek_->itemText(i));
    // The end weekday list needs its items by now, since a new plan selects Friday there, index 4,
    // which an empty list could not hold.
    ShowFields(NewTaskFields(NowLocal()));

    connect(btnAppend_, &QPushButton::clicked, this, &TfrmTask::btnAppendClick);
    connect(btnModify_, &QPushButton::clicked, this, &TfrmTask::btnModifyClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmTask::btnDeleteClick);
    connect(btnSelect_, &QPushButton::clicked, this, &TfrmTask::btnSelectClick);
    connect(cbbFrequency_, &QComboBox::currentIndexChanged, this, &TfrmTask::cbbFrequencyChange);
    connect(lvPlan_, &QTreeWidget::itemSelectionChanged, this, &TfrmTask::lvPlanSelectItem);
    // Modify and Delete act on the selected rows: with none they have nothing to act on.
    connect(lvPlan_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const bool any = !lvPlan_->selectedItems().isEmpty();
        btnModify_->setEnabled(any);
        btnDelete_->setEnabled(any);
    });
    // Set by hand, because no selection signal has come yet and the list starts with nothing
    // selected.
    btnModify_->setEnabled(false);
    btnDelete_->setEnabled(false);
    connect(pmMenu_, &QMenu::aboutToShow, this, &TfrmTask::pmMenuPopup);
    FillList();
}

// Reads the words from the combo boxes, so the rows show the same translation as the fields. The
// loop bounds are the sizes of the arrays in TTaskTexts.
TTaskTexts TfrmTask::Texts() const
{
    TTaskTexts t;
    for (int i = 0; i < 2; ++i) t.Actions[i] = ComboTextAt(cbbAction_, i);
    for (int i = 0; i < 3; ++i) t.Frequencies[i] = ComboTextAt(cbbFrequency_, i);
    for (int i = 0; i < 7; ++i) t.Weekdays[i] = ComboTextAt(cbbStartWeek_, i);
    return t;
}

void TfrmTask::FillList()
{
    // Painting is held back until the rows are complete, which avoids a repaint for each one.
    lvPlan_->setUpdatesEnabled(false);
    lvPlan_->clear();
    for (int i = 0; i < plans_.Count(); ++i) AddRow(plans_.Items(i));
    lvPlan_->setUpdatesEnabled(true);
}

void TfrmTask::AddRow(TPlanItem& item)
{
    const bool sorting = lvPlan_->isSortingEnabled();
    // With sorting on, the tree could move the row as its texts are set. Switching it back on
    // sorts the finished row into place.
    lvPlan_->setSortingEnabled(false);
    auto* row = new TPlanRow(lvPlan_);
    // The row does not own the plan. The pointer holds only as long as the plan stays in plans_.
    row->setData(colOrder, kPlanRole, QVariant::fromValue(static_cast<void*>(&item)));
    // The new row is already in the tree and counts itself, so the first one gets number 1.
    row->setText(colOrder, QString::number(lvPlan_->topLevelItemCount()));
    FillRow(item, row);
    lvPlan_->setSortingEnabled(sorting);
}

void TfrmTask::FillRow(const TPlanItem& item, QTreeWidgetItem* row)
{
    const auto texts = PlanRowTexts(item, Texts());
    // Text 0 goes to colAction and text 5 to colVolume; the order number is left as it is.
    for (int c = 0; c < 6; ++c) row->setText(colAction + c, QString::fromStdString(texts[c]));
}

TPlanItem* TfrmTask::PlanOf(QTreeWidgetItem* row) const
{
    return row ? static_cast<TPlanItem*>(row->data(colOrder, kPlanRole).value<void*>()) : nullptr;
}

TTaskFields TfrmTask::Fields() const
{
    TTaskFields f;
    f.ID = edtID_->text().toStdString();
    f.Name = edtName_->text().toStdString();
    // A combo box without a selection reports -1, which ReadEditor would turn into 255 in its cast
    // to uint8_t. The limit makes it the first entry instead.
    f.Frequency = std::max(0, cbbFrequency_->currentIndex());
    f.Action = std::max(0, cbbAction_->currentIndex());
    f.Volume = seVolume_->value();
    f.StartDate = FromQDate(dtpStartDate_->date());
    f.EndDate = FromQDate(dtpEndDate_->date());
    f.StartTime = FromQTime(dtpStartTime_->time());
    f.EndTime = FromQTime(dtpEndTime_->time());
    f.StartWeek = std::max(0, cbbStartWeek_->currentIndex());
    f.EndWeek = std::max(0, cbbEndWeek_->currentIndex());
    return f;
}

void TfrmTask::ShowFields(const TTaskFields& f)
{
    edtID_->setText(QString::fromStdString(f.ID));
    edtName_->setText(QString::fromStdString(f.Name));
    cbbAction_->setCurrentIndex(f.Action);
    seVolume_->setValue(f.Volume);
    dtpStartDate_->setDate(ToQDate(f.StartDate));
    dtpEndDate_->setDate(ToQDate(f.EndDate));
    dtpStartTime_->setTime(ToQTime(f.StartTime));
    dtpEndTime_->setTime(ToQTime(f.EndTime));
    cbbStartWeek_->setCurrentIndex(f.StartWeek);
    cbbEndWeek_->setCurrentIndex(f.EndWeek);
    cbbFrequency_->setCurrentIndex(f.Frequency);
    // Called directly as well, because currentIndexChanged is not sent when the index stays the
    // same, and during construction it is not connected yet.
    cbbFrequencyChange();
}

void TfrmTask::cbbFrequencyChange()
{
    const int f = cbbFrequency_->currentIndex();
    // Once shows the date pickers enabled, daily shows them disabled, and weekly hides them and
    // shows the weekday lists in the same grid cells. The time fields apply to all three.
    for (QDateEdit* d : {dtpStartDate_, dtpEndDate_}) d->setEnabled(f == ttOnce);
    for (QComboBox* w : {cbbStartWeek_, cbbEndWeek_}) w->setVisible(f == ttWeekly);
    for (QDateEdit* d : {dtpStartDate_, dtpEndDate_}) d->setVisible(f != ttWeekly);
}

void TfrmTask::lvPlanSelectItem()
{
    const auto rows = lvPlan_->selectedItems();
    // With no row or several rows selected there is no single plan to show, so the fields keep
    // their contents.
    if (rows.size() != 1) return;
    if (const TPlanItem* item = PlanOf(rows.front())) {
        // Starts from what the fields hold now, because LoadEditor leaves those that the plan's
        // kind does not use untouched.
        TTaskFields f = Fields();
        LoadEditor(*item, f);
        ShowFields(f);
    }
}

// Returns true when the plan may be stored; otherwise the user has already been told why and the
// caller just stops.
bool TfrmTask::CheckPlanOrSay(const TPlanItem& item, bool needStation)
{
    switch (CheckPlan(item, needStation)) {
        case pcNoStation:
            ShowInfo(UIStr[113], this);
            return false;
        case pcEndNotAfterStart: {
            std::string text = TLanguageFile::Current().Value("frmTask", "msgEndBeforeStart");
            // Used when the current language file has no text for this message.
            if (text.empty()) text = "The end time must be later than the start time.";
            ShowInfo(text, this);
            return false;
        }
        default:
            return true;
    }
}

// Called after the list has changed. A failed save is reported under the name in where and does
// not undo the change.
void TfrmTask::SavePlans(const char* where)
{
    try {
        plans_.Save();
    } catch (const std::exception& e) {
        // The plans hold in the running program; the user learns they are not kept.
        ShowSaveFailure(where, e.what(), this);
    }
}

void TfrmTask::btnAppendClick()
{
    auto item = std::make_unique<TPlanItem>();
    ReadEditor(Fields(), *item);
    // Checked before the list takes the plan: a refused one is freed on return and leaves neither
    // a row nor a list entry.
    if (!CheckPlanOrSay(*item, true)) return;
    // The move leaves item empty, so the row has to be built from the reference that Add returns.
    TPlanItem& added = plans_.Add(std::move(item));
    AddRow(added);
    SavePlans("TfrmTask.btnAppendClick");
}

void TfrmTask::btnModifyClick()
{
    const auto rows = lvPlan_->selectedItems();
    if (rows.isEmpty()) return;
    // Only one plan is modified, even with several rows selected: the current row if it belongs to
    // the selection, otherwise the first selected one. The current row alone is not enough, since
    // it can be current without being selected.
    QTreeWidgetItem* row = lvPlan_->currentItem() && rows.contains(lvPlan_->currentItem())
                               ? lvPlan_->currentItem()
                               : rows.front();
    TPlanItem* item = PlanOf(row);
    if (!item) return;
    TPlanItem edited;
    ReadEditor(Fields(), edited);
    // Unchanged fields end here, with no check, no message and no save.
    if (edited.SameAs(*item)) return;
    // Unlike Append, this accepts a plan without a station name; the times must still be in order.
    if (!CheckPlanOrSay(edited, false)) return;
    // The existing plan is edited in place, so the pointer held by its row stays valid.
    item->Edit(edited);
    SavePlans("TfrmTask.btnModifyClick");
    FillRow(*item, row);
}

// A running plan is skipped and keeps its row, whether it is selected alone or among others.
void TfrmTask::btnDeleteClick()
{
    const auto selected = lvPlan_->selectedItems();
    if (selected.isEmpty()) return;
    lvPlan_->setUpdatesEnabled(false);
    if (selected.size() > 1) {
        // Runs from the bottom up, because deleting a row shifts the ones below it. Going down,
        // the row after each deleted one would be missed.
        for (int i = lvPlan_->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* row = lvPlan_->topLevelItem(i);
            TPlanItem* item = PlanOf(row);
            if (!row->isSelected() || !item || item->Running) continue;
            // The plan leaves the list together with its row, so no row is left pointing at a
            // removed plan. Deleting the item also takes it out of the tree.
            plans_.Remove(item);
            delete row;
        }
    } else {
        QTreeWidgetItem* row = selected.front();
        TPlanItem* item = PlanOf(row);
        if (item && !item->Running) {
            // Taken before the row goes, to select its successor afterwards. Deleting index 2 of
            // five rows selects the new index 2; deleting index 4 leaves four rows, and min(4, 3)
            // selects the last one.
            const int index = lvPlan_->indexOfTopLevelItem(row);
            plans_.Remove(item);
            delete row;
            const int count = lvPlan_->topLevelItemCount();
            if (count > 0) {
                QTreeWidgetItem* next = lvPlan_->topLevelItem(std::min(index, count - 1));
                lvPlan_->setCurrentItem(next);
                next->setSelected(true);
            }
        }
    }
    lvPlan_->setUpdatesEnabled(true);
    SavePlans("TfrmTask.btnDeleteClick");
}

void TfrmTask::btnSelectClick()
{
    // The menu is not filled here: popup makes it send aboutToShow, and pmMenuPopup fills it
    // before it appears.
    pmMenu_->popup(QCursor::pos());
}

void TfrmTask::pmMenuPopup()
{
    if (!stationMenu_) return;
    // The station's caption is its menu item's; the same station may sit in several groups.
    stationMenu_(pmMenu_, [this](int id) {
        // The callback brings only the ID, so the name is looked up among the menu's actions,
        // including those in submenus. Entries that open a submenu are passed over, and the first
        // match is enough.
        for (QAction* a : pmMenu_->findChildren<QAction*>())
            if (a->data().toInt() == id && !a->menu()) {
                SetStation(id, a->text());
                return;
            }
    });
}

// Name and ID are set together, because ReadEditor takes them from separate fields and a plan must
// not mix two stations.
void TfrmTask::SetStation(int id, const QString& name)
{
    edtName_->setText(name);
    edtID_->setText(QString::number(id));
}

bool TfrmTask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvPlan_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        btnDeleteClick();
        // Marks the key as handled, so the list does not act on it too.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowTaskEditor(TfrmMain& main)
{
    // Finds the editor by the object name its constructor sets, among direct children only. The
    // main window is the parent and owns it, so the editor is destroyed with it.
    auto* editor = main.findChild<TfrmTask*>("frmTask", Qt::FindDirectChildrenOnly);
    if (!editor) {
        editor = new TfrmTask(
            PlanList(),
            [&main](QMenu* menu, std::function<void(int)> onClick) {
                // The play list is asked for each time the menu opens, not once at creation;
                // without one, nothing is added to the menu.
                if (TfrmPlayList* list = main.PlayList())
                    list->GetRadioMenu(menu, std::move(onClick));
            },
            &main);
        editor->setWindowFlag(Qt::Dialog);
    }
    // An editor that is already open behind other windows is brought forward and given the focus.
    editor->show();
    editor->raise();
    editor->activateWindow();
}

}  // namespace sorvel
