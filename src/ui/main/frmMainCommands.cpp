// The main window's commands: those the skin's buttons and the main menu run.
#include "ui/main/frmMainU.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "engines/ProxyU.h"
#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "ui/options/frmOptionsU.h"
#include "ui/video/VideoController.h"

namespace sorvel {

// Carries out the commands of the skin's buttons and the main menu, mostly by handing them to a
// service, the window logic or the playlist window. The commands that open media fill the play
// list, select its first entry and then tell the video controller to play. They look at the
// closing flag and the controller again after a dialog or event loop, since either may have
// changed meanwhile.
void TfrmMain::SelectChannel(int label)
{
    logic_.Services().Channels->SelectChannel(label);
}

void TfrmMain::PreviousChannelPage()
{
    logic_.Services().Channels->PreviousChannelPage();
}

void TfrmMain::NextChannelPage()
{
    logic_.Services().Channels->NextChannelPage();
}

void TfrmMain::PopupMainMenu()
{
    pmMainMenu_->popup(QCursor::pos());
}

void TfrmMain::PopupStationMenu()
{
    RaiseAndActivate();
    pmTreeMenu_->popup(QCursor::pos());
}

void TfrmMain::TogglePlayListWindow()
{
    nShowTreeClick();
}

void TfrmMain::SwitchMode()
{
    if (TfrmPlayList* list = partners_.PlayList.get()) list->SetTreeVisible(!list->IsTreeVisible());
    // Repainted because this button's face depends on whether the tree or the play list is
    // showing.
    UpdateRect(skin_.MainFormRects[mrMP3]);
}

void TfrmMain::About()
{
    logic_.Services().Dialogs->OpenAbout();
}

void TfrmMain::OpenWebSite()
{
    if (!WebSiteUrl.empty()) OpenURL(WebSiteUrl);
}

void TfrmMain::TalkingClock()
{
    logic_.nTalkingClockClick();
}

void TfrmMain::ToggleRecording()
{
    logic_.ToggleRecording();
}

void TfrmMain::PlayLastRecording()
{
    logic_.Services().Recorder->PlayLastRecording();
}

void TfrmMain::CloseCommand()
{
    logic_.CloseCommand();
}

void TfrmMain::OpenFiles()
{
    TfrmPlayList* list = partners_.PlayList.get();
    if (!list || !list->OpenFiles()) return;
    list->SetTreeVisible(false);
    // Lets the playlist window redraw before playback starts; the events run here can also close
    // the main window, hence the check that follows.
    QCoreApplication::processEvents();
    if (closing_ || !partners_.Video) return;
    list->List().SelectListItem(0);
    partners_.Video->PlayPlayListItem();
}

void TfrmMain::nOpenDirClick()
{
    TfrmPlayList* list = partners_.PlayList.get();
    if (!list) return;
    // The dialog starts in the play list's last folder, which becomes the one chosen.
    std::string& folder = list->List().LastFolder;
    // A cancelled dialog leaves the old play list untouched, as clearing comes after this.
    if (!SelectFolder(UIStr[28], {}, folder)) return;
    if (closing_ || !partners_.Video) return;
    list->SetTreeVisible(false);
    list->List().ClearList();
    list->AddFile(folder, -1);
    list->List().SelectListItem(0);
    partners_.Video->PlayPlayListItem();
}

void TfrmMain::nOpenUrlClick()
{
    const auto choice = logic_.Services().Dialogs->AskLocation();
    if (!choice || choice->Address.empty() || closing_ || !partners_.Video) return;
    partners_.Video->PlayUrl(choice->Address, {}, choice->Kind);
}

void TfrmMain::nProxyClick()
{
    // Qt flips a checkable item before it reports the click, so the state before the click is the
    // opposite of the one read here.
    QAction* proxy = pmMainMenu_->findChild<QAction*>("nProxy");
    // The item's tick follows the setting, not the click.
    const bool wasTicked = !proxy->isChecked();
    proxy->setChecked(wasTicked);
    if (wasTicked) {
        SetPlayerProxyEnabled(false);
        return;
    }
    std::string real, wmp;
    // One configured address of either kind is enough; with neither, the player options open and
    // the proxy stays as it was.
    if (!GetRealProxyAddress(real) && !GetWmpProxyAddress(wmp))
        logic_.Services().Dialogs->OpenOptions(opPlayer);
    else
        SetPlayerProxyEnabled(true);
}

void TfrmMain::nShowTreeClick()
{
    logic_.nShowTreeClick();
    UpdateRect(skin_.MainFormRects[mrPlayListFormShow]);
}

}  // namespace sorvel
