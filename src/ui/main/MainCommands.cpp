/*
 * Turns a skin button's index into one call on the command sink. The ten channel buttons are taken
 * as a range first, the others by name in the switch, and two of those also depend on the state
 * passed in. An index without a command does nothing.
 */
#include "ui/main/MainCommands.h"

#include "ui/skin/Skin.h"

namespace sorvel {

void RunSkinButton(int index, const TSkinButtonState& state, IMainCommands& c)
{
    // The channel buttons need ten consecutive indexes: mrNum1 selects label 0 and mrNum1 + 9
    // selects label 9.
    if (index >= mrNum1 && index < mrNum1 + 10) return c.SelectChannel(index - mrNum1);
    switch (index) {
        case mrPageUp:
            return c.PreviousChannelPage();
        case mrPageDown:
            return c.NextChannelPage();
        case mrMainMenu:
            return c.PopupMainMenu();
        case mrHide:
            return c.Hide();
        case mrClose:
            return c.CloseCommand();
        case mrRecord:
            return c.ToggleRecording();
        case mrOpenFile:
            return state.TreeShown ? c.PopupStationMenu() : c.OpenFiles();
        case mrPlayListFormShow:
            return c.TogglePlayListWindow();
        case mrMute:
            return c.Mute();
        case mrPrevious:
            return c.Previous();
        case mrStop:
            return c.Stop();
        case mrPause:
            return c.Pause();
        case mrPlay:
            // The state is the caller's snapshot, so it must be taken when the button is released,
            // not when it is pressed.
            return state.Recording ? c.PlayLastRecording() : c.Play();
        case mrNext:
            return c.Next();
        case mrMP3:
            return c.SwitchMode();
        case mrAbout:
            return c.About();
        case mrWebsite:
            return c.OpenWebSite();
        case mrVoiceClock:
            return c.TalkingClock();
        default:
            return;  // the volume buttons repeat while held; the multi button does nothing
    }
}

}  // namespace sorvel
