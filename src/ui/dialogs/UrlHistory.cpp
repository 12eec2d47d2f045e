/*
 * Reads, reorders and writes the address list in separate steps; the list in memory may outgrow
 * kUrlHistorySize, since only loading and saving apply the limit.
 */
#include "ui/dialogs/UrlHistory.h"

#include <algorithm>
#include <filesystem>

#include "platform/IniFile.h"
#include "platform/PascalStr.h"

namespace sorvel {

namespace {
constexpr const char* kSection = "UserUrl";
}

std::vector<std::string> LoadUrlHistory(const std::string& userIniFile)
{
    std::vector<std::string> history;
    std::error_code ec;
    // With the error code, a failed check counts as a missing file instead of throwing.
    if (!std::filesystem::exists(userIniFile, ec)) return history;
    const IniFile user(userIniFile);
    for (int i = 0; i < kUrlHistorySize; ++i) {
        // Blank values are skipped and leave no gap: keys 0 and 2 filled give entries 0 and 1.
        std::string value = Trim(user.ReadString(kSection, std::to_string(i), ""));
        if (!value.empty()) history.push_back(std::move(value));
    }
    return history;
}

void SaveUrlHistory(const std::string& userIniFile, const std::vector<std::string>& history)
{
    IniFile user(userIniFile);
    const int count = std::min<int>(kUrlHistorySize, static_cast<int>(history.size()));
    for (int i = 0; i < count; ++i) user.WriteString(kSection, std::to_string(i), history[i]);
}

void AddUrlToHistory(std::vector<std::string>& history, const std::string& address)
{
    if (address.empty()) return;
    if (auto it = std::find(history.begin(), history.end(), address); it != history.end())
        history.erase(it);
    history.insert(history.begin(), address);
}

}  // namespace sorvel
