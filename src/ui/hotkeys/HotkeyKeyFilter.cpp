/*
 * Hands key presses aimed at a widget of the given windows to the hotkey service; a press that
 * fails a test or matches no row goes on to the widget unchanged.
 */
#include "ui/hotkeys/HotkeyKeyFilter.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/hotkeys/KeyTable.h"
#include "ui/hotkeys/HotkeyService.h"

namespace sorvel {

THotkeyKeyFilter::THotkeyKeyFilter(THotkeyService& service, std::vector<QWidget*> windows,
                                   QObject* parent)
    : QObject(parent), service_(service)
{
    for (QWidget* w : windows)
        if (w) windows_.emplace_back(w);
}

bool THotkeyKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // A press made while a mouse button is down stays with the widget, so a drag in progress runs
    // no command.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        QGuiApplication::mouseButtons() != Qt::NoButton)
        return QObject::eventFilter(watched, event);
    QWidget* window = static_cast<QWidget*>(watched)->window();
    bool ours = false;
    // A QPointer turns null when its widget is destroyed, so a window already gone simply stops
    // matching.
    for (const auto& w : windows_) ours = ours || (w && w == window);
    if (!ours) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int vk = QtKeyToVirtualKey(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (service_.FormKeyDown(vk, QtModifiersToHotkeyModifiers(key->modifiers().toInt())))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvel
