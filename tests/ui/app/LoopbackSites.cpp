// The update sites of the program the update test runs: all on the test's loopback site.
#include "foundation/ConstUnit.h"

namespace sorvel {

const std::array<std::string_view, 5> UpdateSites = {
#include "LoopbackSites.inc"
};

}  // namespace sorvel
