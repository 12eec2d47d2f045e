#pragma once
// The engine of kinds '4', '5' and '6': a stream played inside a web page, either one of the
// program's page templates with the address put in, or a page address of its own. A Windows
// Media or RealPlayer object in the page is taken over: its address plays through the program's
// player control, polled ten times a second for the states it reports. A page address that
// answers with media rather than a page plays through the Windows Media engine instead, and the
// page engine is then never started.
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "browser/WebHost.h"
#include "engines/PlayerU.h"
#include "engines/StreamUrlParserUnit.h"
#include "engines/WebMediaObjects.h"
#include "platform/media/WmpControl.h"

namespace sorvel {

// The key the page templates are scrambled with.
inline constexpr const char* kTemplateKey = "vatu";

struct WebPlayerOptions {
    // For the Windows Media object's player; by default as the Windows Media engine's, with no
    // picture (the page shows what it shows).
    WmpControlOptions wmp;
    // Makes the RealPlayer object's player; unset: MakeRealAudioObject.
    std::function<std::unique_ptr<IRealAudio>(QWidget* frame)> makeRealAudio;
    // Where svfl<kind>.dat are found; "" the program's Script folder.
    std::string scriptFolder;
    // An open whose page has not loaded, or whose media has not reached playing, by then ends
    // in psError, so failover moves on; 0: the owner bounds the open.
    int pageTimeoutMs = kPageFetchMs;
};

class TWebPlayer : public TPlayer {
public:
    TWebPlayer(QWidget* owner, IDispatcher& dispatcher, WebPlayerOptions options = {});
    // Frees the page at once: nothing waits here for a blank page, so an owner replacing its
    // engine is never re-entered.
    ~TWebPlayer() override;

    std::string Page;  // a page address opened instead of the template
    char Kind = '6';   // '4', '5' or '6': the template
    void SetPage(const std::string& value) { Page = value; }

    // The page engine, started here on first use.
    TWebHost* Browser();
    WmpControl* WmpObject() const { return wmpObject_.get(); }
    IRealAudio* RealObject() const { return realObject_.get(); }

    // The template of Kind unscrambled; "" when its file is missing.
    std::string ReadTemplate();
    // Shows the template with the address in place of its first "%URL%"; without one reports
    // psNoUrlInTemplate.
    void LoadTemplate();
    // Looks for a media object in the loaded page; the first that can be taken is played.
    void FindMediaObject();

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

private:
    TWebHost& EnsureBrowser();
    void Report(int state);
    void ObjectFailed();
    void EndOpen();
    void DocumentComplete();
    void NavigateError();
    void TakeMediaObject(const std::vector<WebMediaObjectInfo>& objects);
    bool TakeWmpObject(const std::string& url, bool autoStart);
    bool TakeRealObject(const std::string& url, bool autoStart);
    void StartPoll(void (TWebPlayer::*poll)());
    void WmpPoll();
    void RealPoll();
    void ReleaseObjects();
    // The engine's volume, mute and balance onto the object just taken, before it opens.
    void GiveObjectTheSound();
    void SetUpPlaying(int duration);

    IDispatcher& dispatch_;
    WebPlayerOptions options_;
    std::unique_ptr<TWebHost> browser_;  // a window of its own, never shown; made on first use
    std::unique_ptr<QTimer> PollTimer;
    QTimer openTimer_;
    std::unique_ptr<WmpControl> wmpObject_;
    std::unique_ptr<IRealAudio> realObject_;
    int LastObjectState = 0;
    int LastPosition = 0;
    bool opening_ = false;       // an open's page has not loaded yet
    bool open_ = false;          // opened and not stopped since
    bool objectFailed_ = false;  // the page's object reported its failure: it is not played again
    unsigned generation_ = 0;    // bumped by every open and stop; late page answers are dropped
};

}  // namespace sorvel
