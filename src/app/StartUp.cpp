#include "app/StartUp.h"

#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"
#include "platform/PascalStr.h"

namespace sorvel {

bool FinishSelfUpdate(const std::vector<std::string>& args)
{
    return FinishSelfUpdate(args, ExtractFilePath(ProgramFileName()));
}

}  // namespace sorvel
