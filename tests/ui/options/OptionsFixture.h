#pragma once
// A temporary program folder for the options: User.ini, the registry store, the log-on start
// folder, the settings and hotkeys of a running program, and the files' values as a map so a test
// sees exactly which keys changed.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "foundation/GlobalUnit.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
#include "support/FakeGlobalHotkeys.h"
#include "support/TempDir.h"
#include "ui/hotkeys/HotkeyService.h"
#include "ui/options/OptionsModel.h"

namespace sorvel::test {

// "[section]key" -> value of an ini-style file (User.ini and the registry store alike).
inline std::map<std::string, std::string> FileValues(const std::string& file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line;
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[LowerCase(section) + LowerCase(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return values;
}

// The keys added, removed or changed between two snapshots, in order.
inline std::string ChangedKeys(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after)
{
    std::string changed;
    auto note = [&](const std::string& k) { changed += (changed.empty() ? "" : " ") + k; };
    for (const auto& [k, v] : after)
        if (auto it = before.find(k); it == before.end() || it->second != v) note(k);
    for (const auto& [k, v] : before)
        if (!after.count(k)) note("-" + k);
    return changed;
}

class NoHotkeyCommands final : public IHotkeyCommands {
public:
    void RunHotkey(int, bool) override {}
};

struct OptionsProgram {
    TempDir dir;
    TMainSettings settings;
    TPlaybackOptions playback;
    FakeGlobalHotkeys* keys = nullptr;
    std::unique_ptr<THotkeyService> hotkeys;

    OptionsProgram()
    {
        SetAppPathForTesting(dir.Path());
        GlobalRegistry = std::make_unique<Registry>(dir.File("registry.ini"));
        WriteBytes(dir.File("User.ini"), "[Options]\r\nAutoPlay=0\r\n[Hotkeys]\r\nPlay=3,80\r\n");
        auto fake = std::make_unique<FakeGlobalHotkeys>();
        keys = fake.get();
        hotkeys = std::make_unique<THotkeyService>(
            std::move(fake), std::make_unique<NoHotkeyCommands>(), settings.Options.EnabledHotkeys);
        hotkeys->LoadHotkeys(IniFile(dir.File("User.ini")));
    }
    ~OptionsProgram() { GlobalRegistry.reset(); }

    TOptionsPlaces Places()
    {
        TOptionsPlaces p;
        p.Settings = &settings;
        p.Playback = &playback;
        p.Hotkeys = hotkeys.get();
        p.UserIni = dir.File("User.ini");
        p.AutostartFile = dir.File("config/autostart/sorvel.desktop");
        p.ProgramFile = dir.File("Sorvel");
        p.Title = "Sorvel";
        return p;
    }
    std::string UserIni() { return dir.File("User.ini"); }
    std::string Store() { return dir.File("registry.ini"); }
};

}  // namespace sorvel::test
