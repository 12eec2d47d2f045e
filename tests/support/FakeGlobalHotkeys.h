#pragma once
// Global hotkeys without a desktop: registrations are kept, and a test "presses" a combination.
#include <map>
#include <set>
#include <utility>

#include "platform/hotkeys/GlobalHotkeys.h"

namespace sorvel::test {

class FakeGlobalHotkeys final : public IGlobalHotkeys {
public:
    bool Register(int id, int modifiers, int vk) override
    {
        if (NoServer || vk <= 0 || Taken.count({modifiers, vk})) return false;
        Registered[id] = {modifiers, vk};
        return true;
    }
    void Unregister(int id) override { Registered.erase(id); }
    bool Available() const override { return !NoServer; }
    // No X server: every combination is refused, none held by another program.
    bool NoServer = false;
    // Another program's combinations: refused.
    std::set<std::pair<int, int>> Taken;
    std::map<int, std::pair<int, int>> Registered;
    void Press(int modifiers, int vk)
    {
        for (const auto& [id, c] : Registered)
            if (c == std::make_pair(modifiers, vk)) {
                if (OnHotkey) OnHotkey(modifiers, vk);
                return;
            }
    }
};

}  // namespace sorvel::test
