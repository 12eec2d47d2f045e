#pragma once
// The program's real windows and services behind the main window's interfaces.
#include "ui/frmMainU.h"

namespace sorvel {

TMainServices MakeMainServices();
// The playlist window over the current language's data folder, and the video window with its
// playback controller wired to the tree.
TMainPartners MakePlayerWindows();

}  // namespace sorvel
