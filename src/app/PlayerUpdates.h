#pragma once
// The update jobs' results on the program's windows: the reports of the threads manager go to the
// main window's logic (messages, balloons, the tree, the self-update, the bulletin window, the
// notices of its info bar).
#include "ui/main/frmMainU.h"

namespace sorvel {

// Binds main.Logic().Services().UpdateResults over main and list, the notice pane and the
// bulletin showing their pages in the embedded browser; the threads manager's reports go to it
// while it exists.
void BindUpdateResults(TfrmMain& main, TfrmPlayList& list);

}  // namespace sorvel
