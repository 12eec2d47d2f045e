#pragma once
// System-wide hotkeys: a key combination registered under an id reaches the program whichever
// window has the focus. Where the desktop offers no way to take keys (no X server: a native
// Wayland session), every registration is refused and nothing is reported.
#include <functional>
#include <memory>

namespace sorvel {

class IGlobalHotkeys {
public:
    virtual ~IGlobalHotkeys() = default;
    // Takes modifiers (1 Alt, 2 Ctrl, 4 Shift) + virtual key under id; false when refused (the
    // combination belongs to another program, the key does not exist here, no key given).
    // Registering an id again replaces its combination.
    virtual bool Register(int id, int modifiers, int vk) = 0;
    // Harmless for an id never registered or refused.
    virtual void Unregister(int id) = 0;
    // False where no key can be taken at all (no X server): then a refusal names no other program.
    virtual bool Available() const { return true; }
    // A registered combination was pressed; on the main thread.
    std::function<void(int modifiers, int vk)> OnHotkey;
};

class NullGlobalHotkeys final : public IGlobalHotkeys {
public:
    bool Register(int, int, int) override { return false; }
    void Unregister(int) override {}
    bool Available() const override { return false; }
};

// The X11 service on a connection of its own to $DISPLAY, or the refusing one when no X server
// answers. Made on the main thread, which must run a Qt event loop for presses to arrive.
std::unique_ptr<IGlobalHotkeys> CreateGlobalHotkeys();

}  // namespace sorvel
