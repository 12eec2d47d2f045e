#pragma once
// The engine of local media files and Windows Media streams, over the media player control.
#include <memory>

#include "engines/PlayerU.h"
#include "engines/ProxyU.h"
#include "engines/StreamUrlParserUnit.h"
#include "platform/media/WmpControl.h"

namespace sorvel {

// Which control event gives which report; -1 for none.
int WmpOpenStateToPlayerState(int openState);
int WmpPlayStateToPlayerState(int playState);

// Fetches the text of a play list; a stream served under a list's name is given up after
// timeoutMs, so the address fails instead of showing connecting for ever.
UrlTextFetcher PlayListTextFetcher(int timeoutMs = kPageFetchMs);

class TWMPlayer : public TPlayer {
public:
    // options: test hooks (null outputs); by default the settings come from GlobalRegistry and
    // play lists are fetched through PlayListTextFetcher.
    TWMPlayer(QWidget* owner, IDispatcher& dispatcher, WmpControlOptions options = {});
    ~TWMPlayer() override;

    WmpControl* Control() { return control_.get(); }  // null when its creation failed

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
    bool IsReady() override;
    bool HasVideo() override;
    void ClaimStart(TStartTicket ticket) override;

private:
    void ControlOpenStateChange(int newState);
    void ControlPlayStateChange(int newState);
    void ControlMediaError();
    void SetUpPlaying();
    void ReadMediaInfo();

    std::unique_ptr<WmpControl> control_;
};

}  // namespace sorvel
