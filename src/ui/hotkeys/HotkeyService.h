#pragma once
// The 22 global hotkeys of the main window: the user's combination for each row of
// DefaultHotkeys, kept in User.ini [Hotkeys] as "modifiers,key" (1 Alt, 2 Ctrl, 4 Shift, and a
// virtual-key code), registered with the desktop while enabled, and matched to the row's command
// when pressed anywhere - or, with Ctrl alone, while the main or playlist window has the focus.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "ui/seams/HotkeySeam.h"

namespace sorvel {

// Rows of DefaultHotkeys.
enum THotkeyRow {
    hkPlay,
    hkStop,
    hkPreview,
    hkNext,
    hkMute,
    hkIncVol,
    hkDecVol,
    hkRecord,
    hkHideAll,
    hkNum1,
    hkNum2,
    hkNum3,
    hkNum4,
    hkNum5,
    hkNum6,
    hkNum7,
    hkNum8,
    hkNum9,
    hkNum0,
    hkPageUp,
    hkPageDown,
    hkClock
};
inline constexpr int kHotkeyCount = 22;

// What a row does. inWindow: pressed with Ctrl alone in the main or playlist window (HideAll
// then hides the main window only).
class IHotkeyCommands {
public:
    virtual ~IHotkeyCommands() = default;
    virtual void RunHotkey(int row, bool inWindow) = 0;
};

struct THotkey {
    int Id = 0;  // registered under this id; 0 when not registered
    int Modifiers = 0;
    int Key = 0;
};

// The order rows are matched in, so that of two rows with one combination the earlier here acts.
extern const std::array<int, kHotkeyCount> HotkeyMatchOrder;

class THotkeyService final : public IHotkeyService {
public:
    // enabled: the EnabledHotkeys option, read on every press and written by SetEnabledHotkeys.
    THotkeyService(std::unique_ptr<IGlobalHotkeys> keys, std::unique_ptr<IHotkeyCommands> commands,
                   bool& enabled);
    ~THotkeyService() override;

    // Written by the options dialog before it calls SetEnabledHotkeys.
    std::array<THotkey, kHotkeyCount> Hotkeys;

    // From and to User.ini.
    void LoadHotkeys() override;
    void SaveHotkeys() override;
    void LoadHotkeys(const IniFile& ini);
    void SaveHotkeys(IniFile& ini) const;
    // One row only (the options dialog writes the rows the user changed).
    void SaveHotkey(IniFile& ini, int row) const;
    void RegisterHotkeys() override;
    void UnregisterHotkeys() override;
    void SetEnabledHotkeys(bool value);

    // After registering on a desktop that takes hotkeys: the rows whose combination it refused
    // (another program holds it), in row order; empty when every row was taken.
    std::function<void(const std::vector<int>& rows)> OnRegistered;

    // A registered combination was pressed.
    void WMHotKey(int modifiers, int key);
    // A key pressed in the main or playlist window with these modifiers; true when a row acted.
    bool FormKeyDown(int key, int modifiers);

private:
    std::unique_ptr<IGlobalHotkeys> keys_;
    std::unique_ptr<IHotkeyCommands> commands_;
    bool& enabled_;
};

}  // namespace sorvel
