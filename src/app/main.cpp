// Sorvel: program start. A staged copy finishing an update ends at once; a second copy asks the
// running one to show its main window and ends; the first copy runs the player.
#include <memory>
#include <string>
#include <vector>

#include "app/ExitSignals.h"
#include "app/PlayerWindows.h"
#include "app/StartUp.h"
#include "foundation/GlobalUnit.h"
#include "platform/Application.h"
#include "platform/SingleInstance.h"
#include "ui/frmMainU.h"

int main(int argc, char** argv)
{
    using namespace sorvel;
    InitAppPath();
    if (FinishSelfUpdate(std::vector<std::string>(argv + 1, argv + argc))) return 0;

    // Held until the process ends, however it ends.
    SingleInstance instance;
    if (!instance.TryAcquire()) {
        PostShowMessage(instance.SocketName());
        return 0;
    }

    Application app(argc, argv);
    Application::setApplicationName("Sorvel");
    Application::setApplicationDisplayName("Sorvel");

    TfrmMain frmMain(MakeMainServices(), [] { return MakePlayerWindows(); });
    ExitSignals exitSignals([&frmMain] { frmMain.nExitClick(); });
    frmMain.FormCreate();

    // The rendezvous lives with the video window, which exists for the whole run.
    QObject* anchor =
        frmMain.VideoWindow() ? static_cast<QObject*>(frmMain.VideoWindow()) : &frmMain;
    auto* server = new InstanceServer(
        instance.SocketName(), [&frmMain] { frmMain.ShowMainWindow(); }, anchor);
    server->Listen();
    return app.exec();
}
