/*
 * Translates hotkey codes between virtual keys, X keysyms and Qt keys by scanning one table that
 * is built on first use and then shared. Each lookup stops at the first matching row, so a new row
 * must bring a virtual key and a keysym the table does not have yet; a Qt key may repeat if the
 * keypad flag differs. The two modifier functions do not use the table and just move bits between
 * the two sets of flags.
 */
#include "platform/hotkeys/KeyTable.h"

#include <X11/keysym.h>

#include <QtCore/qnamespace.h>

#include <vector>

namespace sorvel {

namespace {

std::vector<TKeyMapping> BuildTable()
{
    std::vector<TKeyMapping> t;
    auto add = [&](int vk, unsigned long sym, int qt, bool keypad = false) {
        t.push_back({vk, sym, qt, keypad});
    };
    add(32, XK_space, Qt::Key_Space);
    add(33, XK_Prior, Qt::Key_PageUp);
    add(34, XK_Next, Qt::Key_PageDown);
    add(35, XK_End, Qt::Key_End);
    add(36, XK_Home, Qt::Key_Home);
    add(37, XK_Left, Qt::Key_Left);
    add(38, XK_Up, Qt::Key_Up);
    add(39, XK_Right, Qt::Key_Right);
    add(40, XK_Down, Qt::Key_Down);
    add(45, XK_Insert, Qt::Key_Insert);
    add(46, XK_Delete, Qt::Key_Delete);
    // Digits run in step in all three codes, so one offset serves: d = 7 adds 55, XK_7 and
    // Qt::Key_7.
    for (int d = 0; d <= 9; ++d) add('0' + d, XK_0 + d, Qt::Key_0 + d);
    // Letters are grabbed by their unshifted keysym: the key's first level.
    for (int c = 0; c < 26; ++c) add('A' + c, XK_a + c, Qt::Key_A + c);
    for (int d = 0; d <= 9; ++d) add(96 + d, XK_KP_0 + d, Qt::Key_0 + d, true);
    add(106, XK_KP_Multiply, Qt::Key_Asterisk, true);
    add(107, XK_KP_Add, Qt::Key_Plus, true);
    add(109, XK_KP_Subtract, Qt::Key_Minus, true);
    add(110, XK_KP_Decimal, Qt::Key_Period, true);
    add(111, XK_KP_Divide, Qt::Key_Slash, true);
    for (int f = 0; f < 12; ++f) add(112 + f, XK_F1 + f, Qt::Key_F1 + f);
    add(186, XK_semicolon, Qt::Key_Semicolon);
    add(187, XK_equal, Qt::Key_Equal);
    add(188, XK_comma, Qt::Key_Comma);
    add(189, XK_minus, Qt::Key_Minus);
    add(190, XK_period, Qt::Key_Period);
    add(191, XK_slash, Qt::Key_Slash);
    add(192, XK_grave, Qt::Key_QuoteLeft);
    add(219, XK_bracketleft, Qt::Key_BracketLeft);
    add(220, XK_backslash, Qt::Key_Backslash);
    add(221, XK_bracketright, Qt::Key_BracketRight);
    add(222, XK_apostrophe, Qt::Key_Apostrophe);
    return t;
}

const std::vector<TKeyMapping>& Table()
{
    // Built once, on the first call, and not changed afterwards, so the span KeyMappings returns
    // stays valid until static objects are destroyed.
    static const std::vector<TKeyMapping> table = BuildTable();
    return table;
}

}  // namespace

std::span<const TKeyMapping> KeyMappings()
{
    return Table();
}

unsigned long VirtualKeyToKeySym(int vk)
{
    for (const auto& k : Table())
        if (k.Vk == vk) return k.KeySym;
    return 0;
}

// Only letters are folded: XK_A becomes XK_a and gives 65, while a shifted digit such as XK_exclam
// matches no row and gives 0.
int KeySymToVirtualKey(unsigned long keySym)
{
    // A shifted letter names the same key.
    if (keySym >= XK_A && keySym <= XK_Z) keySym += XK_a - XK_A;
    for (const auto& k : Table())
        if (k.KeySym == keySym) return k.Vk;
    return 0;
}

int VirtualKeyToQtKey(int vk)
{
    for (const auto& k : Table())
        if (k.Vk == vk) return k.QtKey;
    return 0;
}

// The flag settles which of two rows is meant: Qt::Key_5 gives 53 without it and 101 with it. Both
// fields must match, so Qt::Key_Asterisk without the flag gives 0.
int QtKeyToVirtualKey(int qtKey, bool keypad)
{
    for (const auto& k : Table())
        if (k.QtKey == qtKey && k.Keypad == keypad) return k.Vk;
    return 0;
}

int QtModifiersToHotkeyModifiers(int qtModifiers)
{
    int flags = 0;
    if (qtModifiers & Qt::AltModifier) flags |= kModAlt;
    if (qtModifiers & Qt::ControlModifier) flags |= kModCtrl;
    if (qtModifiers & Qt::ShiftModifier) flags |= kModShift;
    return flags;
}

int HotkeyModifiersToQtModifiers(int flags)
{
    int m = 0;
    if (flags & kModAlt) m |= Qt::AltModifier;
    if (flags & kModCtrl) m |= Qt::ControlModifier;
    if (flags & kModShift) m |= Qt::ShiftModifier;
    return m;
}

}  // namespace sorvel
