#pragma once
// Power-off through logind's PowerOff call on the system bus. Only main() makes one.
#include "platform/system/SystemShutdown.h"

namespace sorvel {

class LogindShutdown final : public ISystemShutdown {
public:
    // Not interactive: without the right to power off, logind refuses instead of asking.
    bool ShutdownWindows() override;
};

}  // namespace sorvel
