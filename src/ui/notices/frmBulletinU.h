#pragma once
// The bulletin window: a tool window that stays on top, has no owner, and shows the bulletin's
// page. It appears only once the page has loaded (TBulletinLogic gives its phases), and frees
// itself when it closes.
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/notices/BulletinLogic.h"
#include "ui/notices/PageView.h"

namespace sorvel {

class TfrmBulletin : public QWidget, private IBulletinView {
public:
    // onDestroyed: the main window's part when the window goes (the working set is trimmed).
    TfrmBulletin(const TPageViewMaker& makePage, std::function<void()> onDestroyed);
    ~TfrmBulletin() override;

    void ShowBulletin(int mode, const std::string& url, const std::string& params)
    {
        logic_.ShowBulletin(mode, url, params);
    }
    TBulletinLogic& Logic() { return logic_; }
    IPageView* Browser() const { return browser_.get(); }
    QTimer& tmrFade() { return tmrFade_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // IBulletinView
    void Resize(int width, int height) override { resize(width, height); }
    void Navigate(const std::string& url) override;
    bool IsShown() const override { return isVisible(); }
    void ShowInactive() override;
    void Close() override { close(); }
    int Left() const override { return x(); }
    int Top() const override { return y(); }
    void MoveTo(int left, int top) override { move(left, top); }
    int FrameExtraHeight() const override { return frameGeometry().height() - height(); }
    TBounds WorkArea() const override;
    TBounds ScreenArea() const override;
    void StartTimer(int intervalMs) override { tmrFade_.start(intervalMs); }
    void StopTimer() override { tmrFade_.stop(); }
    void SetCaption(const std::string& caption) override;

    std::unique_ptr<IPageView> browser_;
    QTimer tmrFade_;
    TBulletinLogic logic_;
    std::function<void()> onDestroyed_;
};

// The one bulletin window, while it exists.
extern TfrmBulletin* frmBulletin;

// A bulletin report: the window is made when there is none, then navigated (a second report
// while it exists navigates the same window).
void ShowBulletinWindow(const TPageViewMaker& makePage, std::function<void()> onDestroyed, int mode,
                        const std::string& url, const std::string& params);
void CloseBulletinWindow();

}  // namespace sorvel
