#include "foundation/CommonUQt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>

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

void KeepWindowInWorkArea(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const int left =
        std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    // move() places the frame's top-left corner.
    if (left != frame.left() || top != frame.top()) window.move(left, top);
}

}  // namespace sorvel
