#pragma once
// The shell services over Qt.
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
// Moves a shown window so that its frame lies within the work area of its screen (a window
// larger than the area keeps its top-left corner, with the title bar, on it).
void KeepWindowInWorkArea(QWidget& window);

}  // namespace sorvel
