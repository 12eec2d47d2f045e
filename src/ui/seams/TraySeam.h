#pragma once
// The icon in the notification area. Its menu is the main window's, so it is bound in
// src/app/PlayerWindows.cpp (BindServices) after the main window exists.
#include <string>

namespace sorvel {

class ITrayService {
public:
    virtual ~ITrayService() = default;
    virtual void SetVisible(bool visible) = 0;
    // True while the icon is really there to bring the windows back.
    virtual bool IsShown() const = 0;
    virtual void SetHint(const std::string& hint) = 0;
    virtual void SetAnimateEnabled(bool on) = 0;
    // A balloon message at the icon, shown at once.
    virtual void ShowBalloon(const std::string& title, const std::string& text)
    {
        (void)title;
        (void)text;
    }
    // The state animation runs or stops; intervalMs > 0 also sets its pace.
    virtual void SetTrayAnimation(bool, int /*intervalMs*/) {}
    // Detaches the click handlers and the menu and hides the icon, for good.
    virtual void Shutdown() = 0;
};

class NullTrayService : public ITrayService {
public:
    void SetVisible(bool) override {}
    bool IsShown() const override { return false; }
    void SetHint(const std::string&) override {}
    void SetAnimateEnabled(bool) override {}
    void Shutdown() override {}
};

}  // namespace sorvel
