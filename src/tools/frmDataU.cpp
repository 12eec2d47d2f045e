/*
 * Runs an import or export behind a progress dialog. The public operations go through Run, which
 * shows the wait cursor while logic_ works. Each report reaches StepProgressBar through
 * progress_.Step, and the events handled there let Esc arrive at keyPressEvent, which sets the
 * cancel flag.
 */
#include "tools/frmDataU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"

namespace sorvel {

void StepProgressBar(QProgressBar* bar, int position, int maximum)
{
    static QElapsedTimer since;
    // Steps less than 30 ms after the last drawn one are dropped, except the final one, so the bar
    // still reaches its end. The static timer is shared by all bars.
    if (since.isValid() && since.elapsed() < 30 && position < maximum) return;
    since.start();
    if (bar) {
        // With a maximum of 0 Qt would show a busy indicator, hence at least 1.
        bar->setMaximum(std::max(maximum, 1));
        bar->setValue(std::clamp(position, 0, std::max(maximum, 1)));
    }
    QApplication::processEvents();
}

TfrmData::TfrmData(TPlayListTree& tree, std::string userTable, QWidget* owner)
    : QDialog(owner), logic_(tree, std::move(userTable), progress_)
{
    setObjectName("frmData");
    setWindowTitle("Data Tool");
    ProgressBar_ = new QProgressBar(this);
    ProgressBar_->setObjectName("ProgressBar");
    ProgressBar_->setMinimumWidth(360);
    ProgressBar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    progress_.Step = [this](int position, int maximum) {
        StepProgressBar(ProgressBar_, position, maximum);
    };
    ApplyLanguage(this);
}

QString TfrmData::FileFilter()
{
    return QString::fromStdString(UIStr[133] + " (*.txt);;" + UIStr[49] + " (*)");
}

void TfrmData::showEvent(QShowEvent* event)
{
    // The cancel flag outlives a run and would stop the next one.
    progress_.Reset();
    QDialog::showEvent(event);
}

void TfrmData::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        progress_.Cancel();
        // Returning here keeps QDialog from closing the window on Esc while the run is still
        // ending.
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmData::Run(const std::function<bool()>& operation)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = operation();
    QApplication::restoreOverrideCursor();
    return ok;
}

bool TfrmData::ExportGroup(const std::string& fileName, NodeHandle node)
{
    return Run([&] { return logic_.ExportGroup(fileName, node); });
}

bool TfrmData::ExportAllData(const std::string& fileName, NodeHandle node)
{
    return Run([&] { return logic_.ExportAllData(fileName, node); });
}

bool TfrmData::ImportData(const std::string& fileName, NodeHandle targetNode)
{
    return Run([&] { return logic_.ImportData(fileName, targetNode); });
}

}  // namespace sorvel
