#pragma once
// The main window's logic, without a display: creation (user settings seeded, language chosen,
// the other windows made, settings loaded and applied), the close in its fixed order, the
// language switch, the commands the menus and buttons call, and the one-second tick. The window
// forwards its events here and draws what it is told through IMainView. Runs on the main thread.
#include <string>
#include <vector>

#include "ui/main/MainSettings.h"
#include "ui/main/MainView.h"
#include "ui/video/PlaybackOptions.h"

namespace sorvel {

class TMainController {
public:
    explicit TMainController(IMainView& view);
    ~TMainController();
    TMainController(const TMainController&) = delete;
    TMainController& operator=(const TMainController&) = delete;

    // The program replaces the do-nothing services once the windows they need exist, at the
    // latest while the partners are made (before the settings are loaded).
    TMainServices& Services() { return services_; }

    // Creation: User.ini seeded, language chosen, windows made, settings loaded and the windows
    // shown (not with AutoHide, nor without a skin).
    void FormCreate();
    void LoadSettings();
    void SaveSettings();
    // Takes the player down in its fixed order, once.
    void CloseDown();
    // Saves the play list, the tree and the settings, as CloseDown does, and goes on.
    void SaveState();
    // A program taking over from a copy that still runs leaves the hotkeys to that copy until it
    // has gone: DeferHotkeys before FormCreate, TakeUpHotkeys once the copy has ended.
    void DeferHotkeys() { hotkeysDeferred_ = true; }
    void TakeUpHotkeys();
    // The running copy's answer to a second start: shown and brought to the front.
    void ShowMainWindow() { nShowClick(); }
    void SwitchLanguage(const std::string& code);
    // The main window's one-second tick: the scheduler's.
    void tmrCheckTimer();

    // Read and changed by the options dialog, the scheduler and the sound switch; the
    // controller's own options are Playback().
    TMainSettings& Settings() { return settings_; }
    TPlaybackOptions& Playback();
    // The options dialog changed Settings() or Playback(): what the running program does by them
    // is set again (the hint, the tray icon, the hotkeys).
    void ReapplyOptions();
    bool SkinLoaded() const { return skinLoaded_; }
    bool ShowHint() const { return showHint_; }
    bool AlwaysOnTop() const { return alwaysOnTop_; }
    IPlayListWindow* PlayList() const { return partners_.PlayList; }
    TVideoController* Video() const { return partners_.Video; }

    // Commands of the main menu and the buttons.
    void nPlayClick();
    void nPauseClick();
    void nStopClick();
    void nPreviewClick();
    void nNextClick();
    void nMuteClick();
    void ChangeVolume(int delta);
    void SetVolume(int volume);
    void nShowTreeClick();
    void nHideClick();
    void nShowClick();
    void SetAlwaysOnTop(bool value);
    void SetShowHint(bool value);
    // One volume step of the skin up or down, and the talking clock (the hotkeys' commands).
    void nIncVolClick();
    void nDecVolClick();
    void nTalkingClockClick();
    int SkinStepNum = 40;  // the skin's volume steps across 0..100
    // The controller's volume or mute changed (from any window).
    void VolumeChanged(int volume, bool mute);
    // The playback state as text number textIndex (and a suffix such as a percentage); shown
    // again in the new language when the language changes.
    void ShowState(int textIndex, const std::string& suffix = {});
    // The window system brought the hidden main window back (its taskbar button, a window
    // list): the same as Show, so the playlist returns with it.
    void MainWindowRestored();
    bool Hidden() const { return hidden_; }

    // Hide All (its hotkey): everything out of sight, the tray icon too; again: all back.
    void nHideAllClick();
    bool HiddenAll() const { return hiddenAll_; }
    // The close button: asks how to close (unless told not to ask), then hides to the tray or
    // ends the program by the stored choice.
    void CloseCommand();
    void SetTrayIconVisible(bool value);
    // A skin chosen in the skin menu: applied; without a skin the windows hide, with one they
    // show.
    void ApplySkinChoice(const std::string& name);
    // The record button and hotkey.
    void ToggleRecording();
    // Where the video window first opens, for its outer size: beside the main windows, clear of
    // the main window and the playlist window's controls.
    TBounds VideoWindowPlace(int width, int height) const;

private:
    void SetApplicationTitle();
    void ApplySettings();
    void ApplyWindowPlaces();
    void GatherSettings();

    IMainView& view_;
    TMainServices services_;
    TMainPartnerRefs partners_;
    TMainSettings settings_;
    TPlaybackOptions playbackWithoutVideo_;  // kept while no controller exists
    bool skinLoaded_ = false;
    bool playListVisible_ = true;
    bool hotkeysDeferred_ = false;
    bool closedDown_ = false;
    bool showHint_ = true;
    bool alwaysOnTop_ = false;
    bool hidden_ = false;  // by the Hide command, until Show
    bool hiddenAll_ = false;
    int stateText_ = -1;  // the state shown, as a text number; -1 none yet
    std::string stateSuffix_;
};

}  // namespace sorvel
