#include "foundation/GlobalUnitQt.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

#include "foundation/LanguageU.h"

namespace sorvel {

namespace {

// A box sized to a short text alone ("Done!") is narrower than its title, which the window
// manager then cuts: the box is made wide enough for the title and the frame's buttons beside it.
int RunBox(QMessageBox& box)
{
    box.setWindowModality(Qt::ApplicationModal);
    const int title = box.fontMetrics().horizontalAdvance(box.windowTitle());
    const int width = std::max(kMessageBoxMinWidth, title + 160);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box.exec();
}

}  // namespace

bool QtMessageBoxes::AskYesNo(const std::string& text, QWidget* owner)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(UIStr[0]),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, owner);
    return RunBox(box) == QMessageBox::Yes;
}

void QtMessageBoxes::ShowInfo(const std::string& text, QWidget* owner)
{
    QMessageBox box(QMessageBox::Information, QString::fromStdString(UIStr[1]),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    RunBox(box);
}

}  // namespace sorvel
