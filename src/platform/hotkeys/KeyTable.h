#pragma once
// The keys a hotkey can be made of, in the three codes that meet here: the virtual-key code
// stored in User.ini [Hotkeys], the X keysym the grab is made with, and the Qt key a window's key
// event carries. One table holds every key; the options dialog and the grab service read it.
#include <span>

namespace sorvel {

// The hotkey modifier flags as stored: 1 Alt, 2 Ctrl, 4 Shift.
inline constexpr int kModAlt = 1, kModCtrl = 2, kModShift = 4;

struct TKeyMapping {
    int Vk;                // virtual-key code
    unsigned long KeySym;  // X keysym
    int QtKey;             // Qt::Key value
    bool Keypad;           // Qt reports it with the keypad modifier
};

// Every mapped key, in virtual-key order.
std::span<const TKeyMapping> KeyMappings();

// 0 when the code has no mapping.
unsigned long VirtualKeyToKeySym(int vk);
int KeySymToVirtualKey(unsigned long keySym);
int VirtualKeyToQtKey(int vk);
// keypad: the event carried Qt's keypad modifier (keypad digits are Qt's digit keys).
int QtKeyToVirtualKey(int qtKey, bool keypad);
// Qt::KeyboardModifiers (as an int) to the stored flags and back; other Qt modifiers are dropped.
int QtModifiersToHotkeyModifiers(int qtModifiers);
int HotkeyModifiersToQtModifiers(int flags);

}  // namespace sorvel
