#pragma once
// An engine without a player control: it stores what it is given and does nothing else. With
// ready false it stands in for a kind whose player is not available here, so that every opening
// fails over at once.
#include "engines/PlayerU.h"

namespace sorvel {

class TNullPlayer final : public TPlayer {
public:
    TNullPlayer(QWidget* owner, IDispatcher& dispatcher, bool ready);

    void SetBalance(int value) override { Balance = value; }
    void SetVolume(int value) override { Volume = value; }
    void SetMute(bool value) override { Mute = value; }
    int GetPosition() override { return 0; }
    void SetPosition(int) override {}
    void Open(const std::string& url) override { URL = url; }
    int GetBitRate() override { return 0; }
    int GetBufferingProgress() override { return 0; }
    int GetVideoHeight() override { return 0; }
    int GetVideoWidth() override { return 0; }
    bool GetFullScreen() override { return false; }
    void SetFullScreen(bool) override {}
    bool IsPlaying() override { return false; }
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    void Next() override {}
    void Previous() override {}
    bool IsReady() override { return ready_; }
    bool HasVideo() override { return false; }

private:
    bool ready_;
};

}  // namespace sorvel
