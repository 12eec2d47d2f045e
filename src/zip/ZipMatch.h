#pragma once
// Wildcard matching of entry names: "?" one character, "*" any run, "<a-c>" a set ("<!..>" or
// "<^..>" negated), "*<set>" a run of set members only. Case is ignored (ASCII).
#include <string_view>

namespace sorvel {

// 1 match, 2 pattern ended before the text, 3 text ended before the pattern (or a star's set
// refused a character), 4 a character outside a set, 5 a literal differs, 6 malformed pattern.
int WildMatch(std::string_view pattern, std::string_view text);
inline bool IsMatch(std::string_view pattern, std::string_view text)
{
    return WildMatch(pattern, text) == 1;
}

}  // namespace sorvel
