#include "ui/hotkeys/HotkeyKeyFilter.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/hotkeys/KeyTable.h"
#include "ui/hotkeys/HotkeyService.h"

namespace sorvel {

bool THotkeyKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || QGuiApplication::mouseButtons() != Qt::NoButton)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int vk = QtKeyToVirtualKey(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (service_.FormKeyDown(vk, QtModifiersToHotkeyModifiers(key->modifiers().toInt())))
        return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvel
