#pragma once
// The engine of RealPlayer streams and files, over the RealPlayer control.
#include <memory>

#include "engines/PlayerU.h"
#include "platform/media/RealAudioControl.h"

namespace sorvel {

// Which play state gives which report; -1 for none.
int RealPlayStateToPlayerState(int playState);

class TRPlayer : public TPlayer {
public:
    // options: test hooks (null outputs); by default the settings come from GlobalRegistry and
    // lists are fetched through PlayListTextFetcher.
    TRPlayer(QWidget* owner, IDispatcher& dispatcher, MediaControlOptions options = {});
    ~TRPlayer() override;

    RealAudioControl* Control() { return control_.get(); }  // null when its creation failed
    // While Open replaces the clip: the old clip's stop and the new one's contacting are not
    // reported; buffering, playing or the opened clip end it.
    bool Swapping = false;
    int BufferPercent = 0;  // of the last buffering event

    void SetBalance(int value) override { Balance = value; }
    void SetVolume(int value) override;
    void SetMute(bool value) override;
    int GetPosition() override;
    void SetPosition(int position) override;
    void Open(const std::string& url) override;
    int GetBitRate() override;
    int GetBufferingProgress() override { return BufferPercent; }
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
    bool IsReady() override { return control_ != nullptr; }
    bool HasVideo() override;

private:
    void ControlPlayStateChange(int newState);
    void ControlClipOpened(const std::string& shortClipName);
    void SetUpPlaying();
    void Report(int state);

    std::unique_ptr<RealAudioControl> control_;
};

}  // namespace sorvel
