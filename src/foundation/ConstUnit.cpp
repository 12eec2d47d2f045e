#include "foundation/ConstUnit.h"

namespace sorvel {

const std::array<std::string_view, 5> UpdateSites = {
#include "UpdateSites.inc"
};

}  // namespace sorvel
