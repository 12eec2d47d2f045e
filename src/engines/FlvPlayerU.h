#pragma once
// The engine of FLV, RTMP, F4M and HLS addresses: the program's Flash movie in a Flash control,
// told what to play by its query, commanded through <invoke> calls and heard through the
// movie's calls back.
#include <functional>
#include <memory>
#include <string>

#include "engines/MyOleCtrls.h"
#include "engines/PlayerU.h"
#include "platform/media/FlashMovieControl.h"

namespace sorvel {

// The Flash control's class; a control file that makes it is preferred to the built-in one.
inline constexpr char kShockwaveFlashClass[] = "Sorvel.FlashMovie";

// The Flash control: built in, or made by a private control file.
class TShockwaveFlash final : public TOleControl {
public:
    // fileName empty: the built-in control (builtIn; empty: FlashMovieControl with options).
    TShockwaveFlash(QWidget* owner, IDispatcher& dispatcher, MediaControlOptions options,
                    std::string fileName = {}, TBuiltInFactory builtIn = {});
    static std::unique_ptr<TShockwaveFlash> CreateFromFile(QWidget* owner, IDispatcher& dispatcher,
                                                           MediaControlOptions options,
                                                           const std::string& fileName,
                                                           TBuiltInFactory builtIn = {});

    int FlashVersion() { return Flash().FlashVersion(); }
    std::string Movie() { return Flash().Movie(); }
    void SetMovie(const std::string& movie) { Flash().SetMovie(movie); }
    void SetBackgroundColor(int color) { Flash().SetBackgroundColor(color); }
    void SetAllowFullScreen(const std::string& value) { Flash().SetAllowFullScreen(value); }
    std::string CallFunction(const std::string& request) { return Flash().CallFunction(request); }
    void SetOnFlashCall(std::function<void(const std::string&)> handler)
    {
        Flash().SetOnFlashCall(std::move(handler));
    }

private:
    IShockwaveFlash& Flash() { return static_cast<IShockwaveFlash&>(Object()); }
};

// The pack that brings a usable Flash control is asked for at most once a run, with one
// message: every Flash engine made after a failure would otherwise start another download and
// show the message again.
class TFlashPackRequest {
public:
    // startJob: starts the update job of the Flash pack (forced).
    explicit TFlashPackRequest(std::function<void()> startJob);
    // The first call starts the job and shows UIStr[messageIndex]; later calls do nothing.
    void Request(int messageIndex, QWidget* owner);
    bool Requested() const { return requested_; }

private:
    std::function<void()> startJob_;
    bool requested_ = false;
};

struct TFlvPlayerOptions {
    MediaControlOptions control;             // unset netSettings: the system's proxy
    TFlashPackRequest* flashPack = nullptr;  // borrowed; null: nothing is started or shown
    // Makes the control when no control file supplies one; empty: FlashMovieControl.
    TOleControl::TBuiltInFactory builtInControl;
};

// The query the movie reads for an address: a "?" address as it is, the text after "v=.flv&"
// as it is, else "?url=" and the escaped address.
std::string FlashMovieQuery(const std::string& url);

class TFlvPlayer : public TPlayer {
public:
    static constexpr int kMinFlashVersion = 0x000A0002;
    static constexpr int kMaxFlashVersion = 0x00140000;  // first version too new

    TFlvPlayer(QWidget* owner, IDispatcher& dispatcher, TFlvPlayerOptions options = {});
    ~TFlvPlayer() override;

    TShockwaveFlash* Control() { return control_.get(); }  // null without a usable control
    int FlvState = -1;  // the movie's last state; -1 until it is ready
    int DataRate = -1;  // bits per second, asked for while below 1
    int VideoWidth = 0;
    int VideoHeight = 0;
    bool MovieHasVideo = false;

    void ResetMediaInfo();
    // An <invoke> request of the movie; "" when there is no control or the call failed.
    std::string CallMovie(const std::string& name, const std::string& args);
    // A property's value: the reply's text between its first ">" and the next "<".
    std::string GetMovieProperty(const std::string& name);
    // A call of the movie to the engine.
    void FlashCall(const std::string& request);

    void SetBalance(int value) override { Balance = value; }
    void SetVolume(int value) override;
    void SetMute(bool value) override;
    int GetPosition() override;
    void SetPosition(int position) override;
    void Open(const std::string& url) override;
    int GetBitRate() override;
    int GetBufferingProgress() override;
    int GetVideoHeight() override { return VideoHeight; }
    int GetVideoWidth() override { return VideoWidth; }
    bool GetFullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool IsPlaying() override { return FlvState == psPlaying; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override {}
    void Previous() override {}
    bool IsReady() override { return control_ != nullptr; }
    bool HasVideo() override { return MovieHasVideo; }
    void RefreshVideo() override;

private:
    bool MovieReady() const { return control_ && FlvState >= 0; }
    void Command(const std::string& args);
    int IntProperty(const std::string& name);
    void RecvMetaData();

    std::unique_ptr<TShockwaveFlash> control_;
};

}  // namespace sorvel
