#include "foundation/CommonUQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace sorvel {

bool SelectFolder(const std::string& caption, const std::string& root, std::string& folder)
{
    const std::string start = folder.empty() ? root : folder;
    const QString chosen = QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), QString::fromStdString(caption),
        QString::fromStdString(start), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    folder = chosen.toStdString();
    return true;
}

bool OpenURL(const std::string& target)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened =
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
    QApplication::restoreOverrideCursor();
    return opened;
}

}  // namespace sorvel
