#pragma once
// What the skin's buttons 0..30 on the main window run. The commands are the main window's; the
// table here only routes a button to its command, so it is tested over a fake command sink.
namespace sorvel {

class IMainCommands {
public:
    virtual ~IMainCommands() = default;
    virtual void SelectChannel(int label) = 0;
    virtual void PreviousChannelPage() = 0;
    virtual void NextChannelPage() = 0;
    virtual void PopupMainMenu() = 0;
    virtual void Hide() = 0;
    virtual void CloseCommand() = 0;
    virtual void ToggleRecording() = 0;
    virtual void PopupStationMenu() = 0;
    virtual void OpenFiles() = 0;
    virtual void TogglePlayListWindow() = 0;
    virtual void Mute() = 0;
    virtual void Previous() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Play() = 0;
    virtual void Next() = 0;
    virtual void PlayLastRecording() = 0;
    virtual void SwitchMode() = 0;
    virtual void About() = 0;
    virtual void OpenWebSite() = 0;
    virtual void TalkingClock() = 0;
};

// What the buttons depend on when released.
struct TSkinButtonState {
    bool Recording = false;
    bool TreeShown = true;  // the playlist window shows the station tree, not the local list
};

// Runs button index's command (the volume buttons act while held, the multi button never).
void RunSkinButton(int index, const TSkinButtonState& state, IMainCommands& commands);

}  // namespace sorvel
