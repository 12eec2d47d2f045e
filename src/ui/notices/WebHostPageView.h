#pragma once
// The page display over the embedded browser (TWebHost), set up as the notice pane and the
// bulletin want it: dialogs a page asks for closed at once, script errors hidden, no borders or
// scroll bars; the notice pane also has no context menus and makes no navigation sounds. A page
// that fails reports only its failure, never the error page as loaded.
#include "ui/notices/PageView.h"

namespace sorvel {

TPageViewMaker NoticePanePages();
TPageViewMaker BulletinPages();

}  // namespace sorvel
