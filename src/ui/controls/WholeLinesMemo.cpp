#include "ui/controls/WholeLinesMemo.h"

#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace sorvel {

namespace {

// Between the text and the box's edge, at every scroll position.
constexpr int kPad = 4;

}  // namespace

TWholeLinesMemo::TWholeLinesMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // The padding is the view's margin, not the document's: a document margin is above the
    // first line only, and lines scrolled up would touch the edge.
    document()->setDocumentMargin(0);
    setViewportMargins(kPad, kPad, kPad, kPad);
    // The margins are the box's own, in the box's colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    connect(this, &QPlainTextEdit::updateRequest, this, [this] { FitViewToWholeLines(); });
}

int TWholeLinesMemo::HeightForLines(int lines) const
{
    // A line of Latin and Chinese: as high as the font and the one it falls back on for Chinese.
    QTextLayout layout(QString::fromUtf8("Ag \xE4\xB8\xAD\xE6\x96\x87"), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return lines * int(std::ceil(line.height())) + 2 * kPad + 2 * frameWidth();
}

void TWholeLinesMemo::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    FitViewToWholeLines();
}

void TWholeLinesMemo::FitViewToWholeLines()
{
    const qreal room = height() - 2 * frameWidth() - 2 * kPad;
    qreal lastWhole = -1;
    bool partial = false;
    QTextBlock block = firstVisibleBlock();
    qreal top =
        block.isValid() ? blockBoundingGeometry(block).translated(contentOffset()).top() : 0;
    for (; block.isValid() && !partial; block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount() && !partial; ++i) {
            const qreal bottom = top + layout->lineAt(i).rect().bottom();
            partial = bottom > room;
            if (!partial) lastWhole = bottom;
        }
        top += blockBoundingRect(block).height();
    }
    // Only a line the view would cut is left out; one too high for the box still shows.
    const int cut = partial && lastWhole >= 0 ? int(room - std::ceil(lastWhole)) : 0;
    if (cut == cut_) return;
    cut_ = cut;
    setViewportMargins(kPad, kPad, kPad, kPad + cut);
}

}  // namespace sorvel
