#pragma once
// The shell services over Qt.
#include <QObject>

#include <string>

class QWidget;

#include "foundation/CommonU.h"

namespace sorvel {

// The folder picker, modal over the program's windows, titled caption; starts at folder when it
// is not empty, else at root. True and folder := the chosen folder when the user confirms.
bool SelectFolder(const std::string& caption, const std::string& root, std::string& folder);
// Opens a web address, file or folder in the desktop's handler, with a busy cursor meanwhile.
// False when no handler could be started for it.
bool OpenURL(const std::string& target);
// Moves a window so that its frame lies within the work area of its screen (a window larger
// than the area keeps its top-left corner, with the title bar, on it). Before the window manager
// has framed the window, a usual frame is allowed for.
void KeepWindowInWorkArea(QWidget& window);

// Keeps every window of the program inside its screen's work area: when it is shown, again once
// the window manager has framed it, and when it is restored from the taskbar. Full-screen and
// maximised windows, menus and tips are left as they are, and so are the windows that place
// themselves (LeaveAlone).
class TWorkAreaKeeper final : public QObject {
public:
    explicit TWorkAreaKeeper(QObject* parent = nullptr);
    ~TWorkAreaKeeper() override;
    static void LeaveAlone(QWidget* window);

protected:
    bool eventFilter(QObject* o, QEvent* event) override;

private:
    static constexpr const char* kOwnPlace = "sorvelOwnPlace";
};

}  // namespace sorvel
