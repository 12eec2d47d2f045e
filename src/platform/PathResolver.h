#pragma once
// Names that come from data (skin folders, group files, archive entries, language codes) are
// relative names under a known folder. They are refused when absolute or holding a ".." part,
// and found case-insensitively when the exact name is missing.
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

// False for "", an absolute name ("/x", "\x", "C:x"), one with a ".." part or one holding a
// control character (a line break, a zero byte); "/" and "\" both separate parts.
bool IsSafeRelativeName(std::string_view name);
// folder + name with each part matched exactly, or else case-insensitively; nullopt when the
// name is unsafe. When a part does not exist, the rest is appended as given (so the result can
// name a file to create).
std::optional<std::string> ResolveName(std::string_view folder, std::string_view name);
// As ResolveName, but nullopt unless the result exists.
std::optional<std::string> FindExisting(std::string_view folder, std::string_view name);

}  // namespace sorvel
