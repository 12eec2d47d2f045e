#pragma once
// The program folder and every well-known path under it, and the few process-wide values many
// windows share. Paths are computed on every call, so a language change takes effect at once.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Registry.h"

namespace sorvel {

// The program folder with a trailing "/": the folder of /proc/self/exe, set once at start.
extern std::string AppPath;
extern std::string CurrentLanguage;
extern uint16_t SystemLangID;
extern std::string CurrentSkin;
extern std::string WebSiteUrl;
extern std::string WebSite2Url;
// The one registry store; made and freed by the main window.
extern std::unique_ptr<Registry> GlobalRegistry;

// Sets AppPath from the running executable (called at start; tests point it elsewhere).
void InitAppPath();
void SetAppPathForTesting(const std::string& folder);

std::string GetAppPath();
std::string GetIniFileName();      // Sorvel.ini
std::string GetUserIniFileName();  // User.ini
std::string GetLanguagePath();     // Language/
std::string GetSkinsPath();        // Skins/
std::string GetDefaultSkinPath();  // Skins/default/
std::string GetSoundPath();        // Sound/
std::string GetDataPath();         // Data/<CurrentLanguage>/
std::string GetSysDataFileName();  // Data/<lang>/data.dat
std::string GetUserDataFileName(); // Data/<lang>/datauser.dat
std::string GetCachePath();        // temp/cache/

struct TDefHotkey {
    const char* Name;
    int Modifiers;  // 1 Alt, 2 Ctrl, 4 Shift
    int Key;        // virtual-key code
    const char* Caption;
};
extern const std::array<TDefHotkey, 22> DefaultHotkeys;

}  // namespace sorvel
