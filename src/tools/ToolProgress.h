#pragma once
// How a long run of a station tool reports its progress: the window moves its bar and keeps its
// events flowing (so Esc or a close is heard), the run checks the cancel flag after each step.
#include <atomic>
#include <functional>

namespace sorvel {

struct TToolProgress {
    // position of maximum; called once per record, line or node.
    std::function<void(int position, int maximum)> Step;
    bool Cancelled() const { return cancelled; }
    void Cancel() { cancelled = true; }
    void Reset() { cancelled = false; }
    void Report(int position, int maximum) const
    {
        if (Step) Step(position, maximum);
    }

    bool cancelled = false;
};

}  // namespace sorvel
