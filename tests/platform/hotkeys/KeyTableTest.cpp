// Every key the options dialog can name maps to an X keysym and a Qt key and back.
#include <X11/keysym.h>

#include <QtCore/qnamespace.h>

#include <gtest/gtest.h>

#include "foundation/Funs.h"
#include "platform/hotkeys/KeyTable.h"

using namespace sorvel;

// Each row is checked in four directions. Qt gives the keypad 1 and the row's 1 the same
// Qt::Key_1, so the way back needs the keypad flag: with it the result is 97, without it 49.
TEST(KeyTable, MapsTheDefaultHotkeysKeys)
{
    struct Case {
        int vk;
        unsigned long sym;
        int qt;
        bool keypad;
    };
    const Case cases[] = {
        {80, XK_p, Qt::Key_P, false},           // Play: letters by their unshifted keysym
        {37, XK_Left, Qt::Key_Left, false},     // Preview
        {33, XK_Prior, Qt::Key_PageUp, false},  // PageUp
        {34, XK_Next, Qt::Key_PageDown, false},
        {97, XK_KP_1, Qt::Key_1, true},  // Num1: the keypad digit, not the row's
        {96, XK_KP_0, Qt::Key_0, true},
        {49, XK_1, Qt::Key_1, false},
        {110, XK_KP_Decimal, Qt::Key_Period, true},
        {190, XK_period, Qt::Key_Period, false},
        {123, XK_F12, Qt::Key_F12, false},
        {222, XK_apostrophe, Qt::Key_Apostrophe, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyToKeySym(c.vk), c.sym) << c.vk;
        EXPECT_EQ(KeySymToVirtualKey(c.sym), c.vk) << c.vk;
        EXPECT_EQ(VirtualKeyToQtKey(c.vk), c.qt) << c.vk;
        EXPECT_EQ(QtKeyToVirtualKey(c.qt, c.keypad), c.vk) << c.vk;
    }
    EXPECT_EQ(KeySymToVirtualKey(XK_P), 80) << "a shifted letter is the same key";
    // 0 means no mapping, both for a keysym and for a virtual key.
    EXPECT_EQ(VirtualKeyToKeySym(255), 0u);
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Escape, false), 0);
}

// Walks all codes from 1 to 255 and skips those without a name, so a key added to the names but
// not to the mappings fails here.
TEST(KeyTable, EveryNamedKeyRoundTrips)
{
    int named = 0;
    for (int vk = 1; vk < 256; ++vk) {
        if (KeyToName(vk).empty()) continue;
        ++named;
        const unsigned long sym = VirtualKeyToKeySym(vk);
        ASSERT_NE(sym, 0u) << KeyToName(vk);
        EXPECT_EQ(KeySymToVirtualKey(sym), vk) << KeyToName(vk);
        bool keypad = false;
        // The Qt key alone can't say whether it came from the keypad, so the flag is looked up in
        // the table before the trip back.
        for (const auto& k : KeyMappings())
            if (k.Vk == vk) keypad = k.Keypad;
        EXPECT_EQ(QtKeyToVirtualKey(VirtualKeyToQtKey(vk), keypad), vk) << KeyToName(vk);
    }
    // 82 keys, summed by group. Naming a new key, or dropping one, means changing this sum too.
    EXPECT_EQ(named, 8 + 36 + 10 + 5 + 12 + 7 + 4);
}

TEST(KeyTable, ModifiersBetweenQtAndTheStoredFlags)
{
    // Ctrl and Alt together are stored as 3 and Shift as 4, so 7 is all three. Qt's keypad
    // modifier has no stored flag and is dropped.
    const int qt = Qt::ControlModifier | Qt::AltModifier;
    EXPECT_EQ(QtModifiersToHotkeyModifiers(qt), 3);
    EXPECT_EQ(QtModifiersToHotkeyModifiers(Qt::ShiftModifier | Qt::KeypadModifier), 4);
    EXPECT_EQ(HotkeyModifiersToQtModifiers(7),
              int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}
