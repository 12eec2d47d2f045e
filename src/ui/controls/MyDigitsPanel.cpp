/*
 * Paints a text as a row of pictures cut from one strip. SetDigits measures the strip and takes
 * the background colour from it, the setters store a property and ask for a repaint or a new
 * layout, and paintEvent draws bevels and background before stretching the row from ComposeCells
 * into the area inside the bevels. Size, row picture and painting share the same cell, margin and
 * bevel measures, so a change to one formula must be made in the others.
 */
#include "ui/controls/MyDigitsPanel.h"

#include <QPainter>

#include <algorithm>

namespace sorvel {

TDigitsPanel::TDigitsPanel(QWidget* parent) : QWidget(parent)
{
    // The panel paints every pixel itself: nothing behind it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 20);
}

std::vector<int> TDigitsPanel::DigitCells(const std::string& value, int length)
{
    std::vector<int> cells;
    for (int i = 0; i < length; ++i) {
        // Positions past the end read as spaces: "12:5" at length 5 gives cells 1, 2, 10, 5, 11.
        const char c = i < static_cast<int>(value.size()) ? value[i] : ' ';
        if (c >= '0' && c <= '9')
            cells.push_back(c - '0');
        else if (c == '.' || c == ':')
            cells.push_back(kSeparatorCell);
        else
            cells.push_back(kBlankCell);
    }
    return cells;
}

void TDigitsPanel::SetAutoSize(bool value)
{
    if (value == autoSize_) return;
    autoSize_ = value;
    // Switching on resizes at once; switching off keeps the size last computed.
    SetBounds(x(), y(), width(), height());
}

void TDigitsPanel::SetBackBitmap(const QImage* bmp)
{
    // Only the pointer is compared and kept, so the picture must outlive its use here, and
    // redrawing it in place does not trigger a repaint.
    if (bmp == backBitmap_) return;
    backBitmap_ = bmp;
    update();
}

void TDigitsPanel::SetBackRect(const QRect& r)
{
    backRect_ = r;
    update();
}

void TDigitsPanel::SetDigits(const QImage& bmp)
{
    // RGB32 has no alpha, so every strip pixel is opaque and can be compared with the background
    // colour later.
    digits_ = bmp.convertToFormat(QImage::Format_RGB32);
    DigitsChanged();
    update();
}

void TDigitsPanel::DigitsChanged()
{
    // Whole pixels per cell: a strip 125 wide gives cells of 10, and its last 5 columns are not
    // used.
    cellWidth_ = digits_.width() / 12;
    cellHeight_ = digits_.height();
    // The strip's own background (its bottom-left pixel) becomes the panel's colour, so the gaps
    // between cells are the same colour as the cells' background; no repaint of its own.
    transparentColor_ =
        digits_.isNull() ? QColor(Qt::white) : QColor(digits_.pixel(0, digits_.height() - 1));
    // This replaces a colour given earlier through SetColor, so a colour of one's own has to be
    // set after the strip.
    color_ = transparentColor_;
}

void TDigitsPanel::Relayout()
{
    SetBounds(x(), y(), width(), height());
    // Needed because setGeometry with an unchanged size does not repaint, while a bevel or margin
    // may look different.
    update();
}

void TDigitsPanel::SetBevelOuter(TBevelCut value)
{
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    Relayout();
}

void TDigitsPanel::SetBevelInner(TBevelCut value)
{
    if (value == bevelInner_) return;
    bevelInner_ = value;
    Relayout();
}

void TDigitsPanel::SetBevelWidth(int value)
{
    value = std::clamp(value, 0, 255);
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    Relayout();
}

void TDigitsPanel::SetMargin(int value)
{
    value = std::clamp(value, 0, 255);
    if (value == margin_) return;
    margin_ = value;
    Relayout();
}

void TDigitsPanel::SetLength(int value)
{
    value = std::clamp(value, 0, 255);
    if (value == length_) return;
    length_ = value;
    Relayout();
}

void TDigitsPanel::SetColor(const QColor& c)
{
    if (c == color_) return;
    color_ = c;
    update();
}

void TDigitsPanel::SetValue(const std::string& newValue)
{
    if (newValue == value_) return;
    value_ = newValue;
    // Short values are padded to the length; longer ones are kept whole, though only the first
    // length_ characters are drawn.
    if (static_cast<int>(value_.size()) < length_) value_.resize(length_, ' ');
    update();
}

void TDigitsPanel::SetTransparent(bool value)
{
    if (value == transparent_) return;
    transparent_ = value;
    update();
}

void TDigitsPanel::SetBounds(int left, int top, int width, int height)
{
    if (autoSize_) {
        const int bevels = (bevelOuter_ != bvNone) + (bevelInner_ != bvNone);
        const int b = bevelWidth_ * bevels;
        // With cells of 10 by 16, length 8, margin 2 and two bevels of 2, b is 4: the width is 8 +
        // 2 + 8 * 12 = 106 and the height 8 + 4 + 16 = 28.
        width = 2 * b + margin_ + length_ * (cellWidth_ + margin_);
        height = 2 * b + 2 * margin_ + cellHeight_;
    }
    setGeometry(left, top, width, height);
}

QImage TDigitsPanel::ComposeCells() const
{
    // This is the automatic size without its bevels, 98 by 20 in the example of SetBounds, so an
    // auto-sized panel draws the row unscaled.
    QImage buffer((cellWidth_ + margin_) * length_ + margin_, cellHeight_ + 2 * margin_,
                  QImage::Format_ARGB32);
    // A zero width or height gives a null image, as with length and margin both 0; paintEvent then
    // skips the row.
    if (buffer.isNull()) return buffer;
    buffer.fill(color_);
    {
        // The inner block ends this painter before the pixels are edited directly below.
        QPainter p(&buffer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const std::vector<int> cells = DigitCells(value_, length_);
        for (int i = 0; i < length_; ++i) {
            const QRect src(cells[i] * cellWidth_, 0, cellWidth_, cellHeight_);
            p.drawImage(QPoint(margin_ + i * (cellWidth_ + margin_), margin_), digits_, src);
        }
    }
    if (transparent_) {
        // The strip's background colour is not drawn: the picture behind shows through.
        const QRgb key = transparentColor_.rgb();
        for (int y = 0; y < buffer.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(buffer.scanLine(y));
            // Gaps between cells hold color_, so they turn clear only while it equals the strip's
            // background colour. Digit pixels of exactly that colour turn clear as well.
            for (int x = 0; x < buffer.width(); ++x)
                if ((line[x] | 0xFF000000u) == (key | 0xFF000000u)) line[x] = 0;
        }
    }
    return buffer;
}

namespace {

// Draws rings one pixel thick and shrinks r past each, so the next frame and the content start
// where this one ended; it stops early when r runs out. Any cut other than bvNone and bvLowered is
// lit from the top left.
void DrawFrame(QPainter& p, QRect& r, TBevelCut cut, int width, const QPalette& pal)
{
    if (cut == bvNone) return;
    const QColor shadow = pal.color(QPalette::Dark), light = pal.color(QPalette::Light);
    const QColor topLeft = cut == bvLowered ? shadow : light;
    const QColor bottomRight = cut == bvLowered ? light : shadow;
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

}  // namespace

void TDigitsPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    DrawFrame(p, r, bevelOuter_, bevelWidth_, palette());
    DrawFrame(p, r, bevelInner_, bevelWidth_, palette());
    if (transparent_ && backBitmap_ && !backBitmap_->isNull() && !backRect_.isEmpty())
        p.drawImage(rect(), *backBitmap_, backRect_);
    else
        p.fillRect(r, color_);
    const QImage buffer = ComposeCells();
    // One stretch of the composed row: a new value never shows half drawn.
    if (!buffer.isNull() && r.isValid()) p.drawImage(r, buffer);
}

}  // namespace sorvel
