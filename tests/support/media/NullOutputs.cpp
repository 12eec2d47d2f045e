/*
 * Builds player options with null sound output, the caller's video output and default network
 * settings.
 */
#include "support/media/NullOutputs.h"

namespace sorvel::test {

WmpControlOptions NullOutputOptions(const char* videoOut)
{
    WmpControlOptions options;
    options.ao = "null";
    options.vo = videoOut;
    options.netSettings = [] { return MpvNetSettings{}; };
    return options;
}

}  // namespace sorvel::test
