/*
 * Holds the user's combination for each row and turns a press into a row number for the command
 * sink. Row numbers tie everything together: Hotkeys runs parallel to DefaultHotkeys, and a row
 * registers under its number plus one. Loading must come before registering, since it zeroes the
 * ids by which UnregisterHotkeys finds what to release. Presses from the desktop arrive through
 * OnHotkey, those from the windows through FormKeyDown.
 */
#include "ui/hotkeys/HotkeyService.h"

#include <string>

#include "platform/PascalStr.h"
#include "platform/hotkeys/KeyTable.h"

namespace sorvel {

namespace {

constexpr const char* kSection = "Hotkeys";

}  // namespace

// Record and HideAll are tested before the volume rows.
const std::array<int, kHotkeyCount> HotkeyMatchOrder = {
    hkPlay,   hkStop, hkPreview, hkNext,   hkMute,     hkRecord, hkHideAll, hkIncVol,
    hkDecVol, hkNum1, hkNum2,    hkNum3,   hkNum4,     hkNum5,   hkNum6,    hkNum7,
    hkNum8,   hkNum9, hkNum0,    hkPageUp, hkPageDown, hkClock};

THotkeyService::THotkeyService(std::unique_ptr<IGlobalHotkeys> keys,
                               std::unique_ptr<IHotkeyCommands> commands, bool& enabled)
    : keys_(std::move(keys)), commands_(std::move(commands)), enabled_(enabled)
{
    keys_->OnHotkey = [this](int modifiers, int key) { WMHotKey(modifiers, key); };
}

THotkeyService::~THotkeyService()
{
    // The callback captures this, and commands_ is destroyed before keys_, so a press delivered
    // during the teardown must find no callback.
    keys_->OnHotkey = nullptr;
}

void THotkeyService::LoadHotkeys()
{
    LoadHotkeys(IniFile(GetUserIniFileName()));
}

void THotkeyService::SaveHotkeys()
{
    IniFile ini(GetUserIniFileName());
    SaveHotkeys(ini);
}

void THotkeyService::LoadHotkeys(const IniFile& ini)
{
    for (int i = 0; i < kHotkeyCount; ++i) {
        THotkey& h = Hotkeys[i];
        const TDefHotkey& def = DefaultHotkeys[i];
        h.Id = 0;
        const std::string s = ini.ReadString(kSection, def.Name, "");
        // Present but empty: the user cleared the row.
        if (s.empty() && ini.ValueExists(kSection, def.Name)) continue;
        const auto comma = s.find(',');
        // "2,37" gives modifiers 2 and key 37. Each half falls back by itself: "2" alone keeps
        // modifiers 2 and takes the default key, and a missing entry takes both defaults.
        h.Modifiers = StrToIntDef(s.substr(0, comma), def.Modifiers);
        h.Key = StrToIntDef(comma == std::string::npos ? "" : s.substr(comma + 1), def.Key);
    }
}

void THotkeyService::SaveHotkeys(IniFile& ini) const
{
    for (int i = 0; i < kHotkeyCount; ++i) SaveHotkey(ini, i);
}

void THotkeyService::SaveHotkey(IniFile& ini, int row) const
{
    ini.WriteString(
        kSection, DefaultHotkeys.at(row).Name,
        std::to_string(Hotkeys.at(row).Modifiers) + "," + std::to_string(Hotkeys.at(row).Key));
}

void THotkeyService::RegisterHotkeys()
{
    std::vector<int> refused;
    for (int i = 0; i < kHotkeyCount; ++i) {
        THotkey& h = Hotkeys[i];
        h.Id = 0;
        // Modifiers without a key are never taken: the grab would hold every key with them.
        if (h.Key <= 0) continue;
        h.Id = i + 1;
        // A combination another program holds stays unusable; the row keeps its id.
        if (!keys_->Register(h.Id, h.Modifiers, h.Key)) refused.push_back(i);
    }
    if (OnRegistered && keys_->Available()) OnRegistered(refused);
}

void THotkeyService::UnregisterHotkeys()
{
    // Refused rows kept their ids, so they are released as well.
    for (THotkey& h : Hotkeys)
        if (h.Id != 0) keys_->Unregister(h.Id);
}

void THotkeyService::SetEnabledHotkeys(bool value)
{
    enabled_ = value;
    // Release goes by id, not by combination, so a row whose keys were just changed still gives up
    // its old ones.
    UnregisterHotkeys();
    if (value) RegisterHotkeys();
}

void THotkeyService::WMHotKey(int modifiers, int key)
{
    if (!enabled_) return;
    for (int row : HotkeyMatchOrder) {
        if (Hotkeys[row].Modifiers == modifiers && Hotkeys[row].Key == key) {
            commands_->RunHotkey(row, false);
            return;
        }
    }
}

bool THotkeyService::FormKeyDown(int key, int modifiers)
{
    // The row's own modifiers play no part here: a row set to Ctrl+Alt+X also acts on Ctrl+X. Key
    // 0 must be turned away, as it would match a row without a key.
    if (modifiers != kModCtrl || key <= 0) return false;
    for (int row : HotkeyMatchOrder) {
        if (Hotkeys[row].Key == key) {
            commands_->RunHotkey(row, true);
            return true;
        }
    }
    return false;
}

}  // namespace sorvel
