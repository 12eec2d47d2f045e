#include "ui/controls/SectionTyping.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

namespace sorvel {

namespace {

class TSectionTyping final : public QObject {
public:
    explicit TSectionTyping(QDateTimeEdit& edit) : QObject(&edit), edit_(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (replaying_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // A click into the text puts the cursor into a part: typing starts over there.
                EndRun(watched != &edit_);
                return false;
            case QEvent::KeyPress:
                return KeyPress(*static_cast<QKeyEvent*>(event));
            default:
                return false;
        }
    }

private:
    bool KeyPress(const QKeyEvent& key)
    {
        // Shift goes down before a colon on most keyboards: a key of its own, with no text, that
        // must not make the colon after it look like a separator typed on its own.
        if (IsModifierKey(key.key())) return false;
        const QString text = key.text();
        if (text.size() != 1 || !text[0].isPrint() ||
            (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            EndRun(false);
            return false;
        }
        const QLineEdit* line = edit_.findChild<QLineEdit*>();
        if (line && line->hasSelectedText() && line->selectedText() == line->text()) {
            Select(0);
            EndRun(false);
        }
        if (text[0].isDigit()) {
            if (!running_) BeginRun();
            // After a click, more digits than the parts from the clicked one on can take are a
            // whole time typed without separators.
            if (RewindsToFirstPart(false)) Rewind();
            if (!separatorTyped_) digits_ += text[0];
            typedIn_ = edit_.currentSectionIndex();
            return false;
        }
        // A separator after the digits typed into a clicked part: they were a whole time's first
        // part.
        if (RewindsToFirstPart(true)) Rewind();
        separatorTyped_ = running_ = true;
        const int next = (typedIn_ >= 0 ? typedIn_ : edit_.currentSectionIndex()) + 1;
        typedIn_ = -1;
        if (next < edit_.sectionCount()) Select(next);
        return true;
    }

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

    // The first digit after a click, Ctrl+A, Tab or any other key: it replaces the whole part the
    // cursor is in, not the digit beside the cursor.
    void BeginRun()
    {
        running_ = true;
        startPart_ = edit_.currentSectionIndex();
        startValue_ = edit_.dateTime();
        room_ = 0;
        for (int i = startPart_; i < edit_.sectionCount(); ++i)
            room_ += int(edit_.sectionText(edit_.sectionAt(i)).size());
        digits_.clear();
        separatorTyped_ = false;
        Select(startPart_);
    }

    void EndRun(bool clicked)
    {
        running_ = false;
        typedIn_ = -1;
        clicked_ = clicked;
    }

    bool RewindsToFirstPart(bool separator) const
    {
        if (!running_ || !clicked_ || separatorTyped_ || startPart_ <= 0 || digits_.isEmpty())
            return false;
        return separator || digits_.size() >= room_;
    }

    // The field as it was before the run, and the run's digits typed again from its first part.
    void Rewind()
    {
        const QString digits = digits_;
        edit_.setDateTime(startValue_);
        Select(0);
        startPart_ = 0;
        replaying_ = true;
        for (const QChar d : digits) {
            typedIn_ = edit_.currentSectionIndex();
            const int key = Qt::Key_0 + d.digitValue();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(d));
            QCoreApplication::sendEvent(&edit_, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(d));
            QCoreApplication::sendEvent(&edit_, &release);
        }
        replaying_ = false;
    }

    QDateTimeEdit& edit_;
    int typedIn_ = -1;  // the part the last digit went into; -1 after any other key
    // The run of typing since the last click or other key: whether a click began it, the part
    // its first digit went into, the field's value before it, and its digits up to its first
    // separator.
    bool running_ = false;
    bool clicked_ = false;
    int startPart_ = 0;
    QDateTime startValue_;
    int room_ = 0;  // the digits the parts from the run's first one on hold
    QString digits_;
    bool separatorTyped_ = true;
    bool replaying_ = false;
};

}  // namespace

void InstallSectionTyping(QDateTimeEdit& edit)
{
    auto* typing = new TSectionTyping(edit);
    edit.installEventFilter(typing);
    // Clicks land on the field's line edit.
    if (auto* line = edit.findChild<QLineEdit*>()) line->installEventFilter(typing);
}

}  // namespace sorvel
