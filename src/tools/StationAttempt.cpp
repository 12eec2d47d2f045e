#include "tools/StationAttempt.h"

#include <filesystem>

#include "engines/PlayerU.h"
#include "engines/StreamUrlParserUnit.h"

namespace sorvel {

TStationAttempt::TStationAttempt(IEngineFactory& engines, IDispatcher& dispatcher,
                                 const IMonotonicClock& clock)
    : engines_(engines), dispatcher_(dispatcher), clock_(clock), start_(clock.Now())
{
}

TStationAttempt::~TStationAttempt()
{
    if (engine_) engine_->OnStateChange = nullptr;
}

bool TStationAttempt::Play(const std::string& address, char kind)
{
    if (address.empty()) return false;
    start_ = clock_.Now();
    std::error_code ec;
    const bool local = std::filesystem::is_regular_file(address, ec);
    const auto busy = [this](bool on) {
        if (OnBusy) OnBusy(on);
    };
    if (!local) busy(true);
    const TPlayAddress resolved = ResolvePlayAddress(address, kind, local);
    char k = resolved.Kind;
    // RealPlayer streams of the web are played through the web-page engine.
    if (k == skReal && !local) k = skWebReal;
    if (engine_ && engineKind_ != k) FreeEngine();
    if (!engine_) {
        engine_ = engines_.CreateEngine(k);
        engineKind_ = k;
        if (engine_)
            engine_->OnStateChange = [this](TPlayer*, int state) {
                if (liveAttempt_ != attempt_ || !OnVerdict) return;
                if (state == psPlaying || state == psError) {
                    ++attempt_;  // one verdict a try
                    OnVerdict(state == psPlaying);
                }
            };
    }
    const int attempt = ++attempt_;
    if (!engine_ || !engine_->IsReady()) {
        // Judged from the queue, so the caller's next step never runs inside this one.
        FreeEngine();
        dispatcher_.Post(lifetime_.Token(), [this, attempt] {
            if (attempt == attempt_ && OnVerdict) {
                ++attempt_;
                OnVerdict(false);
            }
        });
        busy(false);
        return true;
    }
    engines_.SetPage(*engine_, resolved.PageUrl, k);
    engine_->SetMute(true);
    engine_->SetVolume(0);
    engine_->ShowVideo = false;
    start_ = clock_.Now();
    // Reports queued before this marker belong to the last try.
    dispatcher_.Post(lifetime_.Token(), [this, attempt] { liveAttempt_ = attempt; });
    engine_->Open(resolved.StreamUrl);
    busy(false);
    return true;
}

void TStationAttempt::Stop()
{
    ++attempt_;
    if (engine_) engine_->Stop();
}

int TStationAttempt::Seconds() const
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(clock_.Now() - start_).count());
}

int TStationAttempt::BitRate() const
{
    return engine_ ? engine_->GetBitRate() : 0;
}

void TStationAttempt::FreeEngine()
{
    if (!engine_) return;
    engine_->OnStateChange = nullptr;
    // The engine may be the one reporting right now: it goes once its report is done.
    engine_.release()->deleteLater();
}

}  // namespace sorvel
