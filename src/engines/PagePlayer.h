#pragma once
// The engine of kinds '4', '5' and '6' as the program makes it. Before anything loads the page
// engine, a page address (or, for the plain page of kind '6', the address itself) over http(s)
// is asked what it answers with, through the Windows Media engine's network settings: media plays
// through that engine, and only a page loads the page module, whose web-page engine then shows
// it. An open ends once it plays or reaches any final state (stopped, error, no template), and is
// bounded as a whole: a page or a probe that never leads to playing ends in one psError.
#include <QTimer>

#include <memory>
#include <string>

#include "engines/AddressProbe.h"
#include "engines/PlayerU.h"
#include "platform/media/WmpControl.h"

namespace sorvel {

class TPagePlayer : public TPlayer {
public:
    // openBoundMs: how long an open may take to play.
    TPagePlayer(QWidget* owner, IDispatcher& dispatcher, WmpControlOptions options, int openBoundMs,
                char kind);
    ~TPagePlayer() override;

    std::string Page;  // a page address opened instead of the template
    char Kind = '6';   // '4', '5' or '6': the template
    void SetPage(const std::string& page, char kind);

    // The address an open of url with page and kind asks what it answers with, and whose media
    // the media engine then plays: the page, or for the plain page the address itself; "" when
    // that is no http(s) address, which the page engine shows without asking.
    static std::string AskedAddress(const std::string& page, char kind, const std::string& url);

    // The engine that plays the current open: the Windows Media engine for media, the page
    // module's web-page engine for a page; null while the probe is out.
    TPlayer* Inner() const { return inner_.get(); }

    void SetBalance(int value) override;
    void SetVolume(int value) override;
    void SetMute(bool value) override;
    int GetPosition() override;
    void SetPosition(int position) override;
    void Open(const std::string& url) override;
    int GetBitRate() override;
    int GetBufferingProgress() override;
    int GetVideoHeight() override;
    int GetVideoWidth() override;
    bool GetFullScreen() override;
    void SetFullScreen(bool value) override;
    bool IsPlaying() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    bool IsReady() override { return true; }
    bool HasVideo() override;
    void RefreshVideo() override;
    // Handed to the media engine made while the address is asked, which takes over the stream
    // and hears the sound set meanwhile; it plays on once the address answers with media.
    void ClaimStart(TStartTicket ticket) override { startTicket_ = ticket; }

private:
    void Answered(TAddressAnswer answer);
    void PlayMedia();
    void PlayPage();
    std::unique_ptr<TPlayer> MakeMedia();
    void GiveSound(TPlayer& engine);  // this engine's mute, volume and balance
    void Use(std::unique_ptr<TPlayer> engine);
    void FreeInner();
    void Report(int state);
    void EndOpen();

    IDispatcher& dispatch_;
    WmpControlOptions options_;
    int openBoundMs_;
    TAddressProbe probe_;
    QTimer openTimer_;
    std::string address_;           // what the probe asked: media plays it directly
    TStartTicket startTicket_ = 0;  // for the next open
    TStartTicket mediaTicket_ = 0;  // the current open's, for its media engine
    std::unique_ptr<TPlayer> inner_;
    // Made while the probe is out, so media plays without waiting for the engine to be made; it
    // holds the stream the start opened before the windows, and is given the sound meanwhile.
    std::unique_ptr<TPlayer> spareMedia_;
    unsigned generation_ = 0;  // bumped by every open and stop: an old engine's reports are dropped
};

}  // namespace sorvel
