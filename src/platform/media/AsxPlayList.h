#pragma once
// The play lists libmpv cannot read: the XML kind (<ref href="..."/> inside entries) and the
// "[Reference]" kind (Ref1=...), stored as .asx, .wax or .wvx.
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// True when the address starts with a network stream scheme (http, https, mms, rtsp, ...).
// Addresses that came from the network must pass this before they are played.
bool IsNetworkStreamAddress(std::string_view address);

// True when the address's path (without query) ends in ".asx", ".wax" or ".wvx".
bool IsAsxPlayListUrl(std::string_view url);

// The addresses the list names, in order, resolved against the list's own address. A list that
// came from the network may only name network streams: a local path or "file:" entry in it is
// dropped, so a remote page cannot make the player open files of this machine.
std::vector<std::string> ParseAsxPlayList(std::string_view text, const std::string& listUrl);

}  // namespace sorvel
