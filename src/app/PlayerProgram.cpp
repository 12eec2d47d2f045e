#include "app/PlayerProgram.h"

#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "app/ExitSignals.h"
#include "app/PlayerWindows.h"
#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnitQt.h"
#include "network/ThreadsManagerU.h"
#include "platform/SingleInstance.h"
#include "ui/main/frmMainU.h"
#include "ui/schedule/PlanListU.h"
#include "ui/video/VideoController.h"

namespace sorvel {

TPlayerProgram::TPlayerProgram(TPlayerOptions options)
    : previousBoxes_(SetMessageBoxes(std::make_unique<QtMessageBoxes>()))
{
    // The update jobs' manager lives for the whole run; new tree files are installed only after
    // the tree's own edits are saved.
    TUpdateHooks hooks = DefaultUpdateHooks();
    hooks.Sites = options.updateSites;
    hooks.SaveStationTree = [] {
        if (frmMain && frmMain->PlayList()) frmMain->PlayList()->SaveTree();
    };
    CreateThreadsManager(dispatcher_, std::move(hooks));

    // Every window lands inside the work area; the main and playlist windows place themselves.
    workArea_ = std::make_unique<TWorkAreaKeeper>();

    // The taskbar and window lists show the program's own icon, not a generic one.
    QApplication::setWindowIcon(QIcon(":/skins/default/radio.ico"));
    // Windows made: the main window now; the playlist and video windows, with the services bound
    // to them, once its creation has chosen the language.
    const TSystemServices system{options.clock, options.shutdown};
    frmMain_ = std::make_unique<TfrmMain>(
        [this, engineOptions = options.engineOptions, system, start = options.start] {
            TMainPartners partners =
                MakePlayerWindows(*frmMain_, dispatcher_, audio_, engineOptions, system);
            TWorkAreaKeeper::LeaveAlone(partners.PlayList.get());
            if (start && partners.Video) partners.Video->ExpectStart(*start);
            return partners;
        });
    frmMain = frmMain_.get();
    TWorkAreaKeeper::LeaveAlone(frmMain_.get());

    // Program started.
    if (options.exitOnSignals)
        exitSignals_ = std::make_unique<ExitSignals>([this] { frmMain_->nExitClick(); });
    if (options.takeOverLock) frmMain_->Logic().DeferHotkeys();
    frmMain_->FormCreate();

    if (options.instanceSocket.empty()) return;
    // The rendezvous lives with the video window, which exists for the whole run.
    QObject* anchor = frmMain_->VideoWindow() ? static_cast<QObject*>(frmMain_->VideoWindow())
                                              : static_cast<QObject*>(frmMain_.get());
    auto* server = new InstanceServer(
        options.instanceSocket, [this] { frmMain_->ShowMainWindow(); }, anchor);
    server->OnRunning = [this](int pid) {
        frmMain_->Logic().Services().UpdateResults->NewProgramRuns(pid);
    };
    if (options.takeOverLock)
        TakeOver(*options.takeOverLock, server);
    else
        server->Listen();
}

void TPlayerProgram::TakeOver(SingleInstance& lock, InstanceServer* server)
{
    // Until the running copy has gone, its socket is its own: this one says that it runs there
    // (again until it is heard), and takes up the lock, the socket and the hotkeys after it.
    takeOver_ = std::make_unique<QTimer>();
    takeOver_->setInterval(100);
    QObject::connect(
        takeOver_.get(), &QTimer::timeout, [this, &lock, server, told = false]() mutable {
            if (!told) told = PostRunningMessage(server->Name(), static_cast<int>(::getpid()), 200);
            if (!lock.TryAcquire()) return;
            takeOver_->stop();
            server->Listen();
            frmMain_->Logic().TakeUpHotkeys();
        });
    takeOver_->start();
}

TPlayerProgram::~TPlayerProgram()
{
    takeOver_.reset();
    exitSignals_.reset();
    // The jobs stop before the windows their reports and hooks reach go.
    FreeThreadsManager();
    frmMain_.reset();
    FreePlanList();
    SetMessageBoxes(std::move(previousBoxes_));
}

}  // namespace sorvel
