#pragma once
// What the program decides before any window exists: whether this process is a staged copy
// finishing a self-update.
#include <string>
#include <vector>

namespace sorvel {

// The staged copy is started with the old process's id and the install folder. The id must be a
// number, so arguments meant for Qt ("-platform xcb") never end a normal start.
bool IsFinishUpdateCommandLine(const std::vector<std::string>& args);

// Handles the finish-update mode (network/SelfUpdateU.h) for the running program; true when the
// process is to end now.
bool FinishSelfUpdate(const std::vector<std::string>& args);

}  // namespace sorvel
