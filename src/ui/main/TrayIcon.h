#pragma once
// The icon in the notification area: its menu is the main window's, a click hides or shows the
// windows (or, with the station-menu option, pops the station menu up unless a second click
// makes it a double click, which shows them), balloons, and the state animation over the skin's
// tray pictures. Where the desktop has no tray, IsShown says so and the windows never hide into
// it.
#include <QIcon>
#include <QImage>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "ui/seams/TraySeam.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace sorvel {

class TTrayIcon final : public QObject, public ITrayService {
public:
    struct TParts {
        QMenu* menu = nullptr;                               // the main menu
        std::function<const std::vector<QImage>&()> frames;  // the skin's tray pictures
        std::function<bool()> clickShowsStations;            // the TrayClickTree option
        std::function<void()> toggleWindows;                 // Hide when shown, else Show
        std::function<void()> showWindows;                   // Show
        std::function<void()> popupStations;                 // the station menu at the mouse
    };
    TTrayIcon(TParts parts, QObject* parent);
    ~TTrayIcon() override;

    void SetVisible(bool visible) override;
    bool IsShown() const override;
    void SetHint(const std::string& hint) override;
    void SetAnimateEnabled(bool on) override;
    void ShowBalloon(const std::string& title, const std::string& text) override;
    void SetTrayAnimation(bool on, int intervalMs) override;
    void Shutdown() override;

    QSystemTrayIcon* Icon() const { return icon_; }
    // The icon's clicks, as the desktop reports them.
    void Clicked();
    void DoubleClicked();
    bool Animating() const;

private:
    void UpdateIcon();
    void NextFrame();

    TParts parts_;
    QSystemTrayIcon* icon_;
    QTimer* animation_;
    QTimer* clickDelay_;  // a single click waits for a possible second one
    bool enabledAnimate_ = false;
    bool animationWanted_ = false;
    int frame_ = 0;
    bool shutDown_ = false;
};

}  // namespace sorvel
