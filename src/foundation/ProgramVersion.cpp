// The program's own fixed-version block, found by GetFileVersionStr in the executable's bytes.
// Every executable that links the foundation library carries it (the library's link options
// keep this object), so the running program can tell its version.
#include <cstdint>

#include "foundation/Funs.h"

#ifndef SORVEL_VERSION_MAJOR
#error "the build passes the program version"
#endif

namespace {

constexpr uint32_t kVersionMS = (uint32_t{SORVEL_VERSION_MAJOR} << 16) | SORVEL_VERSION_MINOR;
constexpr uint32_t kVersionLS = (uint32_t{SORVEL_VERSION_PATCH} << 16) | SORVEL_VERSION_TWEAK;

}  // namespace

extern "C" {
extern const sorvel::TVSFixedFileInfo sorvel_program_version;
[[gnu::used,
  gnu::section(".sorvel_version")]] const sorvel::TVSFixedFileInfo sorvel_program_version = {
    sorvel::kFixedFileInfoSignature,
    sorvel::kFixedFileInfoStrucVersion,
    kVersionMS,
    kVersionLS,
    kVersionMS,  // product version
    kVersionLS,
    0x3F,  // file flags mask
    0,     // file flags
    0,     // operating system
    1,     // file type: application
    0,     // subtype
    0,     // date
    0,
};
}
