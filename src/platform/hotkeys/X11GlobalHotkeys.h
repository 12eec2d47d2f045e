#pragma once
// Hotkeys over X11: the key is grabbed on every screen's root window on a Display connection of
// the service's own (the toolkit's connection is left alone), once for each state of Caps Lock
// and Num Lock, so the hotkey fires whichever of them is on. A grab another client already holds
// is refused (BadAccess). Ids sharing one combination share its grab, which goes with the last
// of them. When the keyboard mapping changes, every grab is made again for the new key codes.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/hotkeys/GlobalHotkeys.h"

class QSocketNotifier;
typedef struct _XDisplay Display;

namespace sorvel {

class X11GlobalHotkeys final : public IGlobalHotkeys {
public:
    // Connects to the display named (empty: $DISPLAY); nullptr when no X server answers.
    static std::unique_ptr<X11GlobalHotkeys> Open(const std::string& displayName = {});
    ~X11GlobalHotkeys() override;
    X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
    X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

    bool Register(int id, int modifiers, int vk) override;
    void Unregister(int id) override;

    // Reads what the server sent (the event loop does this by itself).
    void ProcessEvents();
    // Grabs held, one per combination (for tests).
    size_t GrabCount() const { return grabs_.size(); }

private:
    explicit X11GlobalHotkeys(Display* display);
    using Combination = std::pair<int, int>;  // modifiers, virtual key
    struct Grab {
        int refs = 0;
        unsigned keyCode = 0;
        unsigned mask = 0;
        unsigned numLock = 0;  // the Num Lock modifier the grab was made with
    };
    bool GrabKey(const Combination& c, Grab& grab);
    void UngrabKey(const Grab& grab);
    void RegrabAll();
    unsigned NumLockMask() const;

    Display* display_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, Combination> ids_;
    std::map<Combination, Grab> grabs_;
};

}  // namespace sorvel
