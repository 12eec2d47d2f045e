#pragma once
// One input for the tag and frame readers: the bytes become a file, both readers read it, and a
// tag written into it must read back and leave the rest of the file as it was. A broken promise
// aborts, so both the fuzzer and the mutation test see it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvel::test {

// scratchFile: where the bytes are put (overwritten).
void CheckRecordingReaders(const uint8_t* data, size_t size, const std::string& scratchFile);

}  // namespace sorvel::test
