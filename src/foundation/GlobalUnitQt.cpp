#include "foundation/GlobalUnitQt.h"

#include <QMessageBox>

#include "foundation/LanguageU.h"

namespace sorvel {

bool QtMessageBoxes::AskYesNo(const std::string& text, QWidget* owner)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(UIStr[0]),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

void QtMessageBoxes::ShowInfo(const std::string& text, QWidget* owner)
{
    QMessageBox box(QMessageBox::Information, QString::fromStdString(UIStr[1]),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace sorvel
