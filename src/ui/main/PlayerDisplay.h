#pragma once
// What the playback controller shows: each engine state on the main window's read-outs and the
// tray, the station or media title, the once-a-second position, buffering and bit rate, the
// waiting sound while a stream buffers, and the video window itself, which appears only while a
// stream with wanted video plays.
#include <QPointer>

#include <memory>

#include "ui/main/MainReadouts.h"
#include "ui/seams/TraySeam.h"
#include "ui/video/VideoInterfaces.h"

namespace sorvel {

class TfrmSorvelVideo;

class TPlayerDisplay final : public IVideoDisplay {
public:
    // tray: the main logic's tray slot, which may be bound after the display is made.
    TPlayerDisplay(IMainReadouts& main, const std::unique_ptr<ITrayService>& tray,
                   IVideoSounds& sounds);
    ~TPlayerDisplay() override;
    // The video window is made after its display, which it is given.
    void SetVideoWindow(TfrmSorvelVideo* window);
    void SetCountdowns(IDisplayCountdowns* countdowns);

    void ShowEngineState(int state, TPlayer* engine, bool isLocalFile) override;
    void ShowWaiting(bool isLocalFile) override;
    void ShowStopped(bool byUser) override;
    void SetTitle(const std::string& title, const std::string& hint) override;
    void ShowElapsed(const std::string& text) override;
    void SetProgressPosition(double fraction) override;
    void UpdateVideoVisibility(TPlayer* engine, bool videoWanted) override;
    void ShowProgress(TPlayer& engine, bool seeking) override;
    void SetBusyCursor(bool busy) override;
    void RequestWorkingSetTrim() override;
    void ShowVolume(int volume, bool mute) override;

private:
    void SetTrayAnimation(bool on, int intervalMs);
    void ShowMediaTitle(TPlayer& engine);
    void ShowBitRate(TPlayer& engine);

    IMainReadouts& main_;
    const std::unique_ptr<ITrayService>& tray_;
    IVideoSounds& sounds_;
    NullDisplayCountdowns nullCountdowns_;
    IDisplayCountdowns* countdowns_ = &nullCountdowns_;
    QPointer<TfrmSorvelVideo> videoWindow_;
    bool busy_ = false;
};

}  // namespace sorvel
