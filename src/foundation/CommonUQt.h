#pragma once
// The shell services over Qt.
#include <string>

#include "foundation/CommonU.h"

namespace sorvel {

// The folder picker, modal over the program's windows, titled caption; starts at folder when it
// is not empty, else at root. True and folder := the chosen folder when the user confirms.
bool SelectFolder(const std::string& caption, const std::string& root, std::string& folder);
// Opens a web address, file or folder in the desktop's handler, with a busy cursor meanwhile.
// False when no handler could be started for it.
bool OpenURL(const std::string& target);

}  // namespace sorvel
