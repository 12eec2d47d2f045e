/*
 * Plays the stream named in a movie address through libmpv while speaking the XML calls of a Flash
 * movie. SetMovie announces the movie and queues StartStream; from then on the core's events reach
 * Listener, which updates the flags and turns them into state, metadata or error calls. Requests
 * from the host come in through CallFunction and act on the core or read its snapshot. Calls to
 * the host are queued with the current generation_, so movieState_ changes at once and the host
 * hears of it later.
 */
#include "platform/media/FlashMovieControl.h"

#include <QByteArray>
#include <QPalette>

#include <cmath>

#include "platform/PascalStr.h"

namespace sorvel {
namespace {

std::string Number(int64_t value)
{
    return "<number>" + std::to_string(value) + "</number>";
}

std::string QueryValue(std::string_view query, std::string_view name)
{
    for (const std::string& pair : SplitString(query, "&")) {
        const size_t eq = pair.find('=');
        if (eq == std::string::npos || !SameText(std::string_view(pair).substr(0, eq), name))
            continue;
        // Decoding comes after the split, so an escaped "%26" in a value becomes "&" without
        // ending the pair. The first pair with the name wins.
        const QByteArray raw = QByteArray::fromStdString(pair.substr(eq + 1));
        return QByteArray::fromPercentEncoding(raw).toStdString();
    }
    return {};
}

}  // namespace

std::string FlashInvokeRequest(std::string_view name, std::string_view args)
{
    return "<invoke name=\"" + std::string(name) + "\" returntype=\"xml\"><arguments>" +
           std::string(args) + "</arguments></invoke>";
}

std::string FlashTextBetween(std::string_view text, std::string_view open, std::string_view close,
                             size_t from)
{
    const size_t start = text.find(open, from);
    if (start == std::string_view::npos) return {};
    // The search for close starts past open, so both may be the same text, as with the quotes
    // around a call's name.
    const size_t begin = start + open.size();
    const size_t end = text.find(close, begin);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(begin, end - begin));
}

std::string FlashMovieStream(std::string_view movie)
{
    const size_t q = movie.find('?');
    if (q == std::string_view::npos) return {};
    const std::string_view query = movie.substr(q + 1);
    if (std::string url = QueryValue(query, "url"); !url.empty()) return url;
    const std::string file = QueryValue(query, "file");
    const std::string streamer = QueryValue(query, "streamer");
    if (file.empty()) return {};
    if (streamer.empty()) return file;
    return streamer.back() == '/' ? streamer + file : streamer + "/" + file;
}

// Holds a plain reference to the control and is handed to the core by reference, so it must
// outlive the core and not the control.
class FlashMovieControl::Listener final : public IMpvListener {
public:
    explicit Listener(FlashMovieControl& c) : c_(c) {}

    // metaSent_ is left alone here: it belongs to the movie, not the entry, and is cleared by
    // SetMovie.
    void MpvEntryStarted() override { c_.loaded_ = c_.started_ = c_.failed_ = false; }
    void MpvEntryLoaded() override
    {
        c_.loaded_ = true;
        c_.UpdatePlayState();
    }
    void MpvPlaybackStarted() override
    {
        const bool first = !c_.started_;
        c_.started_ = true;
        // The stream's metadata comes with its start, before it is heard.
        if (first && !c_.metaSent_) c_.SendMetaData();
        c_.UpdatePlayState();
    }
    void MpvEntryEnded(MpvEndReason reason) override
    {
        // A live stream has no end of its own, so running out after playback began counts as a
        // failure. This only records it; MpvIdle makes the call to the host.
        const bool brokeOff = reason == MpvEndReason::Eof && c_.started_ && c_.core_ &&
                              MpvIsLive(c_.core_->Snapshot());
        c_.loaded_ = false;
        if (reason == MpvEndReason::Error || brokeOff) c_.failed_ = true;
    }
    void MpvIdle() override
    {
        // After Fail or a STOP the state is already 5, so a later idle report sends nothing more.
        if (c_.failed_)
            c_.Fail();
        else
            c_.SetMovieState(5);
    }
    void MpvPropertyChanged(MpvProperty property) override
    {
        if (property == MpvProperty::Pause || property == MpvProperty::PausedForCache)
            c_.UpdatePlayState();
        // A picture that shows only after the sound began is announced then.
        if (property == MpvProperty::VideoParams && c_.metaSent_ && !c_.metaHadVideo_ &&
            c_.loaded_ && c_.core_->Snapshot().videoWidth > 0)
            c_.SendMetaData();
    }

private:
    FlashMovieControl& c_;
};

FlashMovieControl::FlashMovieControl(QWidget* parent, IDispatcher& dispatcher,
                                     MediaControlOptions options)
    : QWidget(parent),
      dispatcher_(dispatcher),
      options_(std::move(options)),
      listener_(std::make_unique<Listener>(*this))
{
    // The core may be null. The control then stores the movie's name but sends no calls, and
    // answers requests with "".
    core_ = StartControlCore(*this, dispatcher_, options_, *listener_, Qt::black);
}

FlashMovieControl::~FlashMovieControl()
{
    // The handler goes first so the host is not called during shutdown. The core is then destroyed
    // while the listener and the flags it changes still exist.
    onFlashCall_ = nullptr;
    core_.reset();
}

void FlashMovieControl::SetBackgroundColor(int color)
{
    // Red is in the low byte: 0xFF8000 gives red 0, green 128, blue 255.
    SetControlBackground(*this, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
}

void FlashMovieControl::SetMovie(const std::string& movie)
{
    movie_ = movie;
    // Makes every callback still queued stale, even when the same movie is set again.
    ++generation_;
    if (core_) core_->Stop();
    loaded_ = started_ = failed_ = metaSent_ = metaHadVideo_ = false;
    // With -1 here, the SetMovieState(0) below counts as a change and is sent.
    movieState_ = -1;
    // "file://" alone (or nothing) unloads the movie.
    if (!core_ || movie_.empty() || SameText(movie_, "file://")) return;
    SetMovieState(0);
    // A movie given a query that names no stream has nothing to play, and says so.
    const std::string stream = FlashMovieStream(movie_);
    // A movie without any query stays in state 0 and reports no error.
    if (stream.empty()) {
        if (movie_.find('?') != std::string::npos) Fail();
        return;
    }
    // The stream opens once the movie has said it is ready: the mute and volume its player sends
    // on that word are in place before the first sample.
    dispatcher_.Post(lifetime_.Token(), [this, generation = generation_, stream] {
        // Another SetMovie may have run since this was posted; its own post then starts the right
        // stream.
        if (generation == generation_) StartStream(stream);
    });
}

void FlashMovieControl::StartStream(const std::string& stream)
{
    // The movie has no player for F4M manifests.
    if (ContainsText(stream, ".f4m")) {
        Fail();
        return;
    }
    // Set before loading, so that state 1 comes ahead of whatever the load brings, an error
    // included.
    SetMovieState(1);
    const MpvNetSettings net = options_.netSettings ? options_.netSettings() : MpvNetSettings{};
    if (!core_->LoadFiles({stream}, net)) Fail();
}

void FlashMovieControl::Call(const std::string& name, const std::string& args)
{
    const std::string request = FlashInvokeRequest(name, args);
    // The request text is fixed now but the handler is looked up when the task runs, so one set in
    // between still gets the call. Queuing also keeps the host from being entered in the middle of
    // a state change.
    dispatcher_.Post(lifetime_.Token(), [this, generation = generation_, request] {
        if (generation == generation_ && onFlashCall_) onFlashCall_(request);
    });
}

void FlashMovieControl::SetMovieState(int state)
{
    // Several core events can lead to the same state; the host is told once.
    if (state == movieState_) return;
    movieState_ = state;
    Call("OnStateChange", "<string>" + std::to_string(state) + "</string>");
}

void FlashMovieControl::UpdatePlayState()
{
    // Until the stream is open, pause and cache changes leave the state as it is.
    if (!loaded_ || !core_) return;
    // By phase: paused, buffering, playing.
    static constexpr int kStates[] = {6, 4, 7};
    // The phase is used as an index, so kStates must follow the order of the phase enum.
    SetMovieState(kStates[static_cast<int>(MediaPhaseOf(core_->Snapshot(), started_))]);
}

void FlashMovieControl::SendMetaData()
{
    metaSent_ = true;
    // If no picture is known yet, the listener sends the metadata a second time when one appears;
    // this flag then stops a third.
    metaHadVideo_ = core_ && core_->Snapshot().videoWidth > 0;
    Call("OnRecvMetaData", "");
}

void FlashMovieControl::Fail()
{
    // The error is the movie's last word on this stream: no stop follows it.
    loaded_ = failed_ = false;
    // Assigned directly, because SetMovieState would send an OnStateChange of its own.
    movieState_ = 5;
    Call("OnError", "");
}

std::string FlashMovieControl::CallFunction(const std::string& request)
{
    // The name is the first quoted text of the request, so it has to be the invoke tag's first
    // attribute.
    const std::string name = FlashTextBetween(request, "\"", "\"");
    const std::string args = FlashTextBetween(request, "<arguments>", "</arguments>");
    if (name == "handleCmd") return HandleCommand(args);
    if (name == "getProperty") return GetProperty(FlashTextBetween(args, "<string>", "</string>"));
    return {};
}

std::string FlashMovieControl::HandleCommand(const std::string& args)
{
    if (!core_ || movieState_ < 0) return {};
    const std::string command = FlashTextBetween(args, "<string>", "</string>");
    const size_t afterCommand = args.find("</string>");
    // Searched from the end of the command; when there is no command, the start is npos and the
    // result is "".
    const std::string number = FlashTextBetween(args, "<number>", "</number>", afterCommand);
    if (command == "PAUSE") {
        // The state is not set here: it follows when the core reports the pause change and
        // UpdatePlayState runs.
        if (movieState_ == 7 || movieState_ == 4) core_->SetPause(true);
    } else if (command == "RESUME") {
        if (movieState_ == 6) core_->SetPause(false);
    } else if (command == "STOP" && !number.empty()) {
        // A number makes STOP a seek, so 30 goes to second 30 and playback is not stopped. Before
        // the stream is open it does nothing but is still answered as carried out.
        if (loaded_) core_->Seek(StrToIntDef(number, 0));
    } else if (command == "STOP") {
        core_->Stop();
        // With loaded_ cleared, UpdatePlayState cannot move the state away from 5.
        loaded_ = started_ = failed_ = false;
        SetMovieState(5);
    } else if (command == "VOLUME") {
        // A missing or unreadable number means full volume, 100.
        core_->SetVolume(StrToIntDef(number, 100));
    } else if (command == "MUTE") {
        core_->SetMute(args.find("<true/>") != std::string::npos);
    } else {
        return {};
    }
    return "<undefined/>";
}

std::string FlashMovieControl::GetProperty(std::string_view name) const
{
    if (!core_ || movieState_ < 0) return {};
    const MpvSnapshot& s = core_->Snapshot();
    // Most values read 0 until the stream is open, whatever the snapshot holds; the buffering
    // progress is passed on regardless.
    const bool open = loaded_;
    if (name == "HASVIDEO") return open && s.videoWidth > 0 ? "<true/>" : "<false/>";
    // Times go out in whole milliseconds, so 12.5 seconds gives 12500, and a stream that cannot be
    // seeked has duration 0. Bitrates are added and divided by 1000: 128000 and 872000 give 1000.
    int64_t value = 0;
    if (name == "DURATION")
        value = open && s.seekable ? std::llround(s.duration * 1000) : 0;
    else if (name == "VIDEO_WIDTH")
        value = open ? s.videoWidth : 0;
    else if (name == "VIDEO_HEIGHT")
        value = open ? s.videoHeight : 0;
    else if (name == "DATARATE")
        value = open ? (s.audioBitrate + s.videoBitrate) / 1000 : 0;
    else if (name == "BUFFERING_PROGRESS")
        value = s.cacheBufferingState;
    else if (name == "PLAYPOSTIME")
        value = open ? std::llround(s.timePos * 1000) : 0;
    else
        return "<undefined/>";
    return Number(value);
}

}  // namespace sorvel
