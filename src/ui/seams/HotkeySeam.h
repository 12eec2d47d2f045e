#pragma once
// Global hotkeys: the 22 hotkeys stored in [Hotkeys]. They send commands to the main logic, so
// they are bound in src/app/PlayerWindows.cpp (BindServices) after it and the controller exist.
namespace sorvel {

class IHotkeyService {
public:
    virtual ~IHotkeyService() = default;
    virtual void LoadHotkeys() = 0;
    virtual void SaveHotkeys() = 0;
    virtual void RegisterHotkeys() = 0;
    virtual void UnregisterHotkeys() = 0;
};

class NullHotkeyService : public IHotkeyService {
public:
    void LoadHotkeys() override {}
    void SaveHotkeys() override {}
    void RegisterHotkeys() override {}
    void UnregisterHotkeys() override {}
};

}  // namespace sorvel
