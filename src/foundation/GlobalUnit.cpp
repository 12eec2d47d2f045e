#include "foundation/GlobalUnit.h"

#include <unistd.h>

#include <climits>

#include "foundation/Funs.h"
#include "foundation/LogU.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"

// The running executable's version block (every executable that links the foundation carries
// one).
extern "C" const sorvel::TVSFixedFileInfo sorvel_program_version;

namespace sorvel {

namespace {

// Read once, as the process starts: once an update has replaced the file, the system names the
// running program "<name> (deleted)", and a later read would give that name to the logs, the
// version checks and the autostart entry.
const std::string& StartProgramFile()
{
    static const std::string name = [] {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return std::string();
        return std::string(buf, static_cast<size_t>(n));
    }();
    return name;
}

std::string FolderOfProgram()
{
    return ExtractFilePath(ProgramFileName());
}

std::unique_ptr<IMessageBoxes>& InstalledBoxes()
{
    static std::unique_ptr<IMessageBoxes> boxes;
    return boxes;
}

}  // namespace

std::string AppPath = FolderOfProgram();
std::string CurrentLanguage;
uint16_t SystemLangID = 0;
std::string CurrentSkin;
// Site roots until the update manifest names others: the maker's site the program was built with,
// or none, which hides the commands that would open it.
std::string WebSiteUrl = SORVEL_MAKER_SITE;
std::string WebSite2Url = SORVEL_MAKER_SITE;
std::unique_ptr<Registry> GlobalRegistry;

std::string ProgramFileName()
{
    return StartProgramFile();
}

std::string ProgramVersion()
{
    static const std::string version = [] {
        // Read as the bytes stand in the mapped file, not as this build wrote them: a copy whose
        // block was changed after the build tells its own version.
        const volatile TVSFixedFileInfo& block = sorvel_program_version;
        TVSFixedFileInfo info{};
        info.dwSignature = block.dwSignature;
        info.dwFileVersionMS = block.dwFileVersionMS;
        info.dwFileVersionLS = block.dwFileVersionLS;
        return VersionStr(info);
    }();
    return version;
}

void InitAppPath()
{
    AppPath = FolderOfProgram();
}

void SetAppPathForTesting(const std::string& folder)
{
    AppPath = IncludeTrailingPathDelimiter(folder);
}

std::string GetAppPath()
{
    return AppPath;
}
std::string GetIniFileName()
{
    return AppPath + "Sorvel.ini";
}
std::string GetUserIniFileName()
{
    return AppPath + "User.ini";
}
std::string GetLanguagePath()
{
    return AppPath + "Language/";
}
std::string GetSkinsPath()
{
    return AppPath + "Skins/";
}
std::string GetDefaultSkinPath()
{
    return AppPath + "Skins/default/";
}
std::string GetSoundPath()
{
    return AppPath + "Sound/";
}
std::string GetDataPath()
{
    // The folder as spelled on disk: a code stored as "CHS" still finds Data/chs/.
    const auto folder = ResolveName(AppPath + "Data/", CurrentLanguage);
    return (folder ? *folder : AppPath + "Data/" + CurrentLanguage) + "/";
}
std::string GetSysDataFileName()
{
    return GetDataPath() + "data.dat";
}
std::string GetUserDataFileName()
{
    return GetDataPath() + "datauser.dat";
}
std::string GetCachePath()
{
    return AppPath + "temp/cache/";
}

bool IsValidLanguageCode(std::string_view code)
{
    if (code.empty()) return false;
    for (char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string AcceptLanguageCode(std::string_view stored, std::string_view fromSystem)
{
    return std::string(IsValidLanguageCode(stored) ? stored : fromSystem);
}

const std::array<TDefHotkey, 22> DefaultHotkeys = {{
    {"Play", 3, 'P', "Play/Pause"},
    {"Stop", 3, 'S', "Stop"},
    {"Preview", 3, 37, "Previous"},
    {"Next", 3, 39, "Next"},
    {"Mute", 3, 'M', "Mute"},
    {"IncVol", 3, 38, "Increase Volume"},
    {"DecVol", 3, 40, "Decrease Volume"},
    {"Record", 3, 'R', "Record"},
    {"HideAll", 3, 'H', "Hide All"},
    {"Num1", 3, 97, "Channel 1"},
    {"Num2", 3, 98, "Channel 2"},
    {"Num3", 3, 99, "Channel 3"},
    {"Num4", 3, 100, "Channel 4"},
    {"Num5", 3, 101, "Channel 5"},
    {"Num6", 3, 102, "Channel 6"},
    {"Num7", 3, 103, "Channel 7"},
    {"Num8", 3, 104, "Channel 8"},
    {"Num9", 3, 105, "Channel 9"},
    {"Num0", 3, 96, "Channel 10"},
    {"PageUp", 3, 33, "Previous Page of Stations"},
    {"PageDown", 3, 34, "Next Page of Stations"},
    {"Clock", 3, 'T', "Talking Clock"},
}};

std::unique_ptr<IMessageBoxes> SetMessageBoxes(std::unique_ptr<IMessageBoxes> boxes)
{
    std::swap(InstalledBoxes(), boxes);
    return boxes;
}

bool AskYesNo(const std::string& text, QWidget* owner)
{
    auto& boxes = InstalledBoxes();
    return boxes ? boxes->AskYesNo(text, owner) : false;
}

void ShowInfo(const std::string& text, QWidget* owner)
{
    if (auto& boxes = InstalledBoxes()) boxes->ShowInfo(text, owner);
}

void ShowSaveFailure(const std::string& where, const std::string& reason, QWidget* owner)
{
    WriteLog(where + ": " + reason, true);
    ShowInfo("Sorvel cannot save this change.\n\n" + reason + "\n\nThe program folder " +
                 GetAppPath() + " may not be writable. The program goes on without saving.",
             owner);
}

}  // namespace sorvel
