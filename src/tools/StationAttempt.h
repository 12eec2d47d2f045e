#pragma once
// One muted try of a stream address with an engine of the tool's own, as the checker and the
// record editor make it: the address conventions applied, the engine kept while the kind stays,
// and only the verdict of the latest try reported (playing or failed).
#include <functional>
#include <memory>
#include <string>

#include "engines/EngineFactory.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace sorvel {

class TPlayer;

class TStationAttempt {
public:
    TStationAttempt(IEngineFactory& engines, IDispatcher& dispatcher, const IMonotonicClock& clock);
    ~TStationAttempt();

    // Opens address with the stored kind (the first character of VFormat); false, with nothing
    // started, when the address is empty. An engine that cannot play reports a failure from the
    // queue.
    bool Play(const std::string& address, char kind);
    // Stops the engine; reports of the try are no news any more.
    void Stop();
    // Reports of the try still on their way are dropped.
    void Forget() { ++attempt_; }
    // Whole seconds since the try was opened (or Restart).
    int Seconds() const;
    void Restart() { start_ = clock_.Now(); }
    TPlayer* Engine() const { return engine_.get(); }
    int BitRate() const;

    // The verdict: true when the stream plays, false when it failed.
    std::function<void(bool playing)> OnVerdict;
    // Around the engine's making and opening (a busy cursor), except for local files.
    std::function<void(bool busy)> OnBusy;

private:
    void FreeEngine();

    IEngineFactory& engines_;
    IDispatcher& dispatcher_;
    const IMonotonicClock& clock_;
    std::unique_ptr<TPlayer> engine_;
    char engineKind_ = 0;
    IMonotonicClock::TimePoint start_{};
    int attempt_ = 0, liveAttempt_ = -1;
    Lifetime lifetime_;  // last: queued calls die with the attempt
};

}  // namespace sorvel
