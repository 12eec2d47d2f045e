#pragma once
// The program folder and every well-known path under it, and the few process-wide values many
// windows share. Paths are computed on every call, so a language change takes effect at once.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Registry.h"

class QWidget;

namespace sorvel {

// The program folder with a trailing "/": the folder of the program file, set once at start.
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
// The full name of the running executable as the process started (/proc/self/exe resolved
// then): the name stays the program's after an update has replaced the file.
std::string ProgramFileName();
// The version of the running program ("a.b.c.d"), from the version block it carries in memory:
// the version that runs, whatever has replaced its file since it started.
std::string ProgramVersion();

std::string GetAppPath();
std::string GetIniFileName();       // Sorvel.ini
std::string GetUserIniFileName();   // User.ini
std::string GetLanguagePath();      // Language/
std::string GetSkinsPath();         // Skins/
std::string GetDefaultSkinPath();   // Skins/default/
std::string GetSoundPath();         // Sound/
std::string GetDataPath();          // Data/<CurrentLanguage>/
std::string GetSysDataFileName();   // Data/<lang>/data.dat
std::string GetUserDataFileName();  // Data/<lang>/datauser.dat
std::string GetCachePath();         // temp/cache/

// A language code becomes part of file names and site addresses, so only [A-Za-z0-9_-]+ is a
// code at all.
bool IsValidLanguageCode(std::string_view code);
// The code stored in User.ini when it is a valid code, else the one chosen from the system.
std::string AcceptLanguageCode(std::string_view stored, std::string_view fromSystem);

struct TDefHotkey {
    const char* Name;
    int Modifiers;  // 1 Alt, 2 Ctrl, 4 Shift
    int Key;        // virtual-key code
    const char* Caption;
};
extern const std::array<TDefHotkey, 22> DefaultHotkeys;

// The question and information boxes. The application installs the real (Qt) boxes; logic under
// test installs a fake. Without any installed, AskYesNo answers No and ShowInfo shows nothing.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Yes/No with the question icon, captioned UIStr[0]; true only when Yes was chosen.
    virtual bool AskYesNo(const std::string& text, QWidget* owner) = 0;
    // OK with the information icon, captioned UIStr[1].
    virtual void ShowInfo(const std::string& text, QWidget* owner) = 0;
};

// Installs the boxes used by AskYesNo and ShowInfo (nullptr: none); returns the previous ones.
std::unique_ptr<IMessageBoxes> SetMessageBoxes(std::unique_ptr<IMessageBoxes> boxes);
bool AskYesNo(const std::string& text, QWidget* owner = nullptr);
void ShowInfo(const std::string& text, QWidget* owner = nullptr);
// A file the program could not write (reason: what the writer said): logged under where, and the
// user told in one box; the program goes on with what it holds. Never from a destructor.
void ShowSaveFailure(const std::string& where, const std::string& reason, QWidget* owner = nullptr);

}  // namespace sorvel
