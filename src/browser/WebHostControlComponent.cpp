/*
 * Saves the calling thread's floating-point environment once in process-wide storage, then either
 * restores it or clears the flags and, under glibc, masks the traps.
 */
#include "browser/WebHostControlComponent.h"

#include <cfenv>

namespace sorvel {

namespace {

struct SavedFenv {
    std::fenv_t env{};
    bool saved = false;
};

SavedFenv& Saved()
{
    static SavedFenv saved;
    return saved;
}

}  // namespace

void InitWebHostProcess()
{
    SavedFenv& s = Saved();
    // A failed fegetenv leaves saved false, so a later call tries again.
    if (!s.saved) s.saved = std::fegetenv(&s.env) == 0;
}

void SetFloatingPointExceptions(bool enabled)
{
    SavedFenv& s = Saved();
    if (enabled) {
        if (s.saved) std::fesetenv(&s.env);
        return;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

}  // namespace sorvel
