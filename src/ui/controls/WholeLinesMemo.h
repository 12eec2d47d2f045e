#pragma once
// TWholeLinesMemo: a multi-line edit that shows whole lines only. A box whose height is not a
// whole number of lines - lines of Latin and of Chinese text differ in height - would show the top
// of the next line under the last one; its view ends under the last line it shows whole instead.
#include <QPlainTextEdit>

namespace sorvel {

class TWholeLinesMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TWholeLinesMemo(QWidget* parent = nullptr);

    // The height of a box that shows lines whole lines of text in the font, Latin or Chinese.
    int HeightForLines(int lines) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitViewToWholeLines();

    int cut_ = 0;  // what of the box is left below the last whole line
};

}  // namespace sorvel
