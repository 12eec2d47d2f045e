#pragma once
// The hotkeys' rows as the main window's commands.
#include "ui/hotkeys/HotkeyService.h"

namespace sorvel {

class TMainController;

class TMainHotkeyCommands final : public IHotkeyCommands {
public:
    explicit TMainHotkeyCommands(TMainController& main) : main_(main) {}
    void RunHotkey(int row, bool inWindow) override;

private:
    TMainController& main_;
};

}  // namespace sorvel
