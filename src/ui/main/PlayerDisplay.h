#pragma once
// What the playback controller shows: the state text and the station title on the main window,
// and the video window itself, which appears only while a stream with wanted video plays.
#include <QPointer>
#include <QWidget>

#include "ui/video/VideoInterfaces.h"

namespace sorvel {

class TfrmMain;

class TPlayerDisplay final : public IVideoDisplay {
public:
    explicit TPlayerDisplay(TfrmMain& main) : main_(main) {}
    ~TPlayerDisplay() override;
    // The video window is made after its display, which it is given.
    void SetVideoWindow(QWidget* window) { videoWindow_ = window; }

    void ShowEngineState(int state, TPlayer* engine, bool isLocalFile) override;
    void ShowWaiting(bool isLocalFile) override;
    void ShowStopped(bool byUser) override;
    void SetTitle(const std::string& title, const std::string& hint) override;
    void ShowElapsed(const std::string&) override {}
    void SetProgressPosition(double) override {}
    void UpdateVideoVisibility(TPlayer* engine, bool videoWanted) override;
    void ShowProgress(TPlayer& engine, bool seeking) override;
    void SetBusyCursor(bool busy) override;
    void RequestWorkingSetTrim() override;
    void ShowVolume(int volume, bool mute) override;

private:
    TfrmMain& main_;
    QPointer<QWidget> videoWindow_;
    bool busy_ = false;
};

}  // namespace sorvel
