// The main window's face: the skin loaded onto it, what it paints (buttons, state icons, bars
// and thumbs) and the read-outs it shows.
#include "ui/main/frmMainU.h"

#include <QLabel>
#include <QPainter>

#include "foundation/LanguageU.h"
#include "ui/controls/MyDigitsPanel.h"
#include "ui/controls/MyScrollLabel.h"
#include "ui/main/TrayIcon.h"
#include "ui/video/VideoController.h"
#include "ui/video/frmVideoU.h"

namespace sorvel {

// Loads a skin, lays the labels, digits and thumbs out by its rectangles, and paints the window
// from its bitmaps. The setters for state, volume and progress store a value and mark the affected
// rectangles for repainting, and paintEvent later draws from what is stored. A new skin can
// therefore be laid out at any moment from the remembered values. Thumb rectangles are shared with
// the mouse code, which owns the progress thumb while the user drags it.
std::string TfrmMain::ApplySkin(const std::string& name)
{
    // Compares with the name asked for, which is kept apart from the name that was loaded, so
    // asking for the same name again costs no second load.
    if (skinned_ && name == skinAsked_) return skinLoaded_;
    // A load either succeeds whole or leaves the state as it was.
    const std::string loaded = LoadSkinByName(name, skin_, SystemHintFont());
    if (loaded.empty()) {
        if (!skinned_) {
            // Not even the compiled-in skin: a plain face with the read-outs, never no window.
            slblRadioName_->setGeometry(12, 8, kPlainWidth - 24, 24);
            slblState_->setGeometry(12, 40, kPlainWidth - 24, 18);
            slblElapsed_->setGeometry(12, 64, kPlainWidth - 24, 18);
        }
        // An empty result tells the caller that nothing was loaded; a skin already on the window
        // stays, and so do the names stored for it.
        return {};
    }
    skinned_ = true;
    skinAsked_ = name;
    skinLoaded_ = loaded;
    ++skinLoads_;
    PlaceSkinControls();
    return loaded;
}

void TfrmMain::PlaceSkinControls()
{
    const auto& r = skin_.MainFormRects;
    // The window is exactly as large as the skin's main picture, so skin coordinates are window
    // coordinates and need no scaling.
    setFixedSize(skin_.bmpSkinMain.size());
    // The mask of the previous skin has to go when the new one is a plain rectangle, or its
    // outline would still cut the window.
    if (skin_.MainRegion.isEmpty())
        clearMask();
    else
        setMask(skin_.MainRegion);
    LoadLabelSkin(*slblRadioName_, skin_.NameLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblVolume_, skin_.NameLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblState_, skin_.StateLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblSpeed_, skin_.SpeedLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblElapsed_, skin_.ElapsedLabel, &skin_.bmpSkinMain);
    LoadLabelSkin(*slblClock_, skin_.ClockLabel, &skin_.bmpSkinMain);
    for (TScrollLabel* l :
         {slblRadioName_, slblVolume_, slblState_, slblSpeed_, slblElapsed_, slblClock_}) {
        l->SetTransparent(true);
        l->SetLayout(tlCenter);
    }
    LoadDigitsSkin(*dpElapsed_, skin_.ElapsedTimeRect, skin_.NumsStrip, &skin_.bmpSkinMain);
    LoadDigitsSkin(*dpClock_, skin_.ClockRect, skin_.ClockNumsStrip, &skin_.bmpSkinMain);
    QFont numsFont(QString::fromStdString(skin_.NumsFontName));
    numsFont.setPointSize(skin_.NumsFontSize);
    numsFont.setBold(skin_.NumsFontBold);
    for (int i = 0; i < IChannelView::LabelCount; ++i) {
        QLabel* l = lblNum_[i];
        const TRect& at = skin_.NumLabelRects[i];
        // A skin without a place for this number leaves its rectangle empty, and the label is
        // hidden.
        l->setVisible(!at.IsEmpty());
        l->setGeometry(ToQRect(at));
        l->setFont(numsFont);
        l->setStyleSheet(QString("color: %1; background: transparent;")
                             .arg(ToQColor(skin_.NumsFontColor).name()));
    }

    // Thumbs: sized to their faces, across their bars, then placed by the player's values.
    auto thumb = [&](int face, int bar, int orientation, bool isProgress) {
        // The thumb gets the size of its face at the bar's top-left corner, and CenterThumb then
        // adjusts it. A bar starting at 10,50 with a face 12 wide and 9 high gives 10,50 to 22,59
        // to begin with.
        const TRect& b = r[bar];
        const TRect sized{b.Left, b.Top, b.Left + r[face].Width(), b.Top + r[face].Height()};
        return CenterThumb(orientation, b, sized, isProgress);
    };
    // The thumbs need their new sizes before the three updates below, because PlaceThumb works
    // from the current thumb rectangle.
    volThumb_ = thumb(mrVolumeMove, mrVolumeBar, skin_.VolumeBarOrientation, false);
    equThumb_ = thumb(mrEquationMove, mrEquationBar, skin_.EquationBarOrientation, false);
    proThumb_ = thumb(mrProgressMove, mrProgressBar, skin_.ProgressBarOrientation, true);
    // Without a controller the values already held are kept and shown on the new bars.
    if (TVideoController* video = partners_.Video) {
        volume_ = video->Volume();
        balance_ = video->Balance();
    }
    UpdateVolumeBar();
    UpdateBalanceBar();
    SetProgressPosition(progress_);
    // Comes after the labels are laid out, since the notice bar may borrow the station name's
    // geometry.
    PlaceInfoBar();
    logic_.SkinStepNum = skin_.SkinStepNum;
    // The tray takes the new skin's pictures.
    logic_.Services().Tray->SetAnimateEnabled(logic_.Settings().Options.EnabledAnimate);
    // The index refers to the button table of the skin just replaced, so no button counts as
    // pressed on the new one.
    skin_.MainButtonIndex = -1;
    if (auto* video = dynamic_cast<TfrmSorvelVideo*>(partners_.VideoWindow.get()))
        video->SetMoveResizeStyle(skin_.SkinMoveResizeStyle);
    update();
}

void TfrmMain::SetInfoBar(QWidget* bar)
{
    infoBar_ = bar;
    PlaceInfoBar();
}

void TfrmMain::PlaceInfoBar()
{
    // Also reached from a skin load before a notice bar has been given.
    if (!infoBar_) return;
    // A skin without a notice rectangle lends the station name's strip; the name shows again
    // when the notices end.
    const TRect& own = skin_.MainFormRects[mrInfoBar];
    infoBar_->setGeometry(!own.IsEmpty() ? ToQRect(own) : slblRadioName_->geometry());
    // The bar may share its place with the station name, so it has to lie above it.
    infoBar_->raise();
}

// ---- painting ----

TButtonLook TfrmMain::Look() const
{
    // Collects the states that choose between a button's two faces. It is read afresh for each
    // paint, so the playing and playlist states need no copy here.
    TButtonLook look;
    look.Muted = muted_;
    look.Playing = partners_.Video && partners_.Video->IsPlaying();
    look.Recording = recordingIcon_;
    if (const TfrmPlayList* list = partners_.PlayList.get()) {
        look.LocalListShown = !list->IsTreeVisible();
        look.PlayListVisible = list->isVisible();
    }
    return look;
}

void TfrmMain::UpdateRect(const TRect& r)
{
    // A part the skin lacks has an empty rectangle, so callers can pass it without asking first.
    if (!r.IsEmpty()) update(ToQRect(r));
}

void TfrmMain::PaintFace(QPainter& p, int place, int face, bool pressed)
{
    // The place says where on the window to draw, the face which picture to take; they differ when
    // a toggle button shows its second state.
    const TRect& to = skin_.MainFormRects[place];
    if (to.IsEmpty()) return;
    // These faces are cut out by AddPiece and have no pressed variant, so the pressed flag does
    // not matter for them. The test relies on the order of the mr constants.
    const bool inAddFace =
        (face > mrMulti && face < mrVolumeBar) || face == mrReady || face == mrPause2;
    if (inAddFace) {
        if (skin_.MainFormRects[face].IsEmpty()) return;
        p.drawImage(ToQRect(to), AddPiece(skin_, skin_.MainFormRects[face]));
        return;
    }
    const QImage& from = pressed ? skin_.bmpSkinMainDown : skin_.bmpSkinMain;
    p.drawImage(ToQRect(to), from, ToQRect(skin_.MainFormRects[face]));
}

void TfrmMain::PaintStateIcon(QPainter& p, int index)
{
    // Indexes 0 to 3 share the play state's place, 4 and 5 the sound state's, 6 and 7 the
    // recording state's. The active picture is the odd one for sound (5, muted) but the even one
    // for recording (6).
    switch (index) {
        case 0:
            PaintFace(p, mrPlayState, mrReady, false);
            break;
        case 1:
            PaintFace(p, mrPlayState, mrPlayState, true);
            break;
        case 2:
            PaintFace(p, mrPlayState, mrPause2, false);
            break;
        case 3:
            PaintFace(p, mrPlayState, mrPlayState, false);
            break;
        case 4:
        case 5:
            PaintFace(p, mrSoundState, mrSoundState, index == 5);
            break;
        case 6:
        case 7:
            PaintFace(p, mrRecordState, mrRecordState, index == 6);
            break;
        default:
            break;
    }
}

void TfrmMain::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!skinned_) {
        p.fillRect(rect(), QColor(28, 32, 38));
        return;
    }
    const auto& r = skin_.MainFormRects;
    // Everything below is painted over this picture, so the order matters: toggles and state icons
    // first, then bar fillings, then the held button, and the thumbs last so that nothing covers
    // them.
    p.drawImage(0, 0, skin_.bmpSkinMain);
    PaintStateIcon(p, rememberedStateIcon_);
    const TButtonLook look = Look();
    // The toggle buttons show their second state.
    for (const int b : {mrMute, mrMP3, mrPlayListFormShow, mrRecord, mrPlay})
        if (const int face = ButtonFace(b, false, look); face != b) PaintFace(p, b, face, false);
    if (look.Muted) PaintStateIcon(p, 5);
    if (look.Recording) PaintStateIcon(p, 6);
    // The bars filled up to their thumbs.
    const auto fill = [&](int bar, int orientation, const TRect& thumb, bool toMiddle) {
        if (r[bar].IsEmpty()) return;
        // The filled part is copied from the same rectangle of the pressed picture, so it lines up
        // with the bar beneath. Balance fills with its middle flag set, the other two without it.
        const TRect part = FilledPart(orientation, r[bar], thumb, toMiddle);
        if (!part.IsEmpty()) p.drawImage(ToQRect(part), skin_.bmpSkinMainDown, ToQRect(part));
    };
    fill(mrVolumeBar, skin_.VolumeBarOrientation, volThumb_, false);
    fill(mrEquationBar, skin_.EquationBarOrientation, equThumb_, true);
    fill(mrProgressBar, skin_.ProgressBarOrientation, proThumb_, false);
    // The button held down (a volume button also while its repeat runs).
    const int b = skin_.MainButtonIndex;
    // The index outlives the release of the button, so it takes the down flag as well to know that
    // one is held.
    if (b >= 0 && b < kMainButtonCount && buttonDown_)
        PaintFace(p, b, ButtonFace(b, true, look), true);
    // The thumbs, drawn transparent over their bars.
    const auto thumb = [&](int bar, const TRect& at, int face, TSlider s) {
        if (r[bar].IsEmpty() || at.IsEmpty() || r[face].IsEmpty()) return;
        // The face of a thumb being dragged must directly follow its normal face in the skin's
        // rectangle table.
        const int shown = slider_ == s ? face + 1 : face;
        p.drawImage(QPoint(at.Left, at.Top), AddPiece(skin_, r[shown]));
    };
    thumb(mrVolumeBar, volThumb_, mrVolumeMove, TSlider::Volume);
    thumb(mrEquationBar, equThumb_, mrEquationMove, TSlider::Balance);
    thumb(mrProgressBar, proThumb_, mrProgressMove, TSlider::Position);
}

// ---- the read-outs ----

void TfrmMain::ShowStateText(const std::string& text)
{
    slblState_->SetCaption(text);
}

void TfrmMain::DrawStateIcon(int index)
{
    const auto& r = skin_.MainFormRects;
    // Nothing is painted here: the index is turned into stored state, and the icon's place is
    // repainted along with the button whose face depends on the same state.
    switch (index) {
        case 0:
        case 1:
        case 2:
        case 3:
            rememberedStateIcon_ = index;
            UpdateRect(r[mrPlayState]);
            UpdateRect(r[mrPlay]);
            break;
        case 4:
        case 5:
            muted_ = index == 5;
            UpdateRect(r[mrSoundState]);
            UpdateRect(r[mrMute]);
            break;
        case 6:
        case 7:
            recordingIcon_ = index == 6;
            UpdateRect(r[mrRecordState]);
            UpdateRect(r[mrRecord]);
            break;
        default:
            break;
    }
}

void TfrmMain::ShowStationTitle(const std::string& title, const std::string& hint)
{
    slblRadioName_->SetCaption(title);
    slblRadioName_->setToolTip(QString::fromStdString(hint));
}

void TfrmMain::ShowElapsed(const std::string& text)
{
    // The digits panel and the label both take the text, because which of them is seen depends on
    // the face; the plain one places only the label.
    dpElapsed_->SetValue(text);
    slblElapsed_->SetCaption(text);
}

void TfrmMain::ShowSpeed(const std::string& text)
{
    slblSpeed_->SetCaption(text);
}

void TfrmMain::ShowClock(const std::string& text)
{
    dpClock_->SetValue(text);
    slblClock_->SetCaption(text);
}

void TfrmMain::SetProgressPosition(double fraction)
{
    // Stored even during a drag, so that a later skin load starts from the player's latest
    // position.
    progress_ = fraction;
    if (slider_ == TSlider::Position) return;  // the user's drag decides while it lasts
    const TRect& bar = skin_.MainFormRects[mrProgressBar];
    const TRect before = proThumb_;
    proThumb_ = PlaceThumb(skin_.ProgressBarOrientation, bar, proThumb_, fraction);
    // An unmoved thumb costs no repaint, except at zero or below, where the bar is refreshed
    // anyway.
    if (proThumb_ != before || fraction <= 0) {
        UpdateRect(bar);
        UpdateRect(before);
        UpdateRect(proThumb_);
    }
}

void TfrmMain::UpdateVolumeBar()
{
    const TRect& bar = skin_.MainFormRects[mrVolumeBar];
    // The old place is marked before the thumb moves, otherwise a trace of it could stay outside
    // the bar.
    UpdateRect(volThumb_);
    // Volume runs from 0 to 100 and the thumb takes a fraction, so 75 becomes 0.75. The divisor is
    // a floating-point number because a whole one would turn every value below 100 into 0.
    volThumb_ = PlaceThumb(skin_.VolumeBarOrientation, bar, volThumb_, volume_ / 100.0);
    UpdateRect(bar);
    UpdateRect(volThumb_);
}

void TfrmMain::UpdateBalanceBar()
{
    const TRect& bar = skin_.MainFormRects[mrEquationBar];
    UpdateRect(equThumb_);
    equThumb_ = PlaceThumb(skin_.EquationBarOrientation, bar, equThumb_, BalanceFraction(balance_));
    UpdateRect(bar);
    UpdateRect(equThumb_);
}

void TfrmMain::ShowVolumeText(bool on)
{
    // The two labels take turns. While the volume shows, the hidden name takes no clicks either,
    // as ReadoutAt asks for visible labels.
    slblVolume_->setVisible(on);
    slblRadioName_->setVisible(!on);
}

}  // namespace sorvel
