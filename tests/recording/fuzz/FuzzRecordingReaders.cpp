// libFuzzer entry over the tag and frame readers (built by `make fuzz` with clang).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "RecordingReaders.h"

namespace {

// One scratch file in memory for the whole run, removed at the end.
struct Scratch {
    std::string name = "/dev/shm/sorvel-fuzz-recording-XXXXXX";
    Scratch()
    {
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
    }
    ~Scratch() { ::unlink(name.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    sorvel::test::CheckRecordingReaders(data, size, scratch.name);
    return 0;
}
