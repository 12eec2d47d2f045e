#pragma once
// Constants fixed when the program is built.
#include <array>
#include <string_view>

namespace sorvel {

// The five update sites, each the upper-case hexadecimal text of an enciphered entry (a site
// address or a bare host name); HexToBytes and DecryptText give the entry back. The entries come
// from the build setting SORVEL_UPDATE_SITES.
extern const std::array<std::string_view, 5> UpdateSites;

}  // namespace sorvel
