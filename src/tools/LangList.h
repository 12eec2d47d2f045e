#pragma once
// Language names for the station editor's language box when no language.txt exists: the user's
// own language first, then the base names of a fixed table of languages, each once.
#include <string>
#include <vector>

namespace sorvel {

// The name up to its first "(" (a blank before it stays), trimmed.
std::string BaseLanguageName(const std::string& name);
// userLanguage: the name of the user's default language ("" for the system's).
std::vector<std::string> FillLanguageNames(const std::string& userLanguage = "");

}  // namespace sorvel
