#include "platform/hotkeys/X11GlobalHotkeys.h"

// Qt's headers first: Xlib defines macros (Bool, Status) that they name.
#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <mutex>
#include <vector>

#include "platform/hotkeys/KeyTable.h"

namespace sorvel {

namespace {

// Xlib reports protocol errors to one handler for the whole process. While a grab is made, ours
// takes the errors of our own connection and hands every other one to the handler before it.
std::mutex trapMutex;
Display* trapDisplay = nullptr;
bool trapAccess = false;
bool trapOther = false;
XErrorHandler previousHandler = nullptr;

int TrapError(Display* display, XErrorEvent* error)
{
    if (display == trapDisplay) {
        (error->error_code == BadAccess ? trapAccess : trapOther) = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : lock_(trapMutex), display_(display)
    {
        XSync(display_, False);
        trapDisplay = display_;
        trapAccess = trapOther = false;
        previousHandler = XSetErrorHandler(TrapError);
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previousHandler);
        trapDisplay = nullptr;
    }
    // Waits for the server's answer to what was sent; true when it refused any of it.
    bool Failed()
    {
        XSync(display_, False);
        const bool failed = trapAccess || trapOther;
        trapAccess = trapOther = false;
        return failed;
    }

private:
    std::lock_guard<std::mutex> lock_;
    Display* display_;
};

unsigned ModifierMask(int modifiers)
{
    unsigned mask = 0;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    if (modifiers & kModCtrl) mask |= ControlMask;
    if (modifiers & kModShift) mask |= ShiftMask;
    return mask;
}

}  // namespace

std::unique_ptr<X11GlobalHotkeys> X11GlobalHotkeys::Open(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return nullptr;
    return std::unique_ptr<X11GlobalHotkeys>(new X11GlobalHotkeys(display));
}

X11GlobalHotkeys::X11GlobalHotkeys(Display* display) : display_(display)
{
    // A held key repeats as presses only, as the system's hotkeys do.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    notifier_ =
        std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ProcessEvents(); });
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    notifier_.reset();
    // Closing the connection releases its grabs.
    XCloseDisplay(display_);
}

unsigned X11GlobalHotkeys::NumLockMask() const
{
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return 0;
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (numLock && map->modifiermap[m * map->max_keypermod + k] == numLock) mask = 1u << m;
    XFreeModifiermap(map);
    return mask;
}

bool X11GlobalHotkeys::GrabKey(const Combination& c, Grab& grab)
{
    grab.keyCode = 0;
    const unsigned long sym = VirtualKeyToKeySym(c.second);
    const KeyCode code = sym ? XKeysymToKeycode(display_, sym) : 0;
    if (!code) return false;
    const unsigned mask = ModifierMask(c.first);
    const unsigned numLock = NumLockMask();
    std::vector<unsigned> variants{0, LockMask};
    if (numLock) variants.insert(variants.end(), {numLock, numLock | LockMask});
    bool refused;
    {
        ErrorTrap trap(display_);
        for (int s = 0; s < ScreenCount(display_); ++s)
            for (unsigned v : variants)
                XGrabKey(display_, code, mask | v, RootWindow(display_, s), False, GrabModeAsync,
                         GrabModeAsync);
        refused = trap.Failed();
    }
    grab.keyCode = code;
    grab.mask = mask;
    grab.numLock = numLock;
    if (refused) {
        // What was taken before the refusal is given back; another client's grab is not ours
        // to release.
        UngrabKey(grab);
        grab.keyCode = 0;
        return false;
    }
    return true;
}

void X11GlobalHotkeys::UngrabKey(const Grab& grab)
{
    if (!grab.keyCode) return;
    // Num Lock may have moved to another modifier since: the grab is released as it was made.
    const unsigned numLock = grab.numLock;
    ErrorTrap trap(display_);
    for (int s = 0; s < ScreenCount(display_); ++s)
        for (unsigned v : {0u, unsigned(LockMask), numLock, numLock | LockMask})
            XUngrabKey(display_, grab.keyCode, grab.mask | v, RootWindow(display_, s));
}

bool X11GlobalHotkeys::Register(int id, int modifiers, int vk)
{
    Unregister(id);
    if (vk <= 0) return false;  // modifiers alone would take every key with them
    const Combination c{modifiers, vk};
    auto it = grabs_.find(c);
    if (it == grabs_.end()) {
        Grab grab;
        if (!GrabKey(c, grab)) return false;
        it = grabs_.emplace(c, grab).first;
    }
    ++it->second.refs;
    ids_[id] = c;
    // Events read while waiting for the server's answers sit in Xlib's queue, not the socket.
    QMetaObject::invokeMethod(
        notifier_.get(), [this] { ProcessEvents(); }, Qt::QueuedConnection);
    return true;
}

void X11GlobalHotkeys::Unregister(int id)
{
    const auto idIt = ids_.find(id);
    if (idIt == ids_.end()) return;
    const auto it = grabs_.find(idIt->second);
    ids_.erase(idIt);
    if (it == grabs_.end() || --it->second.refs > 0) return;
    UngrabKey(it->second);
    grabs_.erase(it);
}

void X11GlobalHotkeys::RegrabAll()
{
    for (auto& [c, grab] : grabs_) {
        UngrabKey(grab);
        // A combination refused now stays registered; the next mapping change tries it again.
        GrabKey(c, grab);
    }
}

void X11GlobalHotkeys::ProcessEvents()
{
    while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            if (ev.xmapping.request != MappingPointer) RegrabAll();
            continue;
        }
        if (ev.type != KeyPress) continue;
        const unsigned state =
            ev.xkey.state & (ShiftMask | ControlMask | Mod1Mask) & ~unsigned(LockMask);
        for (const auto& [c, grab] : grabs_) {
            if (grab.keyCode == ev.xkey.keycode && grab.mask == state) {
                if (OnHotkey) OnHotkey(c.first, c.second);
                break;
            }
        }
    }
}

}  // namespace sorvel
