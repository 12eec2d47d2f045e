#pragma once
// The station menus (the main window's station menu, the task editor's station picker) built
// from the tree: one sub-menu a group, stations as items. A group the tree has not read yet
// (By Genre, By Country before they were opened) is read when its sub-menu opens.
#include <functional>
#include <vector>

#include "ui/playlist/PlayListTree.h"

class QMenu;

namespace sorvel {

// Fills menu with items (the roots of tree, as TPlayListTree::GetRadioMenu gives them);
// onClick gets the id of a station chosen.
void FillRadioMenu(QMenu* menu, TPlayListTree& tree, const std::vector<TRadioMenuItem>& items,
                   const std::function<void(int)>& onClick);

}  // namespace sorvel
