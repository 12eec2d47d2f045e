#include "ui/playlist/RadioMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace sorvel {

namespace {

void Fill(QMenu* into, QObject* onTarget, const std::vector<TRadioMenuItem>& items,
          const std::function<void(int)>& onClick);

// onTarget: the object the items' clicks are bound to (the whole menu, which outlives them).
void FillItem(QMenu* into, QObject* onTarget, const TRadioMenuItem& item,
              const std::function<void(int)>& onClick)
{
    const QString caption = QString::fromStdString(item.Caption);
    if (!item.Items.empty()) {
        Fill(into->addMenu(caption), onTarget, item.Items, onClick);
        return;
    }
    QAction* action = into->addAction(caption);
    action->setData(item.Tag);
    if (item.IsStation)
        QObject::connect(action, &QAction::triggered, onTarget,
                         [onClick, id = item.Tag] { onClick(id); });
}

void Fill(QMenu* into, QObject* onTarget, const std::vector<TRadioMenuItem>& items,
          const std::function<void(int)>& onClick)
{
    for (const auto& item : items) FillItem(into, onTarget, item, onClick);
}

// A root's sub-menu that reads its group when it first opens and then shows what it holds.
void FillWhenOpened(QMenu* sub, QObject* onTarget, TPlayListTree& tree, int rootIndex,
                    const std::function<void(int)>& onClick)
{
    QObject::connect(sub, &QMenu::aboutToShow, sub, [=, &tree] {
        if (!sub->isEmpty()) return;
        const TTreeCore& items = tree.Items();
        if (rootIndex >= items.ChildCount(NoNode)) return;
        const NodeHandle root = items.Child(NoNode, rootIndex);
        if (QString::fromStdString(items.Caption(root)) != sub->title()) return;  // tree changed
        if (!tree.LoadGroupLogged(root)) return;
        TRadioMenu fresh;
        tree.GetRadioMenu(fresh);
        if (rootIndex < static_cast<int>(fresh.Items.size()))
            Fill(sub, onTarget, fresh.Items[rootIndex].Items, onClick);
    });
}

}  // namespace

void FillRadioMenu(QMenu* menu, TPlayListTree& tree, const std::vector<TRadioMenuItem>& items,
                   const std::function<void(int)>& onClick)
{
    // clear() leaves the sub-menus made by addMenu, which their own actions belong to.
    menu->clear();
    qDeleteAll(menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Unloaded)
            FillWhenOpened(menu->addMenu(QString::fromStdString(items[i].Caption)), menu, tree,
                           static_cast<int>(i), onClick);
        else
            FillItem(menu, menu, items[i], onClick);
    }
}

}  // namespace sorvel
