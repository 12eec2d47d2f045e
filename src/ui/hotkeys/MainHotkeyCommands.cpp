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
        case hkHideAll:
            if (inWindow) {
                main_.nHideClick();
                return;
            }
            break;
        case hkClock:
            main_.nTalkingClockClick();
            return;
        default:
            break;
    }
    // Recording, hiding every window and the channel commands come with their windows.
    WriteLog(std::string("hotkey ") + DefaultHotkeys[row].Name + ": no command yet", false);
}

}  // namespace sorvel
