// Grabs on the test's own X server, pressed through XTest as a user's keyboard would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/hotkeys/KeyTable.h"
#include "platform/hotkeys/X11GlobalHotkeys.h"
#include "support/qt/QtWait.h"

// Xlib last: its macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace sorvel;

namespace {

constexpr int kCtrlAlt = kModCtrl | kModAlt;

// The user's keyboard, and the other programs on the desktop: a connection of their own.
class Desktop {
public:
    Desktop() : d_(XOpenDisplay(nullptr)) {}
    ~Desktop()
    {
        if (d_) XCloseDisplay(d_);
    }
    Display* Get() const { return d_; }

    void Tap(const std::vector<unsigned long>& held, unsigned long key)
    {
        for (auto s : held) Key(s, true);
        Key(key, true);
        Key(key, false);
        for (auto it = held.rbegin(); it != held.rend(); ++it) Key(*it, false);
        XSync(d_, False);
    }
    void Key(unsigned long sym, bool down)
    {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
    }
    // Another program takes Ctrl+Alt+<sym> first; true when the server let it.
    bool GrabFirst(unsigned long sym)
    {
        static bool refused;
        refused = false;
        auto old = XSetErrorHandler([](Display*, XErrorEvent* e) {
            if (e->error_code == BadAccess) refused = true;
            return 0;
        });
        XGrabKey(d_, XKeysymToKeycode(d_, sym), ControlMask | Mod1Mask, DefaultRootWindow(d_),
                 False, GrabModeAsync, GrabModeAsync);
        XSync(d_, False);
        XSetErrorHandler(old);
        return !refused;
    }

private:
    Display* d_;
};

struct Pressed {
    int modifiers;
    int vk;
    bool operator==(const Pressed&) const = default;
};

struct X11GlobalHotkeysTest : testing::Test {
    Desktop desktop;
    std::unique_ptr<X11GlobalHotkeys> keys = X11GlobalHotkeys::Open();
    std::vector<Pressed> pressed;

    void SetUp() override
    {
        ASSERT_TRUE(desktop.Get()) << "no X server (the test runs under xvfb-run)";
        ASSERT_TRUE(keys);
        keys->OnHotkey = [this](int m, int vk) { pressed.push_back({m, vk}); };
    }
    bool WaitForPresses(size_t n)
    {
        return test::WaitFor([&] { return pressed.size() >= n; }, 5000);
    }
    // Nothing arrives: a press that should not fire is followed by one that does.
    void ExpectOnly(const std::vector<Pressed>& expected) { EXPECT_EQ(pressed, expected); }
};

}  // namespace

TEST_F(X11GlobalHotkeysTest, ARegisteredCombinationFiresWithAndWithoutNumLockAndCapsLock)
{
    ASSERT_TRUE(keys->Register(1, kCtrlAlt, 'P'));
    ASSERT_TRUE(keys->Register(2, kCtrlAlt, 97));  // Ctrl+Alt+keypad 1
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_p);
    ASSERT_TRUE(WaitForPresses(1));

    desktop.Tap({}, XK_Num_Lock);  // Num Lock on
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_p);
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_KP_1);
    ASSERT_TRUE(WaitForPresses(3)) << "Num Lock on hides the hotkey";
    desktop.Tap({}, XK_Num_Lock);  // off again

    desktop.Tap({}, XK_Caps_Lock);
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_p);
    ASSERT_TRUE(WaitForPresses(4)) << "Caps Lock on hides the hotkey";
    desktop.Tap({}, XK_Caps_Lock);

    // Another modifier held is another combination.
    desktop.Tap({XK_Control_L, XK_Alt_L, XK_Shift_L}, XK_p);
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_KP_1);
    ASSERT_TRUE(WaitForPresses(5));
    ExpectOnly({{kCtrlAlt, 'P'}, {kCtrlAlt, 'P'}, {kCtrlAlt, 97}, {kCtrlAlt, 'P'}, {kCtrlAlt, 97}});
}

TEST_F(X11GlobalHotkeysTest, ACombinationAnotherProgramHoldsIsRefused)
{
    ASSERT_TRUE(desktop.GrabFirst(XK_s));
    EXPECT_FALSE(keys->Register(1, kCtrlAlt, 'S'));
    EXPECT_EQ(keys->GrabCount(), 0u);
    keys->Unregister(1);  // harmless
    // Ours still works beside it, and the other program keeps its key.
    ASSERT_TRUE(keys->Register(2, kCtrlAlt, 'M'));
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_s);
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_m);
    ASSERT_TRUE(WaitForPresses(1));
    ExpectOnly({{kCtrlAlt, 'M'}});
}

TEST_F(X11GlobalHotkeysTest, IdsSharingACombinationShareOneGrabUntilTheLastGoes)
{
    ASSERT_TRUE(keys->Register(1, kCtrlAlt, 'P'));
    ASSERT_TRUE(keys->Register(2, kCtrlAlt, 'P'));
    EXPECT_EQ(keys->GrabCount(), 1u);
    keys->Unregister(1);
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_p);
    ASSERT_TRUE(WaitForPresses(1)) << "the other id lost its grab";
    keys->Unregister(2);
    EXPECT_EQ(keys->GrabCount(), 0u);
    EXPECT_TRUE(desktop.GrabFirst(XK_p)) << "the grab was not given back";
}

TEST_F(X11GlobalHotkeysTest, ModifiersWithoutAKeyOrAKeyWithoutAMappingAreRefused)
{
    EXPECT_FALSE(keys->Register(1, kCtrlAlt, 0));
    EXPECT_FALSE(keys->Register(2, kCtrlAlt, 255));
    EXPECT_EQ(keys->GrabCount(), 0u);
    EXPECT_TRUE(desktop.GrabFirst(XK_q)) << "Ctrl+Alt with any key is still free";
}

TEST_F(X11GlobalHotkeysTest, AChangedKeyboardMappingIsGrabbedAgain)
{
    ASSERT_TRUE(keys->Register(1, kCtrlAlt, 'P'));
    // A mapping change (a layout switch) sends MappingNotify to every client.
    Display* d = desktop.Get();
    const KeyCode code = XKeysymToKeycode(d, XK_p);
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(d, code, 1, &perCode);
    XChangeKeyboardMapping(d, code, perCode, syms, 1);
    XFree(syms);
    XSync(d, False);
    desktop.Tap({XK_Control_L, XK_Alt_L}, XK_p);
    ASSERT_TRUE(WaitForPresses(1));
    EXPECT_EQ(keys->GrabCount(), 1u);
}

// A native Wayland session, or none at all: no X server answers, and every grab is refused.
TEST(GlobalHotkeysWithoutX, EveryGrabIsRefusedSilently)
{
    EXPECT_EQ(X11GlobalHotkeys::Open(":4242"), nullptr);
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    auto keys = CreateGlobalHotkeys();
    ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(keys);
    EXPECT_FALSE(keys->Register(1, kCtrlAlt, 'P'));
    keys->Unregister(1);
}
