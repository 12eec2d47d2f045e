#pragma once
// The open-location dialog's address history: User.ini [UserUrl] "0".."9", newest first.
#include <string>
#include <vector>

namespace sorvel {

constexpr int kUrlHistorySize = 10;

// The non-empty, trimmed values of keys "0".."9" in order; empty when the file does not exist.
std::vector<std::string> LoadUrlHistory(const std::string& userIniFile);
// Writes entry i as key "i" while i < 10 and i < the number of entries; keys beyond the list
// keep their old values. The file is made when missing.
void SaveUrlHistory(const std::string& userIniFile, const std::vector<std::string>& history);
// The address moves to the top: an entry equal to it (exactly) leaves its place, otherwise it is
// added. An empty address changes nothing.
void AddUrlToHistory(std::vector<std::string>& history, const std::string& address);

}  // namespace sorvel
