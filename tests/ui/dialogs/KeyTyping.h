#pragma once
// Typing into a widget as a keyboard does: a character that takes Shift (":" on the usual
// layouts, capitals) comes with Shift pressed before it, a key press without text of its own,
// and released after it.
#include <QTest>
#include <QWidget>

namespace sorvel::test {

inline void TypeOnKeyboard(QWidget* widget, const char* text)
{
    for (const char* c = text; *c; ++c) {
        const bool shifted = *c == ':' || (*c >= 'A' && *c <= 'Z');
        QTest::keyClick(widget, *c, shifted ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

}  // namespace sorvel::test
