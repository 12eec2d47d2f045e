#pragma once
// The bulletin window's behaviour without a display: the size and display time a bulletin report
// asks for, and the phases after its page has loaded. Mode 1 waits 3 seconds, slides in from the
// right edge of the work area at the bottom, 10 pixels every 10 ms, stays the display time and
// slides out again, then closes; mode 2 opens in the middle of the screen and stays until the
// user closes it; any other mode closes. The phase is kept apart from the timer's interval, so a
// display time of 3 seconds is a stay like any other.
#include <string>

#include "ui/main/MainSettings.h"  // TBounds

namespace sorvel {

class IBulletinView {
public:
    virtual ~IBulletinView() = default;
    virtual void Resize(int width, int height) = 0;
    virtual void Navigate(const std::string& url) = 0;
    virtual bool IsShown() const = 0;
    // Shown without taking the activation from the window that has it.
    virtual void ShowInactive() = 0;
    virtual void Close() = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual void MoveTo(int left, int top) = 0;
    // What the window's frame (title bar and borders) adds to its height; 0 while not known.
    virtual int FrameExtraHeight() const { return 0; }
    virtual TBounds WorkArea() const = 0;
    virtual TBounds ScreenArea() const = 0;
    // The fade timer: on with an interval in milliseconds, or off.
    virtual void StartTimer(int intervalMs) = 0;
    virtual void StopTimer() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
};

enum class TBulletinPhase { Idle, Wait, SlideIn, Stay, SlideOut };

class TBulletinLogic {
public:
    static constexpr int kDefaultWidth = 280, kDefaultHeight = 250, kDefaultSeconds = 30;
    static constexpr int kWaitMs = 3000, kStepMs = 10, kStepPixels = 10;

    explicit TBulletinLogic(IBulletinView& view) : view_(view) {}

    // params: "width,height,seconds"; a part that is not a number, and a time that is not
    // positive, takes its default.
    void ShowBulletin(int mode, const std::string& url, const std::string& params);
    void BrowserDocumentComplete();
    void BrowserTitleChange(const std::string& title) { view_.SetCaption(title); }
    void tmrFadeTimer();

    int ShowMode = 0;
    int ShowTime = kDefaultSeconds * 1000;  // milliseconds
    int Width() const { return width_; }
    int Height() const { return height_; }
    TBulletinPhase Phase() const { return phase_; }

private:
    IBulletinView& view_;
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    TBulletinPhase phase_ = TBulletinPhase::Idle;
};

}  // namespace sorvel
