#include "ui/controls/SectionTyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

namespace sorvel {

namespace {

class TSectionTyping final : public QObject {
public:
    explicit TSectionTyping(QDateTimeEdit& edit) : QObject(&edit), edit_(edit) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift goes down before a colon on most keyboards: a key of its own, with no text, that
        // must not make the colon after it look like a separator typed on its own.
        if (IsModifierKey(key->key())) return false;
        const QString text = key->text();
        if (text.size() != 1 || !text[0].isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            typedIn_ = -1;
            return false;
        }
        const QLineEdit* line = edit_.findChild<QLineEdit*>();
        if (line && line->hasSelectedText() && line->selectedText() == line->text()) {
            Select(0);
            typedIn_ = -1;
        }
        if (text[0].isDigit()) {
            typedIn_ = edit_.currentSectionIndex();
            return false;
        }
        const int next = (typedIn_ >= 0 ? typedIn_ : edit_.currentSectionIndex()) + 1;
        typedIn_ = -1;
        if (next < edit_.sectionCount()) Select(next);
        return true;
    }

private:
    static bool IsModifierKey(int key)
    {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
               key == Qt::Key_AltGr || key == Qt::Key_Meta || key == Qt::Key_CapsLock;
    }

    void Select(int index)
    {
        edit_.setCurrentSectionIndex(index);
        edit_.setSelectedSection(edit_.sectionAt(index));
    }

    QDateTimeEdit& edit_;
    int typedIn_ = -1;  // the part the last digit went into; -1 after any other key
};

}  // namespace

void InstallSectionTyping(QDateTimeEdit& edit)
{
    edit.installEventFilter(new TSectionTyping(edit));
}

}  // namespace sorvel
