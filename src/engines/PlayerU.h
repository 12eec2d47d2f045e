#pragma once
// The abstract playback engine: a hidden frame that fills its host panel and holds one player
// control. Every engine reports one shared numbering of states, always deferred: a report is
// posted to the engine itself and reaches OnStateChange later, on the main thread, in order, and
// never once the engine is gone.
#include <QWidget>

#include <functional>
#include <string>

#include "platform/Dispatch.h"
#include "platform/media/MpvCore.h"

namespace sorvel {

using TPlayerState = int;
constexpr TPlayerState psNone = 0;
constexpr TPlayerState psWaiting = 1;
constexpr TPlayerState psOpening = 2;
constexpr TPlayerState psConnecting = 3;
constexpr TPlayerState psBuffering = 4;
constexpr TPlayerState psStopped = 5;
constexpr TPlayerState psPaused = 6;
constexpr TPlayerState psPlaying = 7;
constexpr TPlayerState psMediaOpen = 9;
constexpr TPlayerState psMediaEnded = 10;
constexpr TPlayerState psNoUrlInTemplate = 11;
constexpr TPlayerState psVideoSize = 12;
constexpr TPlayerState psError = 99;

// Whether a report ends an open: it plays, or it will not (stopped, failed, no template). An
// engine that bounds its opens stops the bound here, so one failure gives one report.
inline bool EndsOpen(int state)
{
    return state == psPlaying || state == psStopped || state == psError ||
           state == psNoUrlInTemplate;
}

// The message number the reports travel under (kept for logs and for the Flash movie's states).
constexpr int WM_PLAYERSTATE = 2026;

class TPlayer;
using TPlayerStateEvent = std::function<void(TPlayer* sender, int state)>;

class TPlayer : public QWidget {
public:
    // The frame is created hidden as a child of owner and follows its size.
    TPlayer(QWidget* owner, IDispatcher& dispatcher);
    ~TPlayer() override;
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // Fields. Volume, Balance and Mute change through the setters below; ShowVideo and
    // OnStateChange are set by the owner; the rest by the engine.
    int State = psNone;  // the last state delivered to OnStateChange
    std::string URL;     // the address given to the last Open
    int Volume = 100;    // 0..100
    int Duration = 0;    // milliseconds; 0 for a live stream or while unknown
    int Balance = 0;     // 0 centre, negative left, positive right
    bool Mute = false;
    std::string Copyright;
    std::string Author;
    std::string Title;
    bool ShowVideo = false;
    // Clear it before freeing the engine.
    TPlayerStateEvent OnStateChange;

    // The operations, in their fixed order. Each setter stores its value, then applies it; what
    // an engine cannot do returns 0 or false and does nothing.
    virtual void SetBalance(int value) = 0;
    virtual void SetVolume(int value) = 0;
    virtual void SetMute(bool value) = 0;
    virtual int GetPosition() = 0;  // milliseconds
    virtual void SetPosition(int position) = 0;
    virtual void Open(const std::string& url) = 0;
    virtual int GetBitRate() = 0;            // bits per second
    virtual int GetBufferingProgress() = 0;  // percent
    virtual int GetVideoHeight() = 0;
    virtual int GetVideoWidth() = 0;
    virtual bool GetFullScreen() = 0;
    virtual void SetFullScreen(bool value) = 0;
    virtual bool IsPlaying() = 0;  // playing and able to pause
    // Posts the report to this engine and returns at once.
    virtual void ChangeState(int state);
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual bool IsReady() = 0;  // a control exists
    virtual bool HasVideo() = 0;
    virtual void RefreshVideo();

    // The next Open takes over the stream the program's start opened before its windows under
    // ticket (platform/media/MpvEarlyPlayer.h), which plays on as that open's. Only an engine that
    // opens its address in a media player first can; the others ignore it.
    virtual void ClaimStart(TStartTicket) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Delivery of a posted report: stored and handed to OnStateChange, or dropped when no
    // handler is assigned.
    void WMPlayerState(int state);

    IDispatcher& dispatcher_;
    Lifetime lifetime_;  // last member: reports still queued die with the engine
};

// Every byte of s xor-ed with key, the key repeating along s; an empty key leaves s as it is.
// The same call scrambles and unscrambles (the web-page engine's templates are stored so).
std::string XorString(const std::string& s, const std::string& key);

}  // namespace sorvel
