#pragma once
// The Flash control the Flash engine drives, over libmpv, with the program's movie built in.
//
// The movie takes its stream from its query: "url=" with an escaped address, or a ready-made
// query naming "file" (and "streamer" for an RTMP application). It answers the XML calls
// "handleCmd" (PAUSE, RESUME, STOP, STOP with a number of seconds to seek to, VOLUME, MUTE) and
// "getProperty", and calls its host back with "OnStateChange", "OnRecvMetaData" and "OnError" in
// the same XML form.
//
// Movie states: 0 loaded and ready, 1 waiting for the stream, 4 buffering, 7 playing, 6 paused,
// 5 stopped (stopped, or a finite stream reached its end). A stream that fails, a query naming
// no stream, an F4M manifest and a live stream that breaks off call OnError and nothing after it.
// Callbacks are queued and carry the movie they belong to: once another movie loads or the movie is
// unloaded (Movie "file://"), the old movie's callbacks still queued are dropped.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Dispatch.h"
#include "platform/media/MediaControlOptions.h"
#include "platform/media/MpvCore.h"
#include "platform/media/OleObject.h"

namespace sorvel {

// What the Flash engine needs of a Flash control, built in or from a private control file.
class IShockwaveFlash : public IOleObject {
public:
    virtual int FlashVersion() = 0;  // major version in the high 16 bits
    virtual std::string Movie() = 0;
    virtual void SetMovie(const std::string& movie) = 0;
    virtual void SetBackgroundColor(int color) = 0;
    virtual void SetAllowFullScreen(const std::string& value) = 0;
    // An <invoke> request; the reply's XML, "" when the call failed.
    virtual std::string CallFunction(const std::string& request) = 0;
    // The movie's calls to its host, each an <invoke> request text, on the main thread.
    virtual void SetOnFlashCall(std::function<void(const std::string& request)> handler) = 0;
};

// The text of a call to or from the movie: <invoke name="name" returntype="xml"><arguments>args
// </arguments></invoke>, both put in as they are.
std::string FlashInvokeRequest(std::string_view name, std::string_view args);
// The text between the first open at or after from and the next close; "" when either is missing.
std::string FlashTextBetween(std::string_view text, std::string_view open, std::string_view close,
                             size_t from = 0);

// The stream a movie query names ("" when none): "url", else "streamer" + "/" + "file", else
// "file"; values are percent-decoded.
std::string FlashMovieStream(std::string_view movie);

class FlashMovieControl final : public QWidget, public IShockwaveFlash {
public:
    static constexpr int kFlashVersion = 0x000B0000;

    FlashMovieControl(QWidget* parent, IDispatcher& dispatcher, MediaControlOptions options);
    ~FlashMovieControl() override;

    bool Ok() const { return core_ != nullptr; }  // false when libmpv could not start

    QWidget* Window() override { return this; }
    int FlashVersion() override { return kFlashVersion; }
    std::string Movie() override { return movie_; }
    void SetMovie(const std::string& movie) override;
    void SetBackgroundColor(int color) override;
    void SetAllowFullScreen(const std::string& value) override { allowFullScreen_ = value; }
    std::string CallFunction(const std::string& request) override;
    void SetOnFlashCall(std::function<void(const std::string&)> handler) override
    {
        onFlashCall_ = std::move(handler);
    }

private:
    class Listener;
    void StartStream(const std::string& stream);
    void Call(const std::string& name, const std::string& args);
    void SetMovieState(int state);
    void UpdatePlayState();
    void SendMetaData();
    void Fail();
    std::string HandleCommand(const std::string& args);
    std::string GetProperty(std::string_view name) const;

    IDispatcher& dispatcher_;
    MediaControlOptions options_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<MpvCore> core_;
    std::function<void(const std::string&)> onFlashCall_;
    std::string movie_;
    std::string allowFullScreen_;
    int generation_ = 0;   // bumped by every movie change
    int movieState_ = -1;  // -1 no movie
    bool loaded_ = false;  // the stream is open
    bool started_ = false;
    bool failed_ = false;
    bool metaSent_ = false;
    bool metaHadVideo_ = false;
    Lifetime lifetime_;  // last member
};

}  // namespace sorvel
