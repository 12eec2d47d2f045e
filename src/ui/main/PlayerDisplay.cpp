/*
 * Carries playback events to the main window's read-outs, the tray, the waiting sound and the
 * video window. ShowEngineState looks the state up with StateDisplayFor and applies the result
 * field by field, while ShowProgress asks the engine itself for position, buffering and bit rate.
 * The tray and the video window may be absent at any call, so they are tested at each use; the
 * countdowns fall back to a do-nothing object instead.
 */
#include "ui/main/PlayerDisplay.h"

#include <QApplication>

#include "engines/PlayerU.h"
#include "foundation/Funs.h"
#include "foundation/LanguageU.h"
#include "platform/TextCodec.h"
#include "recording/ID3Tag.h"
#include "ui/video/StateDisplay.h"
#include "ui/video/frmVideoU.h"

namespace sorvel {

TPlayerDisplay::TPlayerDisplay(IMainReadouts& main, const std::unique_ptr<ITrayService>& tray,
                               IVideoSounds& sounds)
    : main_(main), tray_(tray), sounds_(sounds)
{
}

TPlayerDisplay::~TPlayerDisplay()
{
    // An override cursor belongs to the whole application and would outlive this object.
    SetBusyCursor(false);
}

void TPlayerDisplay::SetVideoWindow(TfrmSorvelVideo* window)
{
    videoWindow_ = window;
}

void TPlayerDisplay::SetCountdowns(IDisplayCountdowns* countdowns)
{
    // Null puts the do-nothing countdowns back, so countdowns_ can be used without a test.
    countdowns_ = countdowns ? countdowns : &nullCountdowns_;
}

void TPlayerDisplay::SetTrayAnimation(bool on, int intervalMs)
{
    // tray_ refers to the owner's slot, so a tray bound later is found here without being told.
    if (tray_) tray_->SetTrayAnimation(on, intervalMs);
}

void TPlayerDisplay::ShowEngineState(int state, TPlayer* engine, bool isLocalFile)
{
    const TStateDisplay d = StateDisplayFor(state);
    if (d.Stopped) {
        ShowStopped(false);
    } else {
        // A negative text or picture number leaves that read-out as it was.
        if (d.Text >= 0) main_.ShowState(d.Text);
        if (d.Picture >= 0) main_.DrawStateIcon(d.Picture);
        if (d.Tray != TTrayAnimation::Keep)
            SetTrayAnimation(d.Tray == TTrayAnimation::On, d.TrayInterval);
    }
    // A waiting state reported again while the sound plays does not start it over.
    if (d.WaitingSound && !isLocalFile && !sounds_.Playing())
        sounds_.PlaySoundFile("waiting.wav", true);
    if (d.ResetPosition) main_.SetProgressPosition(0);
    if (d.MediaTitle && isLocalFile && engine) ShowMediaTitle(*engine);
    if (d.TrimWorkingSet) RequestWorkingSetTrim();
    const int countdown = countdowns_->NoticeCountdown();
    if (const int next = NoticeCountdownAfter(state, countdown); next != countdown)
        countdowns_->SetNoticeCountdown(next);
}

void TPlayerDisplay::ShowMediaTitle(TPlayer& engine)
{
    // A file's texts come as its tags hold them: an ID3v1 tag's are one byte a character, read
    // as File Information reads them.
    const auto text = [](const std::string& s) {
        // A lone byte E9, for example, is not valid UTF-8 and takes the single-byte path.
        return IsValidUtf8(s) ? s : SingleByteTagText(s);
    };
    const std::string title = text(engine.Title);
    const std::string length = SecondsToShortTimeStr(engine.Duration / 1000);
    const std::string hint = UIStr[36] + title + "\r\n" + UIStr[37] + text(engine.Author) + "\r\n" +
                             UIStr[38] + text(engine.Copyright) + "\r\n" + UIStr[39] + length +
                             "\r\n" + UIStr[40] + engine.URL;
    SetTitle(title + "(" + length + ")", hint);
}

void TPlayerDisplay::ShowWaiting(bool isLocalFile)
{
    main_.ShowSpeed({});
    ShowElapsed("00:00:00");
    main_.SetProgressPosition(0);
    if (!isLocalFile) main_.ShowState(29);
}

void TPlayerDisplay::ShowStopped(bool byUser)
{
    main_.ShowState(34);
    SetTrayAnimation(false, 0);
    main_.DrawStateIcon(3);
    ShowElapsed("00:00:00");
    main_.SetProgressPosition(0);
    if (byUser) main_.ShowSpeed({});
    UpdateVideoVisibility(nullptr, false);
}

void TPlayerDisplay::SetTitle(const std::string& title, const std::string& hint)
{
    main_.ShowStationTitle(title, hint);
    if (tray_)
        tray_->SetHint(QApplication::applicationDisplayName().toStdString() + " - [ " + title +
                       " ]");
    if (videoWindow_) videoWindow_->SetTitle(title);
}

void TPlayerDisplay::ShowElapsed(const std::string& text)
{
    main_.ShowElapsed(text);
}

void TPlayerDisplay::SetProgressPosition(double fraction)
{
    main_.SetProgressPosition(fraction);
}

void TPlayerDisplay::UpdateVideoVisibility(TPlayer* engine, bool videoWanted)
{
    if (videoWindow_) {
        videoWindow_->UpdateVideoVisibility(engine, videoWanted);
        return;
    }
    // With no video window the engine is hidden even when video is wanted.
    if (engine) engine->setVisible(false);
}

void TPlayerDisplay::ShowProgress(TPlayer& engine, bool seeking)
{
    if (!main_.IsMainShown()) return;
    if (engine.State == psPlaying) {
        // During a seek the time and the slider are left alone, so this update does not overwrite
        // them; the bit rate still follows.
        if (!seeking) {
            const int position = engine.GetPosition();
            ShowElapsed(SecondsToTimeStr(position / 1000));
            // Both are milliseconds: 30000 of 120000 gives 0.25. A duration of 0 would divide by
            // zero, so the slider stays where it is.
            if (engine.Duration > 0)
                main_.SetProgressPosition(static_cast<double>(position) / engine.Duration);
        }
        ShowBitRate(engine);
    } else if (engine.State == psBuffering) {
        const int percent = engine.GetBufferingProgress();
        if (percent > 0 && percent < 100) main_.ShowState(41, "(" + std::to_string(percent) + "%)");
        ShowBitRate(engine);
    }
}

void TPlayerDisplay::ShowBitRate(TPlayer& engine)
{
    const int rate = engine.GetBitRate();
    // A rate of 128000 reads "128 Kbps"; one below 1 blanks the read-out.
    main_.ShowSpeed(rate < 1 ? std::string() : std::to_string(rate / 1000) + " Kbps");
}

void TPlayerDisplay::RequestWorkingSetTrim()
{
    countdowns_->SetWorkingSetCountdown(1);
}

void TPlayerDisplay::ShowVolume(int volume, bool mute)
{
    main_.ShowPlayerVolume(volume, mute);
}

void TPlayerDisplay::SetBusyCursor(bool busy)
{
    // Qt stacks override cursors, so setting one twice would need two restores; busy_ keeps them
    // paired.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace sorvel
