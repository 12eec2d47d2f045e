/*
 * Throws the list templates' range error, with the bad index in its text.
 */
#include "zip/ZipCntn.h"

namespace sorvel {

void RaiseIndexError(long long index)
{
    throw EListError("Index " + std::to_string(index) + " is out of range");
}

}  // namespace sorvel
