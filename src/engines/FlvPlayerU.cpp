/*
 * Plays a stream by loading a Flash movie whose query names the address, then talks with it in
 * small XML texts. Commands and property reads go out through CallMovie, while the movie's own
 * reports enter at FlashCall, which keeps FlvState. That state gates the traffic: while it is
 * negative, Command and GetMovieProperty send nothing, so volume and mute set early are stored and
 * sent once the movie reports state 0. Without a usable control the engine still exists, but
 * IsReady is false.
 */
#include "engines/FlvPlayerU.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "engines/ProxyU.h"
#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "platform/PascalStr.h"

namespace sorvel {
namespace {

Q_LOGGING_CATEGORY(lcFlashCall, "sorvel.flashcall", QtInfoMsg)

constexpr int kMismatchMessage = 145;    // "Flash.ocx does not match, ..."
constexpr int kLoadFailedMessage = 146;  // "Load flash object fails, ..."

TOleControl::TBuiltInFactory FlashMovieFactory(MediaControlOptions options)
{
    return [options](const TControlSite& site) -> std::unique_ptr<IOleObject> {
        auto control = std::make_unique<FlashMovieControl>(site.Parent, *site.Dispatcher, options);
        // Null makes the TOleControl constructor throw EOleError, which the TFlvPlayer constructor
        // catches and treats as a failed load.
        if (!control->Ok()) return nullptr;
        return control;
    };
}

}  // namespace

// ---- the control

TShockwaveFlash::TShockwaveFlash(QWidget* owner, IDispatcher& dispatcher,
                                 MediaControlOptions options, std::string fileName,
                                 TBuiltInFactory builtIn)
    : TOleControl(owner, dispatcher, kShockwaveFlashClass, std::move(fileName),
                  builtIn ? builtIn : FlashMovieFactory(std::move(options)))
{
}

std::unique_ptr<TShockwaveFlash> TShockwaveFlash::CreateFromFile(QWidget* owner,
                                                                 IDispatcher& dispatcher,
                                                                 MediaControlOptions options,
                                                                 const std::string& fileName,
                                                                 TBuiltInFactory builtIn)
{
    return std::make_unique<TShockwaveFlash>(owner, dispatcher, std::move(options), fileName,
                                             std::move(builtIn));
}

// ---- the pack request

TFlashPackRequest::TFlashPackRequest(std::function<void()> startJob)
    : startJob_(std::move(startJob))
{
}

void TFlashPackRequest::Request(int messageIndex, QWidget* owner)
{
    if (requested_) return;
    // Set before the job and the message run, so a second request made while either is under way
    // returns at once.
    requested_ = true;
    if (startJob_) startJob_();
    ShowInfo(UIStr[messageIndex], owner);
}

// ---- the engine

std::string FlashMovieQuery(const std::string& url)
{
    if (!url.empty() && url[0] == '?') return url;
    // In "pv=.flv&id=7" the marker starts at 1 and is 7 long, so the text from index 8 on gives
    // "?id=7".
    const std::string marker = "v=.flv&";
    const size_t at = url.find(marker);
    if (at != std::string::npos && at + marker.size() < url.size())
        return "?" + url.substr(at + marker.size());
    // A marker with nothing behind it is cut off: "pv=.flv&" leaves "p" to be escaped. Without a
    // marker, at is npos and substr takes the whole address.
    return "?url=" + UrlEscape(url.substr(0, at));
}

TFlvPlayer::TFlvPlayer(QWidget* owner, IDispatcher& dispatcher, TFlvPlayerOptions options)
    : TPlayer(owner, dispatcher)
{
    ResetMediaInfo();
    show();
    // Must be filled in before options.control is copied into the control below.
    if (!options.control.netSettings)
        options.control.netSettings = [] { return PlayerNetSettings(TEngineClass::Flash); };
    try {
        const std::string path = AppPath + "Flash.ocx";
        std::error_code ec;
        // The error_code overload answers false instead of throwing when the check itself fails,
        // which leads to the built-in control.
        if (std::filesystem::exists(path, ec))
            control_ = TShockwaveFlash::CreateFromFile(this, dispatcher, options.control, path,
                                                       options.builtInControl);
        else
            control_ = std::make_unique<TShockwaveFlash>(this, dispatcher, options.control, "",
                                                         options.builtInControl);
    } catch (const std::exception& e) {
        LogE("TFlvPlayer.Create", e);
        control_.reset();
    }
    if (control_) {
        const int version = control_->FlashVersion();
        // The upper bound is exclusive and the lower one inclusive: 0x0013FFFF and 0x000A0002
        // pass, 0x00140000 and 0x000A0001 do not.
        if (version >= kMaxFlashVersion || version < kMinFlashVersion) {
            control_.reset();
            if (options.flashPack) options.flashPack->Request(kMismatchMessage, this);
            return;
        }
    } else {
        if (options.flashPack) options.flashPack->Request(kLoadFailedMessage, this);
        return;
    }
    auto* layout = new QVBoxLayout(this);  // owned by the frame
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control_.get());
    control_->show();
    try {
        control_->SetBackgroundColor(0);
        control_->SetAllowFullScreen("true");
        control_->SetOnFlashCall([this](const std::string& request) { FlashCall(request); });
    } catch (const std::exception& e) {
        LogE("TFlvPlayer.Create", e);
    }
}

TFlvPlayer::~TFlvPlayer()
{
    // The handler captures this, and control_ is destroyed after this body has run, so the link is
    // cut first to keep a late call out of a half-destroyed engine.
    if (control_) control_->SetOnFlashCall(nullptr);
}

void TFlvPlayer::ResetMediaInfo()
{
    Duration = 0;
    // Also makes MovieReady false, so commands are dropped until the movie reports a state of 0 or
    // more.
    FlvState = -1;
    DataRate = -1;
    VideoWidth = VideoHeight = 0;
    MovieHasVideo = false;
}

std::string TFlvPlayer::CallMovie(const std::string& name, const std::string& args)
{
    if (!control_) return {};
    try {
        return control_->CallFunction(FlashInvokeRequest(name, args));
    } catch (const std::exception&) {
        return {};  // a failing call is an empty reply
    }
}

std::string TFlvPlayer::GetMovieProperty(const std::string& name)
{
    if (!MovieReady()) return {};
    const std::string reply = CallMovie("getProperty", "<string>" + name + "</string>");
    // In "<number>42</number>" the first ">" is at 7 and the next "<" at 10, so two characters
    // from index 8 give "42". A reply without a second tag is taken to its end.
    const size_t open = reply.find('>');
    if (open == std::string::npos) return {};
    const size_t close = reply.find('<', open + 1);
    return reply.substr(open + 1,
                        close == std::string::npos ? std::string::npos : close - open - 1);
}

int TFlvPlayer::IntProperty(const std::string& name)
{
    // A movie that is not ready and a failed call both give an empty text, which becomes 0 here.
    return StrToIntDef(GetMovieProperty(name), 0);
}

void TFlvPlayer::Command(const std::string& args)
{
    if (MovieReady()) CallMovie("handleCmd", args);
}

void TFlvPlayer::FlashCall(const std::string& request)
{
    qCDebug(lcFlashCall, "%s", request.c_str());
    const std::string name = FlashTextBetween(request, "\"", "\"");
    if (name == "OnStateChange") {
        // Finds the quote that closes the name, so the search for the argument starts behind it.
        // An argument that is no number gives -1, which makes the movie count as not ready.
        const size_t afterName = request.find('"', request.find('"') + 1);
        const int state =
            StrToIntDef(FlashTextBetween(request, "<string>", "</string>", afterName), -1);
        // Stored before the calls below, because SetMute and SetVolume go through Command, which
        // sends nothing while FlvState is negative.
        FlvState = state;
        // State 0 is not passed on to ChangeState; it is the moment to send the sound settings
        // stored so far.
        if (state == 0) {
            SetMute(Mute);
            SetVolume(Volume);
        } else if (state > 0) {
            ChangeState(state);
        }
    } else if (name == "OnRecvMetaData") {
        RecvMetaData();
    } else if (name == "OnError") {
        // The failed stream no longer plays: the engine must not go on saying it does.
        if (FlvState > 0) FlvState = psStopped;
        ChangeState(psError);
    }
}

void TFlvPlayer::RecvMetaData()
{
    Duration = IntProperty("DURATION");
    // Searched in the raw reply, because a boolean comes as a lone "<true/>" tag, from which
    // GetMovieProperty would return an empty text.
    const std::string hasVideo = CallMovie("getProperty", "<string>HASVIDEO</string>");
    MovieHasVideo = hasVideo.find("true") != std::string::npos;
    if (!MovieHasVideo) return;
    VideoHeight = IntProperty("VIDEO_HEIGHT");
    VideoWidth = IntProperty("VIDEO_WIDTH");
    // The size is told as a state of its own; the movie's own state then holds again, so the
    // engine does not stay "not playing" until the movie next reports.
    const int current = FlvState;
    FlvState = psVideoSize;
    ChangeState(psVideoSize);
    FlvState = current;
    // FlashCall passes on states above 0, and the same limit holds for the repeat.
    if (current > 0) ChangeState(current);
}

void TFlvPlayer::SetVolume(int value)
{
    Volume = value;
    Command("<string>VOLUME</string><number>" + std::to_string(value) + "</number>");
}

void TFlvPlayer::SetMute(bool value)
{
    Mute = value;
    Command(std::string("<string>MUTE</string>") + (value ? "<true/>" : "<false/>"));
}

int TFlvPlayer::GetPosition()
{
    return MovieReady() ? IntProperty("PLAYPOSTIME") : 0;
}

// position is in milliseconds and is cut to whole seconds, so 12900 seeks to 12.
void TFlvPlayer::SetPosition(int position)
{
    // The movie reads a seek as STOP with the seconds, closed by ")".
    Command("<string>STOP</string><number>" + std::to_string(position / 1000) + "</number>)");
}

void TFlvPlayer::Open(const std::string& url)
{
    if (url.empty()) return;
    URL = url;
    if (!control_) return;
    const std::string movie = "file://" + AppPath + "Script/svfl8.dat" + FlashMovieQuery(url);
    try {
        if (control_->Movie() == movie) control_->SetMovie("file://");
        // What was known of the last media must not pass for the new one's.
        ResetMediaInfo();
        // Follows ResetMediaInfo, so that a state the movie reports while loading is not wiped out
        // again.
        control_->SetMovie(movie);
    } catch (const std::exception& e) {
        LogE("TFlvPlayer.Open", e);
    }
}

int TFlvPlayer::GetBitRate()
{
    // A reply of 300 becomes 300000. A reply of 0 leaves DataRate below 1, so the next call asks
    // again.
    if (DataRate < 1) DataRate = IntProperty("DATARATE") * 1000;
    return DataRate;
}

int TFlvPlayer::GetBufferingProgress()
{
    return IntProperty("BUFFERING_PROGRESS");
}

void TFlvPlayer::Play()
{
    if (!MovieReady()) return;
    // Just a paused movie is resumed; in the other ready states, playing included, the stored URL
    // is opened afresh.
    if (FlvState == psPaused)
        Command("<string>RESUME</string>");
    else
        Open(URL);
}

void TFlvPlayer::Pause()
{
    Command("<string>PAUSE</string>");
}

void TFlvPlayer::Stop()
{
    if (!MovieReady()) return;
    // Must go out before ResetMediaInfo, which sets FlvState to -1 and would make Command drop it.
    Command("<string>STOP</string>");
    try {
        control_->SetMovie("file://");
    } catch (const std::exception& e) {
        LogE("TFlvPlayer.Stop", e);
    }
    ResetMediaInfo();
}

void TFlvPlayer::RefreshVideo()
{
    // The extra pixel makes this a real change of size; Qt does nothing when a widget is resized
    // to the size it already has.
    if (control_) control_->resize(control_->width() + 1, control_->height());
}

}  // namespace sorvel
