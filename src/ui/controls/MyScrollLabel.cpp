/*
 * Draws a caption that a timer can move through the label. The timer runs only while the label is
 * active, scrolling is on and the delay is positive; each tick advances offset_ through NextOffset
 * and repaints, and DoDrawText turns the offset into a shifted text rectangle. Painting also
 * changes state: with scrollAuto_ on, DoDrawText compares caption and label widths and may switch
 * scrolling, and with it the timer, on or off. The caption, the accelerator setting and the focus
 * control together decide whether a shortcut exists.
 */
#include "ui/controls/MyScrollLabel.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace sorvel {

TScrollLabel::TScrollLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    color_ = palette().color(QPalette::Window);
    timer_.setInterval(scrollDelay_);
    connect(&timer_, &QTimer::timeout, this, &TScrollLabel::TimerTick);
}

TScrollLabel::~TScrollLabel()
{
    timer_.stop();
}

// Left to right and top to bottom, the offset is the text's leading edge and restarts at minus the
// text size, just outside the label. In the other two modes it is the distance travelled from the
// far edge and restarts at 0. For right to left with a label of 100, a text of 60 and a repeat
// distance of 15, the limit is 175: with step 3, 174 goes to 177 and so to 0.
int TScrollLabel::NextOffset(TScrollMode mode, int offset, int step, QSize label, QSize text,
                             int repeatDistance)
{
    offset += step;
    switch (mode) {
        case smLeftToRight:
            if (offset > label.width() + repeatDistance) offset = -text.width();
            break;
        case smRightToLeft:
            if (offset > text.width() + label.width() + repeatDistance) offset = 0;
            break;
        case smTopToBottom:
            if (offset > label.height() + repeatDistance) offset = -text.height();
            break;
        case smBottomToTop:
            if (offset > text.height() + label.height() + repeatDistance) offset = 0;
            break;
    }
    return offset;
}

int TScrollLabel::RepeatDistanceFor(int repeatDelay, int scrollDelay, int scrollStep)
{
    if (scrollDelay <= 0) return 0;
    // The pause is expressed as extra travel: 2000 ms at one tick per 100 ms is 20 ticks, which at
    // step 3 makes 60 pixels.
    return static_cast<int>(std::trunc(double(repeatDelay) / scrollDelay * scrollStep));
}

void TScrollLabel::UpdateTimer()
{
    if (active_ && scroll_ && scrollDelay_ > 0)
        timer_.start();
    else
        timer_.stop();
}

void TScrollLabel::SetActive(bool value)
{
    active_ = value;
    UpdateTimer();
}

void TScrollLabel::SetScroll(bool value)
{
    // DoDrawText calls this at every paint while scrollAuto_ is on. Without the early return each
    // paint would restart the timer's interval and undo a SetActive(false).
    if (value == scroll_) return;
    scroll_ = value;
    // Switching scrolling on or off switches the label active or inactive with it.
    SetActive(value);
}

void TScrollLabel::SetScrollAuto(bool value)
{
    if (value == scrollAuto_) return;
    scrollAuto_ = value;
    // Scrolling starts at once; the next paint stops it again if the caption fits.
    SetScroll(value);
}

void TScrollLabel::SetScrollDelay(int value)
{
    if (value == scrollDelay_) return;
    scrollDelay_ = value;
    // A delay of 0 or less leaves the old interval in place, and UpdateTimer stops the timer.
    if (value > 0) timer_.setInterval(value);
    UpdateTimer();
}

void TScrollLabel::SetScrollStep(int value)
{
    scrollStep_ = value;
}

void TScrollLabel::SetScrollMode(TScrollMode value)
{
    if (value == scrollMode_) return;
    scrollMode_ = value;
    // The offset is measured from a different edge in each mode, so an old value would make the
    // text jump.
    offset_ = 0;
}

void TScrollLabel::SetRepeatDelay(int value)
{
    if (value == repeatDelay_) return;
    repeatDelay_ = value;
    // Worked out from the delay and step of this moment, so set those two before the repeat delay.
    repeatDistance_ = RepeatDistanceFor(value, scrollDelay_, scrollStep_);
}

void TScrollLabel::SetEllipses(bool value)
{
    SetAndRepaint(ellipses_, value);
}
void TScrollLabel::SetDrawType(TDrawType value)
{
    SetAndRepaint(drawType_, value);
}
void TScrollLabel::SetShadowOffset(int value)
{
    SetAndRepaint(shadowOffset_, value);
}
void TScrollLabel::SetShadowColor(const QColor& value)
{
    SetAndRepaint(shadowColor_, value);
}
void TScrollLabel::SetBackBmp(const QImage* value)
{
    SetAndRepaint(backBmp_, value);
}
void TScrollLabel::SetBackJpg(const QImage* value)
{
    SetAndRepaint(backJpg_, value);
}
void TScrollLabel::SetLayout(TTextLayout value)
{
    SetAndRepaint(layout_, value);
}
void TScrollLabel::SetWordWrap(bool value)
{
    SetAndRepaint(wordWrap_, value);
}
void TScrollLabel::SetAutoSize(bool value)
{
    SetAndRepaint(autoSize_, value);
}
void TScrollLabel::SetColor(const QColor& value)
{
    SetAndRepaint(color_, value);
}

void TScrollLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    UpdateShortcut();
    update();
}

void TScrollLabel::SetBackRect(const QRect& r)
{
    backRect_ = r;
    update();
}

void TScrollLabel::SetAlignment(Qt::Alignment value)
{
    if (value == alignment_) return;
    alignment_ = value;
    // Remembers the request for centring, because DoDrawText replaces alignment_ with left
    // alignment while the caption scrolls and needs to know what to restore.
    wasCentered_ = value == Qt::AlignHCenter;
    update();
}

void TScrollLabel::SetTransparent(bool value)
{
    if (value == transparent_) return;
    transparent_ = value;
    update();
}

void TScrollLabel::SetCaption(const std::string& value)
{
    if (value == caption_) return;
    caption_ = value;
    offset_ = 0;
    UpdateShortcut();
    update();
}

void TScrollLabel::SetFocusControl(QWidget* control)
{
    focusControl_ = control;  // QPointer: cleared when the control goes
    UpdateShortcut();
}

void TScrollLabel::UpdateShortcut()
{
    const QKeySequence key = QKeySequence::mnemonic(Text());
    // Without a target, or without an accelerator in the caption, no shortcut may stay behind and
    // hold the key.
    if (!focusControl_ || !showAccelChar_ || key.isEmpty()) {
        delete shortcut_;
        shortcut_ = nullptr;
        return;
    }
    if (!shortcut_) {
        shortcut_ = new QShortcut(this);
        connect(shortcut_, &QShortcut::activated, this, [this]() {
            // The control is tested again at the key press: it may have been destroyed or disabled
            // since the shortcut was made.
            if (isEnabled() && focusControl_ && focusControl_->isEnabled() &&
                focusControl_->focusPolicy() != Qt::NoFocus)
                focusControl_->setFocus(Qt::ShortcutFocusReason);
        });
    }
    shortcut_->setKey(key);
}

QString TScrollLabel::Text() const
{
    return QString::fromStdString(caption_);
}

void TScrollLabel::TimerTick()
{
    if (scroll_) {
        const QFontMetrics fm(font());
        const QSize text(fm.horizontalAdvance(Text()), fm.height());
        offset_ = NextOffset(scrollMode_, offset_, scrollStep_, size(), text, repeatDistance_);
    }
    update();
}

void TScrollLabel::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    emit MouseEnter();
}

void TScrollLabel::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    emit MouseLeave();
}

int TScrollLabel::DoDrawText(QPainter& p, QRect r, int flags, bool calcOnly)
{
    QString t = Text();
    // An empty caption, or a lone "&" that would show nothing, is measured as if it held a space,
    // so that it still has the height of a line.
    if (calcOnly && (t.isEmpty() || (showAccelChar_ && t == "&"))) t += ' ';
    const QFontMetrics fm(font());
    // The label scrolls exactly when its caption does not fit.
    if (scrollAuto_) SetScroll(fm.horizontalAdvance(Text()) > width());
    if (scroll_) {
        if (wasCentered_) alignment_ = Qt::AlignLeft;  // counts from the next paint
        switch (scrollMode_) {
            case smLeftToRight:
                r.setLeft(r.left() + offset_);
                break;
            case smRightToLeft:
                // Offset 0 puts the text just past the right edge; in a label 100 wide, offset 30
                // starts it at x = 70.
                r.setLeft(r.left() + r.width() - offset_);
                break;
            case smTopToBottom:
                r.setTop(r.top() + offset_);
                break;
            case smBottomToTop:
                r.setTop(r.top() + r.height() - offset_);
                break;
        }
    } else {
        if (wasCentered_) alignment_ = Qt::AlignHCenter;
        if (ellipses_ && !wordWrap_) {
            // Elide what is shown, not the accelerator marks.
            t = fm.elidedText(t, Qt::ElideRight, r.width(),
                              showAccelChar_ ? Qt::TextShowMnemonic : 0);
        }
    }
    if (showAccelChar_) flags |= Qt::TextShowMnemonic;
    // The measuring pass ends before anything is painted and returns the bottom edge in the
    // label's coordinates.
    if (calcOnly) return r.top() + fm.boundingRect(r, flags, t).height();

    p.setFont(font());
    // The text rectangle may start beyond the label while it scrolls: the label clips, not the
    // text rectangle.
    flags |= Qt::TextDontClip;
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Light));
        // A light copy one pixel down and right under a dark one looks engraved; a disabled label
        // ignores the draw type and shadow colour.
        p.drawText(r.translated(1, 1), flags, t);
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(r, flags, t);
        return r.bottom();
    }
    const QColor fontColor = palette().color(QPalette::WindowText);
    if (drawType_ != dtNone) {
        // Raised text has its shadow up and to the left; the lowered and shadow types both put it
        // down and to the right.
        const int d = drawType_ == dtRaised ? -shadowOffset_ : shadowOffset_;
        p.setPen(shadowColor_);
        p.drawText(r.translated(d, d), flags, t);
    }
    p.setPen(fontColor);
    p.drawText(r, flags, t);
    return r.bottom();
}

void TScrollLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect client = rect();
    if (transparent_ && backBmp_ && !backBmp_->isNull() && !backRect_.isEmpty())
        p.drawImage(client, *backBmp_, backRect_);
    else if (transparent_ && !backBmp_ && backJpg_ && !backJpg_->isNull())
        p.drawImage(QPoint(-backRect_.left(), -backRect_.top()), *backJpg_);
    else
        p.fillRect(client, color_);

    QRect r = client;
    int flags = Qt::TextExpandTabs | Qt::AlignTop;
    if (wordWrap_) flags |= Qt::TextWordWrap;
    flags |= alignment_ & Qt::AlignHorizontal_Mask;
    if (layout_ != tlTop) {
        // Measured first to place the text: 16 pixels of text in a label 40 high move down 12 for
        // the centre or 24 for the bottom.
        const int bottom = DoDrawText(p, r, flags, true);
        const int shift = layout_ == tlBottom ? height() - bottom : (height() - bottom) / 2;
        r.translate(0, shift);
    }
    DoDrawText(p, r, flags, false);
}

}  // namespace sorvel
