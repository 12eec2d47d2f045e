// The playlist window's skinned frame: its face and region, the scroll thumb over the shown
// view, the nine buttons, moving and sizing with the pointer, and the keys passed to the main
// window.
#include "ui/playlist/frmPlayListU.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/playlist/PlayListViews.h"
#include "ui/playlist/StationTreeModel.h"
#include "ui/skin/SkinLoader.h"

namespace sorvel {

namespace {

// Opposite corners share a diagonal cursor. A hit of None falls to the arrow, which restores the
// normal cursor when the pointer leaves the border.
Qt::CursorShape SizingCursor(TFrameHit hit)
{
    switch (hit) {
        case TFrameHit::BottomRight:
        case TFrameHit::TopLeft:
            return Qt::SizeFDiagCursor;
        case TFrameHit::BottomLeft:
        case TFrameHit::TopRight:
            return Qt::SizeBDiagCursor;
        case TFrameHit::Left:
        case TFrameHit::Right:
            return Qt::SizeHorCursor;
        case TFrameHit::Top:
        case TFrameHit::Bottom:
            return Qt::SizeVerCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Right and bottom lie one past the last pixel, unlike QRect::right(). A QRect with left 10 and
// width 100 has right() 109, but becomes a TRect with Right 110, so Right minus Left is the width.
TRect WindowRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

// Gives the tree's scroll state to its view object, using the widened maximum from ViewMeasures
// rather than the scroll bar's own.
void TfrmPlayList::ReportTreeScroll()
{
    int max = 0, clientHeight = 0, rowHeight = 0;
    ViewMeasures(rtvRadio_, max, clientHeight, rowHeight);
    const QScrollBar* bar = rtvRadio_->verticalScrollBar();
    tree_->View().VertScrolled(bar->minimum(), max, bar->value(), clientHeight, rowHeight);
}

QWidget* TfrmPlayList::pbSlide() const
{
    return pbSlide_;
}

// How much wider the window is than the skin's face, and so how far pieces tied to the right edge
// must shift. A 300 pixel face in a 380 pixel window gives 80; without a skin it is 0.
int TfrmPlayList::Dx() const
{
    const TSkinState* s = Skin();
    return s ? width() - s->bmpSkinPlayList.width() : 0;
}

int TfrmPlayList::Dy() const
{
    const TSkinState* s = Skin();
    return s ? height() - s->bmpSkinPlayList.height() : 0;
}

// Can run again for each new skin. The one-time switch to a frameless window is guarded by
// skinned_; everything else is set anew, including values that an earlier skin left behind. A skin
// without a playlist face changes nothing.
void TfrmPlayList::ApplySkin()
{
    const TSkinState* s = Skin();
    if (!s || s->bmpSkinPlayList.isNull()) return;
    const int faceWidth = s->bmpSkinPlayList.width(), faceHeight = s->bmpSkinPlayList.height();
    const TRect& r = s->PlayListFormRects[prRect];
    if (!skinned_) {
        skinned_ = true;
        // Changing a window flag makes Qt hide the window, so its visibility is noted first and
        // restored once the flags are set.
        const bool shown = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, true);
        // The skin's own scroll thumb replaces the views' scroll bars.
        for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(rtvRadio_),
                                          static_cast<QAbstractScrollArea*>(lstMusic_)}) {
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setFrameShape(QFrame::NoFrame);
        }
        if (shown) show();
    }
    // The panel keeps the face's margins around it at any size.
    frameLayout_->setContentsMargins(r.Left, r.Top, faceWidth - r.Right, faceHeight - r.Bottom);
    if (s->PlayListFormCanZoom) {
        // The face is the smallest size the frame can be built from, so the larger of the two
        // limits wins: a skin minimum of 200 with a 275 pixel face gives 275.
        setMinimumSize(std::max(s->SkinFormMinWidth, faceWidth),
                       std::max(s->SkinFormMinHeight, faceHeight));
        // A fixed-size skin used before would have capped the maximum, so the cap is lifted before
        // resizing. The resize only grows a window that is too small and otherwise keeps the
        // user's size.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(std::max(width(), minimumWidth()), std::max(height(), minimumHeight()));
    } else {
        // Equal minimum and maximum lock the window to the face.
        setMinimumSize(faceWidth, faceHeight);
        setMaximumSize(faceWidth, faceHeight);
        resize(faceWidth, faceHeight);
    }
    // Lays out the panel now, so the views have their final geometry when the thumb is positioned
    // from their measures further down.
    frameLayout_->activate();
    // The Left and Top of ZoomMove serve here as the grip's width and height, not as a position.
    lblResize_->resize(s->ZoomMove.Left, s->ZoomMove.Top);
    // Style 0 sizes by the corner grip. The other styles size by the window's border, which needs
    // mouse tracking so that moves without a pressed button arrive and the cursor can change.
    lblResize_->setVisible(s->SkinMoveResizeStyle == 0 && s->PlayListFormCanZoom);
    setMouseTracking(s->SkinMoveResizeStyle != 0 && s->PlayListFormCanZoom);
    const TRect& thumb = s->PlayListFormRects[prScrollMove];
    pbSlide_->resize(thumb.Width(), thumb.Height());
    pbSlide_->SetFace(AddFacePiece(*s, thumb));
    pbSlide_->setVisible(!thumb.IsEmpty());
    // The thumb must lie above the panel, and the grip above the thumb, so the order of these two
    // raises counts.
    pbSlide_->raise();
    lblResize_->raise();

    // The skin's colours and fonts of the tree and the list.
    auto dress = [](QWidget* view, const TTreeSkin& t) {
        QPalette p = view->palette();
        p.setColor(QPalette::Base, ToQColor(t.Color));
        p.setColor(QPalette::Window, ToQColor(t.Color));
        // The branch arrows are drawn in the window-text colour.
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(role, ToQColor(t.FontColor));
        view->setPalette(p);
        QFont f = view->font();
        // An empty font name or a size of zero keeps what the view already has.
        if (!t.FontName.empty()) f.setFamily(QString::fromStdString(t.FontName));
        if (t.FontSize > 0) f.setPointSize(t.FontSize);
        view->setFont(f);
    };
    dress(rtvRadio_, s->Tree);
    dress(lstMusic_, s->List);
    SetTreeColors(ToQColor(s->Tree.PlayingItemFontColor), ToQColor(s->Tree.SelectedItemBackColor),
                  ToQColor(s->Tree.SelectedItemFontColor));
    listModel_->PlayingFont = ToQColor(s->List.PlayingItemFontColor);
    listModel_->FoundFont = ToQColor(s->List.SelectedItemFontColor);
    listModel_->FoundBack = ToQColor(s->List.SelectedItemBackColor);

    // The tree's icons are the skin's; a skin without them keeps the ones shown.
    if (!s->TreeIcons.empty()) {
        std::vector<QIcon> icons;
        for (const QImage& icon : s->TreeIcons) icons.emplace_back(QPixmap::fromImage(icon));
        model_->SetIcons(std::move(icons));
    }

    regionSize_ = QSize();  // the region is built anew for the new face
    // A new face of the same size causes no resize event, so the steps of resizeEvent are run here
    // directly.
    UpdateSkinLayout();
    PositionSlider();
    UpdateRegion();
    update();
}

// Refreshes the button places that both the painting and the hit test of a press rely on; they
// must follow every change of size.
void TfrmPlayList::UpdateSkinLayout()
{
    if (const TSkinState* s = Skin(); s && skinned_) {
        buttonPlaces_ = PlayListButtonPlaces(*s, Dx(), Dy());
        lblResize_->move(width() - lblResize_->width(), height() - lblResize_->height());
    }
}

// Sets the thumb's horizontal place, moves it down if it lies above the track, and has the shown
// view report its scroll position, from which VertScroll works out the final top.
void TfrmPlayList::PositionSlider()
{
    const TSkinState* s = Skin();
    if (!s || !skinned_) return;
    const TRect& track = s->PlayListFormRects[prScrollBarOrbit];
    pbSlide_->move(ScrollThumbLeft(width(), s->bmpSkinPlayList.width(), track, pbSlide_->width()),
                   pbSlide_->y() < track.Top ? track.Top : pbSlide_->y());
    // isVisibleTo tells which view would show once the window does, so the choice is right even
    // while the window itself is hidden.
    if (lstMusic_->isVisibleTo(this))
        lstMusic_->ReportVertScroll();
    else
        ReportTreeScroll();
}

void TfrmPlayList::VertScroll(int, int maxPos, int curPos)
{
    const TSkinState* s = Skin();
    // While ThumbTo drives the scroll bar, the reports that this causes are dropped.
    if (!s || !skinned_ || suppressScrollReport_) return;
    const TRect track = ScrollTrack(*s, Dx(), Dy());
    pbSlide_->move(pbSlide_->x(),
                   ScrollThumbTop(track.Top, track.Height(), pbSlide_->height(), maxPos, curPos));
}

QAbstractItemView* TfrmPlayList::ShownView() const
{
    if (lstMusic_->isVisibleTo(this)) return lstMusic_;
    return rtvRadio_;
}

// Gives the scroll range, the viewport height and the row height in one form for either view. An
// empty tree yields a row height of 0.
void TfrmPlayList::ViewMeasures(const QAbstractItemView* view, int& max, int& clientHeight,
                                int& rowHeight) const
{
    clientHeight = view->viewport()->height();
    if (view == lstMusic_) {
        max = lstMusic_->ScrollMax();
        rowHeight = lstMusic_->ItemHeight();
        return;
    }
    const QScrollBar* bar = rtvRadio_->verticalScrollBar();
    const QModelIndex first = model_->index(0, 0);
    rowHeight = first.isValid() ? rtvRadio_->visualRect(first).height() : 0;
    // The first row's rectangle can be empty, so its size hint stands in.
    if (rowHeight <= 0 && first.isValid()) rowHeight = rtvRadio_->sizeHintForRow(0);
    // Qt's maximum already leaves the last page visible; the page is added back for the
    // whole range.
    max = bar->maximum() + bar->pageStep() - 1;
}

// Moves the thumb to a wanted top, in window coordinates, and scrolls the shown view to match.
// Used both by dragging the thumb and by clicks on the track.
void TfrmPlayList::ThumbTo(int top)
{
    const TSkinState* s = Skin();
    if (!s) return;
    const TRect track = ScrollTrack(*s, Dx(), Dy());
    QAbstractItemView* view = ShownView();
    int max = 0, clientHeight = 0, rowHeight = 0;
    ViewMeasures(view, max, clientHeight, rowHeight);
    const TThumbScroll target = ThumbScrollTarget(top, track.Top, track.Height(),
                                                  pbSlide_->height(), max, clientHeight, rowHeight);
    const int bottom = track.Top + track.Height() - pbSlide_->height();
    // Stay means the view is not scrolled; the thumb returns to the top of the track whatever was
    // asked.
    if (target.Kind == TThumbScroll::Stay) {
        pbSlide_->move(pbSlide_->x(), track.Top);
        return;
    }
    // std::clamp requires that the upper bound is not below the lower. With a track top of 40, a
    // height of 30 and a 50 pixel thumb, bottom is 20, so the upper bound is raised to 40.
    pbSlide_->move(pbSlide_->x(), std::clamp(top, track.Top, std::max(track.Top, bottom)));
    // The view's own report would fight the pointer while the thumb is placed.
    suppressScrollReport_ = true;
    QScrollBar* bar = view->verticalScrollBar();
    switch (target.Kind) {
        case TThumbScroll::ToTop:
            bar->setValue(bar->minimum());
            break;
        case TThumbScroll::ToBottom:
            // The bar's own maximum is used here, not the widened max, which lies beyond what the
            // bar accepts.
            bar->setValue(bar->maximum());
            break;
        default:
            bar->setValue(target.Position);
            break;
    }
    suppressScrollReport_ = false;
}

void TfrmPlayList::TrackClick(int y)
{
    const TSkinState* s = Skin();
    if (!s) return;
    pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMoveDown]));
    ThumbTo(TrackClickThumbTop(y, pbSlide_->height()));
    pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMove]));
}

void TfrmPlayList::ScrollLines(int lines)
{
    ShownView()->verticalScrollBar()->triggerAction(
        lines < 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

// Draws the whole frame for the current size, then the pressed face of a held button over it.
// UpdateRegion paints with the same routine, so the window's shape agrees with what is seen.
void TfrmPlayList::PaintFrame(QPainter& painter, const TSkinState& s)
{
    const QImage& face = s.bmpSkinPlayList;
    const auto pieces = s.PlayListFormCanZoom ? ZoomFramePieces(s, Dx(), Dy())
                                              : FixedFramePieces(s, face.width(), face.height());
    for (const TFramePiece& piece : pieces) {
        if (piece.Tiled)
            TileDraw(painter, piece.Dest, face, piece.Source);
        else
            painter.drawImage(QPoint(piece.Dest.Left, piece.Dest.Top), face, ToQRect(piece.Source));
    }
    const int held = buttons_->Index();
    // A button whose skin has no pressed face keeps the look it has in the frame.
    if (held >= 0 && !s.PlayListButtonDownFaces[held].IsEmpty()) {
        const TRect& at = buttonPlaces_[held];
        painter.drawImage(QPoint(at.Left, at.Top),
                          AddFacePiece(s, s.PlayListButtonDownFaces[held]));
    }
}

void TfrmPlayList::paintEvent(QPaintEvent* event)
{
    const TSkinState* s = Skin();
    if (!s || !skinned_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    PaintFrame(painter, *s);
}

void TfrmPlayList::UpdateRegion()
{
    const TSkinState* s = Skin();
    // Building the region is costly, so it is skipped while the size stays the same. ApplySkin
    // resets regionSize_ to an invalid size, which no real window equals, to force it.
    if (!s || !skinned_ || size() == regionSize_) return;
    regionSize_ = size();
    if (!s->PlayListCropRegion) {
        // Removes a mask that an earlier skin may have set.
        clearMask();
        return;
    }
    // The region follows what the frame paints at this size.
    QImage canvas(size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before the frame is drawn over it.
    canvas.fill(Qt::black);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        PaintFrame(painter, *s);
    }
    if (auto region = PlayListFormRegion(*s, canvas, size())) setMask(*region);
}

void TfrmPlayList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!skinned_) return;
    // The button places come first, since both later painting and the region draw from them.
    UpdateSkinLayout();
    PositionSlider();
    UpdateRegion();
    update();
}

QRect TfrmPlayList::MainRect() const
{
    return mainWindow_ ? mainWindow_->frameGeometry() : QRect();
}

// Decides what a left press starts, in this order: a jump on the scroll track, a button, sizing at
// the border, and otherwise moving the window. An earlier match hides the later ones.
void TfrmPlayList::mousePressEvent(QMouseEvent* event)
{
    const TSkinState* s = Skin();
    if (!s || !skinned_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // The pointer and the geometry at the press are kept, so that each later move is worked out
    // from the start and rounding or limits do not add up.
    pressGlobal_ = event->globalPosition().toPoint();
    pressGeometry_ = geometry();
    const TRect track = ScrollTrack(*s, Dx(), Dy());
    if (at.x() >= track.Left && at.x() <= track.Right && at.y() >= track.Top &&
        at.y() <= track.Bottom) {
        // A click on the track jumps at once and begins no drag.
        TrackClick(at.y());
        return;
    }
    if (buttons_->Press(buttonPlaces_, at.x(), at.y())) {
        drag_ = TDrag::Button;
        return;
    }
    if (s->PlayListFormCanZoom && s->SkinMoveResizeStyle != 0) {
        sizingHit_ = FrameHitTest(at.x(), at.y(), width(), height());
        if (sizingHit_ != TFrameHit::None) {
            drag_ = TDrag::Size;
            return;
        }
    }
    drag_ = TDrag::Move;
    // Noted before anything moves, because by the time of the release the two windows may already
    // be apart.
    touchedAtPress_ =
        mainWindow_ && TouchesMainWindow(WindowRect(MainRect()), WindowRect(frameGeometry()));
}

void TfrmPlayList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint offset = event->globalPosition().toPoint() - pressGlobal_;
    const TSkinState* s = Skin();
    switch (drag_) {
        case TDrag::Button:
            buttons_->Move(at.x(), at.y());
            break;
        case TDrag::Move:
            // With the window at x 100 when pressed and the pointer now 30 to the right, the
            // wanted x is 130, however many move events came between.
            MoveStep(pressGeometry_.topLeft() + offset);
            break;
        case TDrag::Size:
            if (s) {
                const TRect r = HoldMinSize(WindowRect(pressGeometry_), sizingHit_, offset.x(),
                                            offset.y(), minimumWidth(), minimumHeight());
                setGeometry(ToQRect(r));
            }
            break;
        default:
            // A sizeable frame shows where it can be taken for sizing.
            if (s && s->PlayListFormCanZoom && s->SkinMoveResizeStyle != 0)
                setCursor(SizingCursor(FrameHitTest(at.x(), at.y(), width(), height())));
            QWidget::mouseMoveEvent(event);
    }
}

void TfrmPlayList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const TDrag was = drag_;
    // Cleared before anything else, so that whatever the button's release sets off finds no drag
    // in progress.
    drag_ = TDrag::None;
    if (was == TDrag::Button) {
        buttons_->Release(at.x(), at.y());
        return;
    }
    // The main window moves by the whole distance covered since the press: from x 200 to x 250 it
    // goes 50 to the right.
    const TSkinState* s = Skin();
    // With the desktop's style of moving, the main window follows once the move is done.
    if (was == TDrag::Move && s && s->SkinMoveResizeStyle == 1 && s->SkinLockPlayListForm &&
        touchedAtPress_ && mainWindow_)
        mainWindow_->move(mainWindow_->pos() + (pos() - pressGeometry_.topLeft()));
    if (was == TDrag::None) QWidget::mouseReleaseEvent(event);
}

// Moves the window to the wanted place, either dragging the main window along or snapping to it.
// With no visible main window it is a plain move.
void TfrmPlayList::MoveStep(const QPoint& to)
{
    const TSkinState* s = Skin();
    const QRect main = MainRect();
    if (!s || !mainWindow_ || !mainWindow_->isVisible()) {
        move(to);
        return;
    }
    if (s->SkinLockPlayListForm) {
        // Locked: no snapping; a window that touches the main window takes it along.
        const bool touching = TouchesMainWindow(WindowRect(main), WindowRect(frameGeometry()));
        const QPoint step = to - pos();
        move(to);
        // Style 1 is left out because mouseReleaseEvent moves the main window once at the end;
        // doing both would move it twice.
        if (touching && s->SkinMoveResizeStyle != 1) mainWindow_->move(mainWindow_->pos() + step);
        return;
    }
    // The snap starts from the unsnapped place the pointer asks for, so pulling further frees the
    // window again.
    const TRect snapped =
        SnapPlayList(WindowRect(main), WindowRect(QRect(to, frameGeometry().size())));
    move(snapped.Left, snapped.Top);
}

// Runs the drags of the scroll thumb and the sizing grip, which are widgets of their own and get
// the mouse events first. Returning true keeps an event from reaching them.
bool TfrmPlayList::eventFilter(QObject* watched, QEvent* event)
{
    const TSkinState* s = Skin();
    if (!s || (watched != pbSlide_ && watched != lblResize_))
        return QWidget::eventFilter(watched, event);
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return QWidget::eventFilter(watched, event);
    // Both widgets move under the pointer during a drag, so local positions would shift with them;
    // global ones stay comparable.
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) return false;
            pressGlobal_ = global;
            pressGeometry_ = geometry();
            if (watched == pbSlide_) {
                drag_ = TDrag::Thumb;
                thumbPressTop_ = pbSlide_->y();
                pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMoveDown]));
            } else {
                drag_ = TDrag::Grip;
            }
            return true;
        case QEvent::MouseMove:
            if (drag_ == TDrag::Thumb) {
                // The thumb keeps its distance to the pointer: pressed with its top at 60 and
                // dragged from y 400 to y 425, it is asked to go to 85.
                ThumbTo(thumbPressTop_ + global.y() - pressGlobal_.y());
            } else if (drag_ == TDrag::Grip) {
                const QPoint offset = global - pressGlobal_;
                // Sizes are worked out from those at the press, with the window's minimum as the
                // limit.
                resize(GripSize(pressGeometry_.width(), offset.x(), minimumWidth()),
                       GripSize(pressGeometry_.height(), offset.y(), minimumHeight()));
            }
            // Moves without a running drag are passed on to the widget.
            return drag_ == TDrag::Thumb || drag_ == TDrag::Grip;
        case QEvent::MouseButtonRelease:
            if (drag_ == TDrag::Thumb) {
                pbSlide_->SetFace(AddFacePiece(*s, s->PlayListFormRects[prScrollMove]));
                // The thumb settles where the view's scroll now puts it.
                PositionSlider();
            }
            drag_ = TDrag::None;
            return true;
        default:
            return false;
    }
}

void TfrmPlayList::keyPressEvent(QKeyEvent* event)
{
    // Keys the tree and the list leave go to the main window's key handling.
    if (mainWindow_ && !forwardingKey_) {
        // If the main window hands the key back here while sendEvent runs, the flag sends it to
        // the default handling below instead of round in an endless loop. sendEvent returns only
        // when the key has been handled, so the flag covers the whole trip.
        forwardingKey_ = true;
        QCoreApplication::sendEvent(mainWindow_, event);
        forwardingKey_ = false;
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace sorvel
