/*
 * Carries out a matched hotkey row by calling the main controller, or its channel service for the
 * page and channel rows. Rows with a command of their own return from the switch; the channel rows
 * are worked out by subtraction after it, and a row that reaches the end is only logged.
 */
#include "ui/hotkeys/MainHotkeyCommands.h"

#include "foundation/LogU.h"
#include "ui/main/MainController.h"

namespace sorvel {

void TMainHotkeyCommands::RunHotkey(int row, bool inWindow)
{
    switch (row) {
        case hkPlay:
            main_.nPlayClick();
            return;
        case hkStop:
            main_.nStopClick();
            return;
        case hkPreview:
            main_.nPreviewClick();
            return;
        case hkNext:
            main_.nNextClick();
            return;
        case hkMute:
            main_.nMuteClick();
            return;
        case hkIncVol:
            main_.nIncVolClick();
            return;
        case hkDecVol:
            main_.nDecVolClick();
            return;
        case hkRecord:
            main_.ToggleRecording();
            return;
        case hkHideAll:
            if (inWindow)
                main_.nHideClick();
            else
                main_.nHideAllClick();
            return;
        case hkPageUp:
            main_.Services().Channels->PreviousChannelPage();
            return;
        case hkPageDown:
            main_.Services().Channels->NextChannelPage();
            return;
        case hkClock:
            main_.nTalkingClockClick();
            return;
        default:
            break;
    }
    // Channel keys 1..9, then 0 for the tenth label.
    if (row >= hkNum1 && row <= hkNum0) {
        // hkNum1 to hkNum0 must stay consecutive in THotkeyRow: hkNum1 is 9 and gives label 0,
        // hkNum0 is 18 and gives label 9.
        main_.Services().Channels->SelectChannel(row - hkNum1);
        return;
    }
    WriteLog(std::string("hotkey ") + DefaultHotkeys[row].Name + ": no command", false);
}

}  // namespace sorvel
