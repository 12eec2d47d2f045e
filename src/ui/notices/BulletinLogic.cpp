/*
 * Runs the bulletin window as a small state machine stepped by one timer. ShowBulletin sets the
 * size and starts the page load, BrowserDocumentComplete arms the timer, and tmrFadeTimer acts on
 * the current phase and restarts the timer when the next phase needs another interval. The
 * window's position is not stored here but read back from the view at each tick.
 */
#include "ui/notices/BulletinLogic.h"

#include "foundation/Funs.h"
#include "platform/PascalStr.h"

namespace sorvel {

void TBulletinLogic::ShowBulletin(int mode, const std::string& url, const std::string& params)
{
    width_ = StrToIntDef(Trim(GetField(params, 1, ',')), kDefaultWidth);
    height_ = StrToIntDef(Trim(GetField(params, 2, ',')), kDefaultHeight);
    int seconds = StrToIntDef(Trim(GetField(params, 3, ',')), kDefaultSeconds);
    // No time at all would slide out before it was read.
    if (seconds <= 0) seconds = kDefaultSeconds;
    ShowTime = seconds * 1000;
    ShowMode = mode;
    view_.Resize(width_, height_);
    view_.Navigate(url);
}

void TBulletinLogic::BrowserDocumentComplete()
{
    // A further load while the window is up must not put the phase back to Wait, or the opening
    // would run again.
    if (view_.IsShown()) return;
    phase_ = TBulletinPhase::Wait;
    view_.StartTimer(kWaitMs);
}

void TBulletinLogic::tmrFadeTimer()
{
    const TBounds work = view_.WorkArea();
    const int left = view_.Left(), top = view_.Top();
    // The whole window, frame and all, rests on the work area's bottom edge (above a panel).
    const int restingTop = work.Bottom() - height_ - view_.FrameExtraHeight();
    switch (phase_) {
        case TBulletinPhase::Wait:
            if (ShowMode == 1) {
                // Moved before it is shown, so the window does not flash up at its former place.
                view_.MoveTo(work.Right(), restingTop);  // just outside the right edge
                phase_ = TBulletinPhase::SlideIn;
                view_.StartTimer(kStepMs);
                view_.ShowInactive();
            } else if (ShowMode == 2) {
                // Mode 2 has no later phase, so the timer must not tick again.
                view_.StopTimer();
                phase_ = TBulletinPhase::Idle;
                const TBounds screen = view_.ScreenArea();
                view_.MoveTo(screen.Left + (screen.Width - width_) / 2,
                             screen.Top + (screen.Height - height_) / 2);
                view_.ShowInactive();
            } else {
                view_.StopTimer();
                phase_ = TBulletinPhase::Idle;
                view_.Close();
            }
            break;
        case TBulletinPhase::SlideIn:
            // Shown, the frame is known: the top follows it.
            if (work.Right() - width_ >= left - kStepPixels) {
                view_.MoveTo(work.Right() - width_, restingTop);
                phase_ = TBulletinPhase::Stay;
                view_.StartTimer(ShowTime);
            } else {
                view_.MoveTo(left - kStepPixels, restingTop);
            }
            break;
        case TBulletinPhase::Stay:
            phase_ = TBulletinPhase::SlideOut;
            view_.StartTimer(kStepMs);
            break;
        case TBulletinPhase::SlideOut:
            // Closes once the next step would put the window wholly past the edge: at left 1910
            // with an edge of 1920.
            if (work.Right() <= left + kStepPixels) {
                view_.StopTimer();
                phase_ = TBulletinPhase::Idle;
                view_.Close();
            } else {
                view_.MoveTo(left + kStepPixels, top);
            }
            break;
        case TBulletinPhase::Idle:
            view_.StopTimer();
            break;
    }
}

}  // namespace sorvel
