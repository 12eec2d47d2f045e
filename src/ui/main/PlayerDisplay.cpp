#include "ui/main/PlayerDisplay.h"

#include <QApplication>

#include "engines/PlayerU.h"
#include "foundation/LanguageU.h"
#include "ui/main/frmMainU.h"

namespace sorvel {

namespace {

// The state text of an engine report; -1 for reports that leave the text as it is.
int StateTextIndex(int state)
{
    switch (state) {
        case psWaiting:
            return 29;
        case psOpening:
            return 32;
        case psConnecting:
            return 31;
        case psBuffering:
            return 41;
        case psStopped:
        case psError:
        case psNoUrlInTemplate:
            return 34;
        case psPaused:
            return 35;
        case psPlaying:
            return 33;
        default:
            return -1;
    }
}

}  // namespace

TPlayerDisplay::~TPlayerDisplay()
{
    SetBusyCursor(false);
}

void TPlayerDisplay::ShowEngineState(int state, TPlayer*, bool)
{
    if (const int text = StateTextIndex(state); text >= 0) main_.Logic().ShowState(text);
}

void TPlayerDisplay::ShowWaiting(bool isLocalFile)
{
    if (!isLocalFile) main_.Logic().ShowState(29);
}

void TPlayerDisplay::ShowStopped(bool)
{
    main_.Logic().ShowState(34);
    UpdateVideoVisibility(nullptr, false);
}

void TPlayerDisplay::SetTitle(const std::string& title, const std::string& hint)
{
    main_.ShowStationTitle(title, hint);
    if (videoWindow_) videoWindow_->setWindowTitle(QString::fromStdString(title));
}

void TPlayerDisplay::UpdateVideoVisibility(TPlayer* engine, bool videoWanted)
{
    const bool show = engine && videoWanted && engine->HasVideo();
    if (engine) engine->setVisible(show);
    if (show) engine->RefreshVideo();
    if (videoWindow_) videoWindow_->setVisible(show);
}

void TPlayerDisplay::ShowProgress(TPlayer& engine, bool)
{
    if (engine.State != psBuffering || !main_.isVisible()) return;
    const int percent = engine.GetBufferingProgress();
    if (percent > 0 && percent < 100)
        main_.Logic().ShowState(41, "(" + std::to_string(percent) + "%)");
}

void TPlayerDisplay::ShowVolume(int volume, bool mute)
{
    main_.Logic().VolumeChanged(volume, mute);
}

void TPlayerDisplay::SetBusyCursor(bool busy)
{
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TPlayerDisplay::RequestWorkingSetTrim()
{
    main_.Logic().Services().Scheduler->TrimWorkingSetIn(1);
}

}  // namespace sorvel
