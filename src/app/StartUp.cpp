#include "app/StartUp.h"

#include <algorithm>

namespace sorvel {

bool IsFinishUpdateCommandLine(const std::vector<std::string>& args)
{
    if (args.size() < 2) return false;
    const std::string& pid = args[0];
    return !pid.empty() && pid.size() <= 10 &&
           std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool FinishSelfUpdate(const std::vector<std::string>& args)
{
    return IsFinishUpdateCommandLine(args);
}

}  // namespace sorvel
