#pragma once
// Power-off must never really happen in a test: this one counts the requests and answers as told.
#include "foundation/CommonU.h"

namespace sorvel::test {

class FakeSystemShutdown final : public ISystemShutdown {
public:
    bool ShutdownWindows() override
    {
        ++Calls;
        return Accept;
    }
    bool Accept = true;
    int Calls = 0;
};

}  // namespace sorvel::test
