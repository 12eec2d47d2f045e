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
