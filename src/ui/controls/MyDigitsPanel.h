#pragma once
// TDigitsPanel: a short text (a time, a clock reading) shown with digit pictures cut from a strip
// of 12 cells: "0" to "9", the separator (for "." and ":") and the blank (anything else).
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

namespace sorvel {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TDigitsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDigitsPanel(QWidget* parent = nullptr);

    // The strip cell of each of the first `length` positions of value (11, the blank, past its
    // end).
    static std::vector<int> DigitCells(const std::string& value, int length);
    static constexpr int kSeparatorCell = 10;
    static constexpr int kBlankCell = 11;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    const QImage* BackBitmap() const { return backBitmap_; }
    // Not owned: the picture behind the panel (the skin's main face).
    void SetBackBitmap(const QImage* bmp);
    void SetBackRect(const QRect& r);
    const QImage& Digits() const { return digits_; }
    void SetDigits(const QImage& bmp);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    int Length() const { return length_; }
    void SetLength(int value);  // 0..255
    int Margin() const { return margin_; }
    void SetMargin(int value);
    const std::string& Value() const { return value_; }
    void SetValue(const std::string& newValue);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }

    // With AutoSize on, the size follows the strip, Length, Margin and the bevels.
    void SetBounds(int left, int top, int width, int height);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void DigitsChanged();
    void Relayout();
    QImage ComposeCells() const;

    QImage digits_;
    const QImage* backBitmap_ = nullptr;
    QRect backRect_;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvLowered;
    int bevelWidth_ = 2;
    QColor color_ = Qt::black;
    QColor transparentColor_ = Qt::black;  // the strip's own background colour
    int length_ = 8;
    int margin_ = 2;
    std::string value_ = std::string(7, ' ');
    bool transparent_ = false;
    bool autoSize_ = false;
};

}  // namespace sorvel
