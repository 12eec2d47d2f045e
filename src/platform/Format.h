#pragma once
// Formats user-interface texts that hold %s, %d and %%. A translated text whose placeholders do
// not fit the arguments (count or kind) is replaced by the fallback (the English default);
// nothing here can crash on a bad translation.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace sorvel {

using FormatArg = std::variant<int64_t, std::string>;

// Formats text with args; when text does not fit, formats fallback; when neither fits,
// returns fallback as it stands.
std::string FormatUI(std::string_view text, std::initializer_list<FormatArg> args,
                     std::string_view fallback);
// True when text's placeholders match args in count and kind.
bool FormatFits(std::string_view text, std::initializer_list<FormatArg> args);

}  // namespace sorvel
