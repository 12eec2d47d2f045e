#include "ui/video/VideoController.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "engines/PlayerU.h"
#include "engines/ProxyU.h"
#include "engines/StreamUrlParserUnit.h"
#include "foundation/Funs.h"
#include "foundation/LogU.h"
#include "foundation/StartMarks.h"
#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"

namespace sorvel {

TVideoController::TVideoController(Services services) : s_(std::move(services))
{
    if (!s_.fetchPage) s_.fetchPage = DefaultUrlTextFetcher();
    if (!s_.netSettings)
        s_.netSettings = [](TEngineClass engine) { return PlayerNetSettings(engine); };
}

TVideoController::~TVideoController()
{
    s_.checkTimer.SetEnabled(false);
    FreeEngine();
}

// ---- choosing what plays ----

void TVideoController::PlayStation(int id)
{
    // Read into temporaries: a station that cannot be loaded leaves the current one untouched.
    TStationRecord record;
    std::vector<std::string> urls;
    std::string table;
    if (!LoadStation(s_.store, id, record, urls, &table)) return;
    stoppedByUser_ = false;
    reconnectAttempts_ = 0;
    hasPlayed_ = false;
    listFailures_ = 0;
    record_ = std::move(record);
    recordTable_ = std::move(table);
    urls_ = std::move(urls);
    urlIndex_ = 0;
    currentKind_ = StationKind(record_);
    CurrentStation = id;
    PlayCurURL();
}

void TVideoController::PlayUrl(const std::string& url, const std::string& title, char kind)
{
    CurrentStation = 0;
    record_ = {};
    record_.VRadioName = title;
    urls_ = {url};
    urlIndex_ = 0;
    currentKind_ = kind;
    PlayCurURL();
}

void TVideoController::PlayFile(const std::string& fileName)
{
    stoppedByUser_ = false;
    record_ = {};
    urls_ = {fileName};
    urlIndex_ = 0;
    currentKind_ = '0';
    PlayCurURL();
}

void TVideoController::PlayPlayListItem()
{
    listFailures_ = 0;
    PlayListEntry();
}

void TVideoController::PlayListEntry()
{
    const std::string item = s_.localList.GetListItem();
    if (IsExistingFile(item)) {
        CurrentStation = -1;
        PlayFile(item);
        return;
    }
    s_.display.SetTitle(ExtractFileTitle(item), item);
    StopPlay();
}

void TVideoController::StepPlayList(int answer)
{
    if (answer > 0)
        PlayStation(answer);
    else if (answer < 0)
        PlayListEntry();
}

void TVideoController::PlayNext(int mode)
{
    listFailures_ = 0;
    StepPlayList(s_.playList.PlayNext(mode));
}

void TVideoController::PlayPrevious()
{
    listFailures_ = 0;
    StepPlayList(s_.playList.PlayPrevious());
}

void TVideoController::StartPlay()
{
    stoppedByUser_ = false;
    reconnectAttempts_ = 0;
    if (CurrentStation > 0)
        PlayStation(CurrentStation);
    else if (CurrentStation == 0)
        PlayCurURL();
    else
        PlayPlayListItem();
}

// ---- play, pause, stop and the engine settings ----

void TVideoController::PlayPause()
{
    if (!engine_)
        StartPlay();
    else if (engine_->IsPlaying())
        engine_->Pause();
    else if (engine_->State == psPaused)
        engine_->Play();
    else
        StartPlay();
}

void TVideoController::Pause()
{
    if (engine_) engine_->Pause();
}

void TVideoController::StopPlay()
{
    stoppedByUser_ = true;
    reconnectCountdown_ = 0;
    hasPlayed_ = false;
    opening_ = false;
    s_.checkTimer.SetEnabled(false);
    if (engine_) engine_->Stop();
    s_.display.ShowStopped(true);
    s_.sounds.StopSound();
    s_.display.RequestWorkingSetTrim();
}

void TVideoController::SetVolume(int value)
{
    volume_ = std::clamp(value, 0, 100);
    if (engine_) engine_->SetVolume(volume_);
    s_.display.ShowVolume(volume_, mute_);
}

void TVideoController::SetBalance(int value)
{
    balance_ = value;
    if (engine_) engine_->SetBalance(balance_);
}

void TVideoController::SetMute(bool value)
{
    mute_ = value;
    if (engine_) engine_->SetMute(mute_);
    s_.display.ShowVolume(volume_, mute_);
}

bool TVideoController::IsPlaying() const
{
    return engine_ && engine_->IsPlaying();
}

bool TVideoController::HasDuration() const
{
    return engine_ && engine_->Duration >= 1;
}

void TVideoController::SeekFraction(double fraction)
{
    const double duration = engine_ ? engine_->Duration : 0;
    if (Seeking) {
        s_.display.ShowElapsed(
            SecondsToTimeStr(static_cast<int>(std::lround(duration * fraction / 1000.0))));
        return;
    }
    if (engine_) engine_->SetPosition(static_cast<int>(std::lround(duration * fraction)));
}

void TVideoController::UpdatePositionBar()
{
    if (engine_ && engine_->State == psPlaying && engine_->Duration > 0)
        s_.display.SetProgressPosition(static_cast<double>(engine_->GetPosition()) /
                                       engine_->Duration);
    else
        s_.display.SetProgressPosition(0);
}

// ---- the address kept between runs, the name of what plays ----

std::string TVideoController::GetUserUrl() const
{
    if (CurrentStation < 1 && !urls_.empty())
        return std::string(1, currentKind_) + "," + urls_.front();
    return {};
}

void TVideoController::SetUserUrl(const std::string& s)
{
    if (s.empty()) return;
    // Only the first comma separates the kind: an address may hold commas of its own.
    const size_t comma = s.find(',');
    const std::string first = s.substr(0, comma);
    std::string address;
    if (first.size() == 1) {
        currentKind_ = first[0];
        address = comma == std::string::npos ? std::string() : s.substr(comma + 1);
    } else {
        currentKind_ = '0';
        address = s;
    }
    urls_.clear();
    if (!address.empty()) urls_.push_back(address);
    urlIndex_ = 0;
}

std::string TVideoController::GetPlayingName() const
{
    if (!record_.VRadioName.empty()) return record_.VRadioName;
    const std::string* url = CurrentUrl();
    return url ? ExtractFileName(*url) : std::string();
}

bool TVideoController::VideoWanted() const
{
    return Options.VideoFormVisible && videoAllowed_ &&
           (!engine_ || EngineClassOf(engineKind_) != TEngineClass::Flash);
}

void TVideoController::dropUrlFilesDrop(const TDroppedData& data)
{
    const std::string first = !data.URL.empty()    ? data.URL
                              : data.Files.empty() ? std::string()
                                                   : data.Files.front();
    if (OnDataPackage && LowerCase(ExtractFileExt(first)) == ".zip") {
        OnDataPackage(first);
        return;
    }
    if (!data.URL.empty()) {
        std::string address = data.URL;
        if (ParseStreamUrl(address, s_.fetchPage) != '0') {
            PlayUrl(address, data.Title, '0');
            return;
        }
        // Not recognisable as a stream: let the user confirm the address and choose the kind.
        if (auto choice = s_.openUrl.Ask(address); choice && !choice->address.empty())
            PlayUrl(choice->address, {}, choice->kind);
        return;
    }
    if (data.Files.empty()) return;
    s_.playList.SetTreeVisible(false);
    s_.localList.ClearList();
    if (s_.localList.AddFiles(data.Files, -1) > 0) {
        s_.localList.SelectListItem(0);
        PlayPlayListItem();
    }
}

// ---- opening an address ----

void TVideoController::PlayCurURL()
{
    const std::string* entry = CurrentUrl();
    if (!entry) return;
    const std::string address = *entry;
    if (address.empty()) {
        // An empty entry of a station's list ("a||||b") is an address that fails, so failover
        // moves on instead of stopping silently.
        ReportFailure(++attempt_);
        return;
    }
    s_.checkTimer.SetEnabled(false);
    reconnectCountdown_ = 0;
    startTime_ = s_.clock.Now();
    attemptPlayed_ = false;
    isLocalFile_ = IsExistingFile(address);
    if (!isLocalFile_) s_.display.SetBusyCursor(true);
    const int attempt = ++attempt_;
    try {
        OpenAddress(address, attempt);
    } catch (const std::exception& e) {
        LogE("TfrmVideo.PlayCurURL", e);
    }
    s_.display.SetBusyCursor(false);
}

void TVideoController::OpenAddress(const std::string& address, int attempt)
{
    s_.display.ShowWaiting(isLocalFile_);
    if (!isLocalFile_) s_.sounds.PlaySoundFile("waiting.wav", true);
    ShowStationTitle();

    const TOpenPlan plan = PlanOpen(address, currentKind_, isLocalFile_, s_.fetchPage,
                                    {volume_, balance_, mute_}, s_.netSettings);
    const TStartTicket ticket = ClaimStart(plan);
    currentKind_ = plan.Address.Kind;
    videoAllowed_ = plan.Address.VideoAllowed;

    ReplaceEngineFor(currentKind_);
    if (!engine_->IsReady()) {
        ReportFailure(attempt);
        return;
    }
    s_.engines.SetPage(*engine_, plan.Address.PageUrl, currentKind_);
    engine_->SetMute(plan.Sound.Mute);
    engine_->SetVolume(plan.Sound.Volume);
    engine_->SetBalance(plan.Sound.Balance);
    engine_->ShowVideo = VideoWanted();
    s_.checkTimer.SetEnabled(true);
    // Reports queued before this marker belong to earlier attempts (an old stream's stop, a late
    // error); those the engine queues from Open on belong to this one.
    s_.dispatcher.Post(lifetime_.Token(), [this, attempt] { liveAttempt_ = attempt; });
    StartMark("engine opens the stream");
    opening_ = true;
    if (ticket != 0) engine_->ClaimStart(ticket);
    engine_->Open(plan.Address.StreamUrl);
}

TStartTicket TVideoController::ClaimStart(const TOpenPlan& plan)
{
    // Only the first open can be the start's, and only with the station and address it planned.
    const std::optional<TStartPlan> start = std::exchange(start_, std::nullopt);
    const bool planned =
        start && CurrentStation == start->Station && urlIndex_ == 0 && plan == start->Open;
    return planned ? start->Ticket : 0;
}

void TVideoController::ReplaceEngineFor(char kind)
{
    // An engine that could not make its control is made anew: the next address may find the
    // player available.
    if (engine_ && (engineKind_ != kind || !engine_->IsReady())) FreeEngine();
    if (engine_) return;
    engine_ = s_.engines.CreateEngine(kind);
    engineKind_ = kind;
    engine_->OnStateChange = [this](TPlayer*, int state) {
        if (state == psPlaying) StartMark("engine plays");
        if (liveAttempt_ == attempt_) EngineStateChange(state);
    };
}

void TVideoController::FreeEngine()
{
    opening_ = false;
    if (!engine_) return;
    engine_->OnStateChange = nullptr;
    engine_.reset();
    engineKind_ = 0;
}

void TVideoController::ReportFailure(int attempt)
{
    // An address that cannot even be opened fails through the queue like any engine report, so
    // failover never recurses into itself.
    s_.dispatcher.Post(lifetime_.Token(), [this, attempt] {
        liveAttempt_ = attempt;
        if (attempt == attempt_) EngineStateChange(psError);
    });
}

// ---- engine reports ----

void TVideoController::EngineStateChange(int state)
{
    // Reports arrive from the event loop, which no exception may reach.
    try {
        const int attempt = attempt_;
        s_.display.ShowEngineState(state, engine_.get(), isLocalFile_);
        // Should the display have started another opening, this report no longer describes what
        // plays: acting on it would skip the new station's first address.
        if (attempt != attempt_) return;
        switch (state) {
            case psStopped:
            case psError:
                opening_ = false;
                if (!stoppedByUser_) TryNextUrl(state == psError);
                break;
            case psPlaying:
                OnPlaying();
                break;
            case psVideoSize:
                s_.display.UpdateVideoVisibility(engine_.get(), VideoWanted());
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        LogE("TfrmVideo.EngineStateChange", e);
    }
}

void TVideoController::OnPlaying()
{
    hasPlayed_ = true;
    opening_ = false;
    // Retries count per outage: a reconnect that plays again earns the full number back.
    reconnectAttempts_ = 0;
    // Only the first report of an opening is its connection; a resume after a pause or after
    // buffering reports playing again but says nothing about how fast the station answered.
    const bool connected = !std::exchange(attemptPlayed_, true);
    const int attempt = attempt_;
    try {
        s_.sounds.StopSound();
        s_.display.UpdateVideoVisibility(engine_.get(), VideoWanted());
        // Should anything above have started another opening, this report is no longer about
        // the address now in Urls: its statistics must not be written.
        if (attempt != attempt_) return;
        if (CurrentStation > 0)
            UpdateStationStats(connected);
        else if (CurrentStation == 0)
            UpdateAdHocInfo();
        if (!isLocalFile_) ShowStationTitle();
    } catch (const std::exception&) {
        // The display of a playing stream must never end the stream.
    }
}

void TVideoController::TryNextUrl(bool failed)
{
    if (CurrentStation < 0) {
        // A play list whose every entry fails would otherwise go round for ever; an entry that
        // played and came to its end is no failure. One that ends in an error is, whatever it
        // reported before: a file with nothing the decoder can read reports playing for an
        // instant before its error, and would have the list open it again at once, for ever.
        const int entries = std::max(1, s_.localList.ListCount());
        if (attemptPlayed_ && !failed)
            listFailures_ = 0;
        else if (++listFailures_ >= entries) {
            listFailures_ = 0;
            return;
        }
        StepPlayList(s_.playList.PlayNext(CurrentStation));
        return;
    }
    if (CurrentStation == 0) return;
    s_.sounds.PlaySoundFile("error.wav", false);
    if (static_cast<int>(urls_.size()) > urlIndex_ + 1) {
        ++urlIndex_;
        currentKind_ = StationKind(record_);
        PlayCurURL();
        return;
    }
    urlIndex_ = 0;
    MarkStationFailed();
    if (!hasPlayed_ || !Options.Reconnect) return;
    if (Options.RetryNum >= 1 && reconnectAttempts_ >= Options.RetryNum) return;
    reconnectCountdown_ = Options.RetryDelay;
    if (reconnectCountdown_ > 0) s_.checkTimer.SetEnabled(true);
}

void TVideoController::tmrCheckTimer()
{
    if (engine_) s_.display.ShowProgress(*engine_, Seeking);
    if (reconnectCountdown_ <= 0 || stoppedByUser_) return;
    if (--reconnectCountdown_ > 0) return;
    // Counted before the reopening, which may itself fail and set the next countdown.
    ++reconnectAttempts_;
    urlIndex_ = 0;
    currentKind_ = StationKind(record_);
    PlayCurURL();
}

// ---- statistics ----

int TVideoController::UserStationId() const
{
    const int id = StrToIntDef(record_.VID, -1);
    return id > UserStationIdBase ? id : 0;
}

void TVideoController::UpdateAdHocInfo()
{
    if (!engine_) return;
    if (!engine_->Title.empty()) record_.VRadioName = engine_->Title;
    record_.VSpeed = IntToStr(engine_->GetBitRate() / 1000) + "K";
    if (!engine_->Author.empty()) record_.VHomepage = engine_->Author;
    if (!engine_->Copyright.empty()) record_.VSchedule = engine_->Copyright;
}

void TVideoController::UpdateStationStats(bool connected)
{
    const int id = UserStationId();
    if (id == 0) return;
    bool changed = false;
    if (connected) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(s_.clock.Now() - startTime_).count();
        std::string mark;
        SpeedMark(static_cast<int>(seconds), mark);
        if (mark != record_.VValidity) {
            record_.VValidity = mark;
            changed = true;
        }
    }
    const int kbps = engine_ ? engine_->GetBitRate() / 1000 : 0;
    if (kbps > 0) {
        const std::string speed = IntToStr(kbps) + "K";
        changed = changed || speed != record_.VSpeed;
        record_.VSpeed = speed;
    }
    if (urls_.size() > 1) {
        if (urlIndex_ > 0 && urlIndex_ < static_cast<int>(urls_.size()))
            std::rotate(urls_.begin(), urls_.begin() + urlIndex_, urls_.begin() + urlIndex_ + 1);
        urlIndex_ = 0;
        const std::string joined = ListToString(urls_);
        if (joined != record_.VStreamURL) {
            record_.VStreamURL = joined;
            changed = true;
        }
    }
    if (changed) WriteStationStats(id);
}

void TVideoController::MarkStationFailed()
{
    const int id = UserStationId();
    if (id == 0) return;
    record_.VValidity = "1";
    WriteStationStats(id);
}

void TVideoController::WriteStationStats(int id)
{
    // The user may have renamed or edited the station while it played: only the fields playing
    // learns go onto the record as it stands now. A station deleted meanwhile stays deleted, and
    // after a language switch the same id names another language's station: the statistics then
    // stop, as they go only into the table the station was read from.
    TStationRecord now;
    std::string table;
    if (!s_.store.ReadStation(id, now, &table) || now.VID.empty() || table != recordTable_) return;
    now.VStreamURL = record_.VStreamURL;
    now.VValidity = record_.VValidity;
    now.VSpeed = record_.VSpeed;
    s_.store.WriteUserStation(recordTable_, id, now);
}

// ---- titles ----

const std::string* TVideoController::CurrentUrl() const
{
    return urlIndex_ >= 0 && urlIndex_ < static_cast<int>(urls_.size()) ? &urls_[urlIndex_]
                                                                        : nullptr;
}

void TVideoController::ShowStationTitle()
{
    // The description shows the kind and the address in use, not the stored ones.
    TStationRecord shown = record_;
    shown.VFormat = std::string(1, currentKind_);
    if (const std::string* url = CurrentUrl()) shown.VStreamURL = *url;
    std::string title = record_.VRadioName;
    if (urls_.size() > 1) title += "(" + IntToStr(urlIndex_ + 1) + ")";
    s_.display.SetTitle(title, s_.playList.StationInfoText(shown));
}

}  // namespace sorvel
