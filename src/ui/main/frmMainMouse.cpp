// The main window under the pointer: the skin's buttons pressed and released, the sliders
// dragged, the read-outs that take clicks, the hints, and moving the window with the playlist
// window docked beside it.
#include "ui/main/frmMainU.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "foundation/LanguageU.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/video/VideoController.h"

namespace sorvel {

namespace {

// Turns mouse events into button presses, slider drags, read-out clicks or window moves. A press
// decides which of these it is and records it in the slider, the button index, the pressed
// read-out or the dragging flags; move and release then follow that record. Sliders go through
// ThumbPress, ThumbMove and ThumbRelease in that order, and a click on a bar runs all three at
// once. Rectangles made here have exclusive right and bottom edges, unlike QRect's own right() and
// bottom(), so widths are plain differences.
TRect WindowRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

TRect& TfrmMain::ThumbOf(TSlider s)
{
    // Returns a reference so that callers can move the thumb in place. Anything but volume and
    // balance, None included, gives the progress thumb.
    return s == TSlider::Volume ? volThumb_ : s == TSlider::Balance ? equThumb_ : proThumb_;
}

const TRect& TfrmMain::BarOf(TSlider s) const
{
    const int bar = s == TSlider::Volume    ? mrVolumeBar
                    : s == TSlider::Balance ? mrEquationBar
                                            : mrProgressBar;
    return skin_.MainFormRects[bar];
}

int TfrmMain::OrientationOf(TSlider s) const
{
    return s == TSlider::Volume    ? skin_.VolumeBarOrientation
           : s == TSlider::Balance ? skin_.EquationBarOrientation
                                   : skin_.ProgressBarOrientation;
}

TfrmMain::TSlider TfrmMain::ThumbAt(int x, int y) const
{
    for (const TSlider s : {TSlider::Volume, TSlider::Balance, TSlider::Position}) {
        const TRect& t = s == TSlider::Volume    ? volThumb_
                         : s == TSlider::Balance ? equThumb_
                                                 : proThumb_;
        // The left and top edges belong to the thumb, the right and bottom ones do not: a thumb
        // from 10 to 22 takes x from 10 to 21. A slider whose bar the skin lacks is skipped.
        if (!BarOf(s).IsEmpty() && !t.IsEmpty() && x >= t.Left && x < t.Right && y >= t.Top &&
            y < t.Bottom)
            return s;
    }
    return TSlider::None;
}

void TfrmMain::mousePressEvent(QMouseEvent* event)
{
    // The plain face has no buttons or sliders, so its presses go to Qt's default handling, as do
    // those of the other mouse buttons.
    if (!skinned_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    const auto& r = skin_.MainFormRects;
    systemMoving_ = false;
    dragging_ = true;
    // Thumbs are tried before bars because they lie on them; the other way round, grabbing a thumb
    // would count as a click on the bar and make it jump.
    if (const TSlider s = ThumbAt(x, y); s != TSlider::None) {
        dragging_ = false;
        ThumbPress(s, x, y);
        return;
    }
    // A click on a bar puts the thumb there at once.
    const bool hasDuration = partners_.Video && partners_.Video->HasDuration();
    for (const TSlider s : {TSlider::Volume, TSlider::Balance, TSlider::Position}) {
        if (!InsideInclusive(BarOf(s), x, y)) continue;
        dragging_ = false;
        // With no known length there is nothing to seek to; the click is swallowed and does not
        // start moving the window either.
        if (s == TSlider::Position && !hasDuration) return;
        ThumbPress(s, x, y);
        ThumbOf(s) = ClickThumb(OrientationOf(s), BarOf(s), ThumbOf(s), x, y);
        // The drag now starts from where the click put the thumb. ThumbMove for the same point
        // then adds an offset of zero and only passes the new value on.
        thumbAtPress_ = ThumbOf(s);
        ThumbMove(x, y);
        ThumbRelease();
        return;
    }
    skin_.MainButtonIndex = MainButtonAt(skin_, x, y);
    const int b = skin_.MainButtonIndex;
    if (b >= 0) {
        // Set before tmrDelayTimer is called below, which does its step only while the button
        // counts as down.
        buttonDown_ = true;
        if (b == mrAddVolume || b == mrDecVolume) {
            slblVolume_->SetCaption(UIFormat(26, {int64_t(volume_)}));
            ShowVolumeText(true);
            // A click moves one step at once; held, the step repeats every 100 ms.
            tmrDelayTimer();
            tmrDelay_->start();
        }
        UpdateRect(r[b]);
        return;
    }
    // The station name and the clock take clicks of their own; the face elsewhere drags.
    if (const TReadout on = ReadoutAt(x, y); on != TReadout::None) {
        // The click is only noted here; it takes effect on release, if the pointer is still on the
        // same read-out.
        dragging_ = false;
        readoutPressed_ = on;
        return;
    }
    // The grab point within the window, from which mouseMoveEvent works out each step when the
    // window is dragged by hand.
    downX_ = x;
    downY_ = y;
    if (skin_.SkinMoveResizeStyle == 1 && windowHandle()) {
        // The desktop moves the window; moveEvent takes a docked playlist window along.
        dragging_ = false;
        systemMoving_ = true;
        windowHandle()->startSystemMove();
    }
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    if (slider_ != TSlider::None) return ThumbMove(x, y);
    const int b = skin_.MainButtonIndex;
    if (dragging_ && b < 0) {
        // The pointer's position is relative to the window, which follows it. Grabbed at x 5 and
        // moved to 9, the window goes 4 to the right, and the pointer is at 5 again.
        MoveWithPlayList(pos() + QPoint(x - downX_, y - downY_));
        return;
    }
    if (dragging_) {
        // Sliding off a held button lifts it and sliding back presses it again; a repaint is asked
        // for only when that changes.
        const bool inside = StrictlyInside(skin_.MainFormRects[b], x, y);
        if (inside != buttonDown_) {
            buttonDown_ = inside;
            UpdateRect(skin_.MainFormRects[b]);
        }
        return;
    }
    if (!skinned_) return;
    // The station name holds still while the mouse is over it.
    const bool overName = ReadoutAt(x, y) == TReadout::Name;
    // The label is told only when the pointer enters or leaves it, not on every move.
    if (overName != overName_) {
        overName_ = overName;
        slblRadioName_->SetActive(!overName);
    }
    THintContext context;
    context.Look = Look();
    context.TreeShown = !context.Look.LocalListShown;
    context.AppTitle = windowTitle().toStdString();
    std::copy(channelHints_.begin(), channelHints_.end(), context.ChannelHints);
    std::string hint = MainHintAt(skin_, x, y, context);
    if (hint != hint_) {
        // A tip already showing belongs to the previous part of the face. The new text is kept for
        // the next tooltip event.
        QToolTip::hideText();
        hint_ = std::move(hint);
    }
}

void TfrmMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (slider_ != TSlider::None) return ThumbRelease();
    // Cleared whether or not the click counts, so a press that ends elsewhere leaves nothing
    // behind for the next release.
    if (const TReadout pressed = std::exchange(readoutPressed_, TReadout::None);
        pressed != TReadout::None) {
        const QPoint at = event->position().toPoint();
        if (!closing_ && ReadoutAt(at.x(), at.y()) == pressed) ReadoutClick(pressed);
        return;
    }
    // Kept in a local because the flag is cleared before the branches below, which still need to
    // know how the press began.
    const bool wasDragging = dragging_;
    dragging_ = false;
    const int b = skin_.MainButtonIndex;
    if (!wasDragging || b < 0 || !buttonDown_) {
        if (b >= 0 && buttonDown_) buttonDown_ = false;
        // The volume text and the repeat end even when the pointer has left the button, or the
        // station name would stay hidden.
        if (b == mrAddVolume || b == mrDecVolume) {
            tmrDelay_->stop();
            ShowVolumeText(false);
        }
        return;
    }
    const QPoint at = event->position().toPoint();
    const bool inside = StrictlyInside(skin_.MainFormRects[b], at.x(), at.y());
    buttonDown_ = false;
    if (b == mrAddVolume || b == mrDecVolume) {
        tmrDelay_->stop();
        ShowVolumeText(false);
    }
    UpdateRect(skin_.MainFormRects[b]);
    // Comes last, with the press fully undone, because the action may open a dialog or menu, or
    // close the window.
    if (inside) DoButtonAction(b);
}

void TfrmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A drag done by hand clears this flag on its press, so the playlist window is not shifted
    // here a second time on top of MoveWithPlayList.
    if (!systemMoving_) return;
    // The desktop's move loop: a playlist window docked before the step moves with it.
    const QPoint delta = event->pos() - event->oldPos();
    TfrmPlayList* list = partners_.PlayList.get();
    // By now the window is at its new place, so docking is judged by the rectangle it had before
    // this step.
    const TRect old = WindowRect(QRect(event->oldPos(), size()));
    if (list && list->isVisible() && PlayListDocked(old, WindowRect(list->frameGeometry())))
        list->move(list->pos() + delta);
}

void TfrmMain::MoveWithPlayList(const QPoint& to)
{
    TfrmPlayList* list = partners_.PlayList.get();
    // Both the docking test and the offset have to be taken before the move, as they depend on the
    // old position.
    const bool docked = list && list->isVisible() &&
                        PlayListDocked(WindowRect(geometry()), WindowRect(list->frameGeometry()));
    const QPoint delta = to - pos();
    move(to);
    if (docked) list->move(list->pos() + delta);
}

void TfrmMain::DockPlayListWindow()
{
    TfrmPlayList* list = partners_.PlayList.get();
    // The docking side and the minimum size come from the skin, so without one the playlist window
    // stays where it is.
    if (!list || !skinned_) return;
    const TRect placed = DockPlayList(skin_.SkinPlayListFormAlign, WindowRect(geometry()),
                                      WindowRect(list->frameGeometry()), skin_.SkinFormMinWidth,
                                      skin_.SkinFormMinHeight);
    list->move(placed.Left, placed.Top);
    list->resize(placed.Width(), placed.Height());
}

void TfrmMain::ThumbPress(TSlider s, int x, int y)
{
    slider_ = s;
    downX_ = x;
    downY_ = y;
    // The whole drag is measured from this copy, not from the thumb's last place, so errors from
    // rounding or from stopping at the bar's end do not add up.
    thumbAtPress_ = ThumbOf(s);
    UpdateRect(ThumbOf(s));
    if (s == TSlider::Position) {
        if (partners_.Video) partners_.Video->Seeking = true;
        return;
    }
    // The text starts empty, as no value has changed yet; SliderMoved fills it in at the first
    // move.
    slblVolume_->SetCaption({});
    ShowVolumeText(true);
}

void TfrmMain::ThumbMove(int x, int y)
{
    TRect& thumb = ThumbOf(slider_);
    // The thumb is marked both before and after it moves, since it may reach beyond its bar.
    UpdateRect(thumb);
    thumb =
        DragThumb(OrientationOf(slider_), BarOf(slider_), thumbAtPress_, x - downX_, y - downY_);
    UpdateRect(BarOf(slider_));
    UpdateRect(thumb);
    SliderMoved();
}

void TfrmMain::SliderMoved()
{
    TVideoController* video = partners_.Video;
    const TRect& bar = BarOf(slider_);
    const TRect& thumb = ThumbOf(slider_);
    const int orientation = OrientationOf(slider_);
    switch (slider_) {
        case TSlider::Volume: {
            volume_ = VolumeForThumb(orientation, bar, thumb);
            // The text is made from the value read back from the thumb, so it agrees with what is
            // set.
            slblVolume_->SetCaption(UIFormat(26, {int64_t(volume_)}));
            logic_.SetVolume(volume_);
            break;
        }
        case TSlider::Balance: {
            const TBalanceReading reading = BalanceForThumb(orientation, bar, thumb);
            balance_ = reading.Balance;
            slblVolume_->SetCaption(reading.Text);
            if (video) video->SetBalance(balance_);
            break;
        }
        case TSlider::Position:
            // The thumb can be dragged without a known length, but then nothing is sent to the
            // player.
            if (video && video->HasDuration())
                video->SeekFraction(PositionForThumb(orientation, bar, thumb));
            break;
        case TSlider::None:
            break;
    }
}

void TfrmMain::ThumbRelease()
{
    const TSlider s = slider_;
    if (s == TSlider::Position) {
        if (TVideoController* video = partners_.Video) {
            // Cleared before the last call, so the final position reaches the player as a normal
            // seek and not as part of a drag.
            video->Seeking = false;
            SliderMoved();  // now for real
        }
    } else {
        ShowVolumeText(false);
    }
    // Reset only now because SliderMoved acts on the current slider. From here on
    // SetProgressPosition may move the progress thumb again.
    slider_ = TSlider::None;
    UpdateRect(ThumbOf(s));
}

bool TfrmMain::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Over the station's name without a button's hint: its description.
        QString text = QString::fromStdString(hint_);
        if (text.isEmpty() && slblRadioName_->isVisible() &&
            slblRadioName_->geometry().contains(help->pos()))
            text = slblRadioName_->toolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The event is finished here in both cases, so Qt does not show a tooltip of its own for
        // the window.
        return true;
    }
    if (e->type() == QEvent::Leave) {
        // No further moves arrive once the pointer is outside, so the hint and the halted station
        // name are put right here.
        hint_.clear();
        if (std::exchange(overName_, false)) slblRadioName_->SetActive(true);
    }
    return QWidget::event(e);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* e)
{
    // The playlist window's face on the main window follows its visibility.
    if (watched == partners_.PlayList.get() &&
        (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        UpdateRect(skin_.MainFormRects[mrPlayListFormShow]);
        UpdateRect(skin_.MainFormRects[mrMP3]);
    }
    // The event is only observed; the playlist window still gets it.
    return QWidget::eventFilter(watched, e);
}

TfrmMain::TReadout TfrmMain::ReadoutAt(int x, int y) const
{
    // A label hidden behind the volume text or left out by the skin does not count, even though it
    // keeps its geometry.
    if (slblRadioName_->isVisible() && slblRadioName_->geometry().contains(x, y))
        return TReadout::Name;
    if (dpClock_->isVisible() && dpClock_->geometry().contains(x, y)) return TReadout::Clock;
    return TReadout::None;
}

void TfrmMain::ReadoutClick(TReadout readout)
{
    if (readout == TReadout::Clock) return TalkingClock();
    // The name: scrolling on or off, cut short with an ellipsis while it stands still.
    slblRadioName_->SetScrollAuto(!slblRadioName_->ScrollAuto());
    // Reads the setting just flipped, so scrolling and the ellipsis are always opposites: turning
    // scrolling off turns the ellipsis on.
    slblRadioName_->SetEllipses(!slblRadioName_->ScrollAuto());
}

// ---- the buttons ----

void TfrmMain::DoButtonAction(int index)
{
    if (closing_) return;
    // The state is gathered at the moment of the click, and RunSkinButton calls back into this
    // window for the command that fits it.
    TSkinButtonState state;
    state.Recording = logic_.Services().Recorder->IsRecording();
    // With no playlist window the tree counts as shown.
    state.TreeShown = !partners_.PlayList || partners_.PlayList->IsTreeVisible();
    RunSkinButton(index, state, *this);
}

void TfrmMain::tmrDelayTimer()
{
    // Called once directly by the press and then by the timer. When the pointer has slid off the
    // button, the next tick finds it up and stops the timer.
    const int b = skin_.MainButtonIndex;
    if (buttonDown_ && b == mrAddVolume)
        logic_.nIncVolClick();
    else if (buttonDown_ && b == mrDecVolume)
        logic_.nDecVolClick();
    else
        tmrDelay_->stop();
}

}  // namespace sorvel
