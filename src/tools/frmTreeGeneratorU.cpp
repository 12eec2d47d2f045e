/*
 * Collects a group name, five grouping levels and a choice of tables, and runs a TTreeGenerator on
 * them inside the click handler. The run reports through progress_, which moves the bar and
 * carries a cancel request back. running_ locks the inputs and makes closeEvent ask before it
 * stops a run. A confirmed close is remembered in closeAfterRun_ and carried out by btnStartClick
 * once Run has returned.
 */
#include "tools/frmTreeGeneratorU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "tools/frmDataU.h"

namespace sorvel {

// logic_ is given progress_ by name here, which works because progress_ is declared, and so
// constructed, before it.
TfrmTreeGenerator::TfrmTreeGenerator(TPlayListTree& tree, QWidget* owner)
    : QWidget(owner, Qt::Window), logic_(tree, progress_)
{
    setObjectName("frmTreeGenerator");
    setWindowTitle("Tree Generator");
    edtGroup_ = new QLineEdit("New Group", this);
    edtGroup_->setObjectName("edtGroup");
    auto* form = new QFormLayout;
    auto* lblGroup = new QLabel("Group Name:", this);
    lblGroup->setObjectName("lblGroup");
    lblGroup->setBuddy(edtGroup_);
    form->addRow(lblGroup, edtGroup_);
    // The position in this list is what the generator receives: "None" is 0, "Genre" 1 and
    // "Validity" 8. Reordering the entries changes the meaning of a request.
    const QStringList levels = {"None", "Genre",  "Language", "Country/Region", "State/Province",
                                "City", "Format", "Speed",    "Validity"};
    for (int i = 0; i < 5; ++i) {
        cbbLevel_[i] = new QComboBox(this);
        cbbLevel_[i]->setObjectName(QString("cbbLevel%1").arg(i + 1));
        cbbLevel_[i]->addItems(levels);
        auto* label = new QLabel(QString("Level %1:").arg(i + 1), this);
        label->setObjectName(QString("lblLevel%1").arg(i + 1));
        label->setBuddy(cbbLevel_[i]);
        form->addRow(label, cbbLevel_[i]);
    }
    cbbTable_ = new QComboBox(this);
    cbbTable_->setObjectName("cbbTable");
    cbbTable_->addItems({"All", "System Data", "User Data"});
    // The box index goes into the request unchanged, so the items must stay in the order of the
    // table constants.
    cbbTable_->setCurrentIndex(ttSystem);
    auto* lblTable = new QLabel("Data:", this);
    lblTable->setObjectName("lblTable");
    lblTable->setBuddy(cbbTable_);
    form->addRow(lblTable, cbbTable_);
    btnStart_ = new QPushButton("Go", this);
    btnStart_->setObjectName("btnStart");
    btnStart_->setDefault(true);
    pbProBar_ = new QProgressBar(this);
    pbProBar_->setObjectName("pbProBar");
    pbProBar_->setTextVisible(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pbProBar_, 1);
    bottom->addWidget(btnStart_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    setMinimumWidth(340);
    progress_.Step = [this](int position, int maximum) {
        StepProgressBar(pbProBar_, position, maximum);
    };
    connect(btnStart_, &QPushButton::clicked, this, &TfrmTreeGenerator::btnStartClick);
    ApplyLanguage(this);
    // The level boxes share the first one's items.
    for (int i = 1; i < 5; ++i) {
        // Runs after ApplyLanguage so that the copies carry the first box's final texts. Clearing
        // a box drops its selection, and the first item added becomes current again, so levels 2
        // to 5 start at index 0.
        cbbLevel_[i]->clear();
        for (int k = 0; k < cbbLevel_[0]->count(); ++k)
            cbbLevel_[i]->addItem(cbbLevel_[0]->itemText(k));
    }
}

void TfrmTreeGenerator::showEvent(QShowEvent* event)
{
    // Empties the bar left over from an earlier run when the same window is shown again.
    pbProBar_->setValue(0);
    QWidget::showEvent(event);
}

// The name field turns read-only instead of disabled, and its background role changes to match.
void TfrmTreeGenerator::SetRunning(bool on)
{
    running_ = on;
    btnStart_->setEnabled(!on);
    cbbTable_->setEnabled(!on);
    for (QComboBox* c : cbbLevel_) c->setEnabled(!on);
    edtGroup_->setReadOnly(on);
    edtGroup_->setBackgroundRole(on ? QPalette::Button : QPalette::Base);
}

void TfrmTreeGenerator::btnStartClick()
{
    // Run occupies this call until it ends, so a second call arriving meanwhile, from a click or
    // from other code, must not start a nested run.
    if (running_) return;
    progress_.Reset();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetRunning(true);
    TTreeGenerator::TRequest request;
    request.Caption = edtGroup_->text().toStdString();
    for (int i = 0; i < 5; ++i) request.Levels[i] = cbbLevel_[i]->currentIndex();
    request.Tables = cbbTable_->currentIndex();
    request.SystemTable = GetSysDataFileName();
    request.UserTable = GetUserDataFileName();
    bool done = false;
    std::string failure;
    try {
        // If Run throws, the assignment never happens and done stays false: the message is shown
        // and the window stays open, unless a close was confirmed during the run.
        done = logic_.Run(request);
    } catch (const std::exception& e) {
        LogE("TfrmTreeGenerator.btnStartClick", e);
        failure = e.what();
    }
    // Unlocking comes before the messages and before close(). With running_ still set, closeEvent
    // would ask again and refuse the close.
    SetRunning(false);
    QApplication::restoreOverrideCursor();
    // The run ended at a record it could not take; the stations added so far stay.
    if (!failure.empty()) ShowInfo(failure, this);
    // A confirmed close wins over the success message. The flag is cleared first so that it cannot
    // close the window after a later run.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        close();
    } else if (done) {
        ShowInfo(UIStr[61], this);
        pbProBar_->setValue(0);
        close();
    }
}

void TfrmTreeGenerator::closeEvent(QCloseEvent* event)
{
    if (!running_) {
        event->accept();
        return;
    }
    // The answer also stops the run: a Yes closes the window once the run has seen it.
    if (AskYesNo(UIStr[86], this)) {
        // The window cannot go yet, because btnStartClick is still on the stack below this event
        // and uses its members afterwards. The close is therefore ignored even after a Yes.
        progress_.Cancel();
        closeAfterRun_ = true;
    }
    event->ignore();
}

}  // namespace sorvel
