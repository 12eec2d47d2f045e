#pragma once
// TScrollLabel: a label whose caption can scroll through it on its own timer, drawn plainly, with
// a shadow or engraved, over a piece of a background picture.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>

class QShortcut;

namespace sorvel {

enum TScrollMode { smLeftToRight, smRightToLeft, smTopToBottom, smBottomToTop };
enum TDrawType { dtNone, dtLowered, dtRaised, dtShadow };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TScrollLabel : public QWidget {
    Q_OBJECT
public:
    explicit TScrollLabel(QWidget* parent = nullptr);
    ~TScrollLabel() override;

    // The offset after one step: the caption starts over once it has travelled through the label
    // and the repeat distance.
    static int NextOffset(TScrollMode mode, int offset, int step, QSize label, QSize text,
                          int repeatDistance);
    // Repeat distance in pixels for a pause of repeatDelay ms; 0 when the label does not scroll.
    static int RepeatDistanceFor(int repeatDelay, int scrollDelay, int scrollStep);

    bool Active() const { return active_; }
    void SetActive(bool value);
    bool Scroll() const { return scroll_; }
    void SetScroll(bool value);
    bool ScrollAuto() const { return scrollAuto_; }
    void SetScrollAuto(bool value);
    int ScrollDelay() const { return scrollDelay_; }
    // 0 or less stops the timer.
    void SetScrollDelay(int value);
    int ScrollStep() const { return scrollStep_; }
    void SetScrollStep(int value);
    TScrollMode ScrollMode() const { return scrollMode_; }
    void SetScrollMode(TScrollMode value);
    int RepeatDelay() const { return repeatDelay_; }
    void SetRepeatDelay(int value);
    int RepeatDistance() const { return repeatDistance_; }
    int Offset() const { return offset_; }
    bool Ellipses() const { return ellipses_; }
    void SetEllipses(bool value);
    TDrawType DrawType() const { return drawType_; }
    void SetDrawType(TDrawType value);
    int ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(int value);
    QColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(const QColor& value);
    // Not owned: background pictures, drawn when Transparent.
    const QImage* BackBmp() const { return backBmp_; }
    void SetBackBmp(const QImage* value);
    const QImage* BackJpg() const { return backJpg_; }
    void SetBackJpg(const QImage* value);
    QRect BackRect() const { return backRect_; }
    void SetBackRect(const QRect& r);
    Qt::Alignment Alignment() const { return alignment_; }
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    void SetAlignment(Qt::Alignment value);
    bool AutoSize() const { return autoSize_; }  // stored only: the size never follows the text
    void SetAutoSize(bool value);
    QWidget* FocusControl() const { return focusControl_; }
    void SetFocusControl(QWidget* control);
    // On: "&x" marks x as the accelerator and "&&" shows "&". Off: "&" is drawn as it stands.
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    QColor Color() const { return color_; }
    void SetColor(const QColor& value);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);

    // One step of the scroll timer.
    void TimerTick();
    bool TimerRunning() const { return timer_.isActive(); }

signals:
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    // Stores a changed property value and repaints; an equal value changes nothing.
    template <class T>
    void SetAndRepaint(T& member, const T& value)
    {
        if (member == value) return;
        member = value;
        update();
    }
    void UpdateTimer();
    void UpdateShortcut();
    QString Text() const;
    // Draws (or with calcOnly measures) the caption; returns the bottom of the text drawn.
    int DoDrawText(QPainter& p, QRect r, int flags, bool calcOnly);

    bool wasCentered_ = false;
    bool active_ = false, scroll_ = false, scrollAuto_ = false, ellipses_ = true;
    int scrollDelay_ = 100;
    TScrollMode scrollMode_ = smRightToLeft;
    int scrollStep_ = 3;
    int offset_ = 0;
    int repeatDelay_ = 0;
    int repeatDistance_ = 0;
    QTimer timer_;
    TDrawType drawType_ = dtLowered;
    int shadowOffset_ = 1;
    QColor shadowColor_ = Qt::white;
    const QImage* backBmp_ = nullptr;
    const QImage* backJpg_ = nullptr;
    QRect backRect_;
    QPointer<QWidget> focusControl_;
    QShortcut* shortcut_ = nullptr;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool autoSize_ = true;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false, showAccelChar_ = true, transparent_ = false;
    QColor color_;
    std::string caption_;
};

}  // namespace sorvel
