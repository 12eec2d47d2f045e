#include "app/PlayerProgram.h"

#include "app/ExitSignals.h"
#include "app/PlayerWindows.h"
#include "foundation/GlobalUnitQt.h"
#include "platform/SingleInstance.h"
#include "ui/main/frmMainU.h"

namespace sorvel {

TPlayerProgram::TPlayerProgram(TPlayerOptions options)
    : previousBoxes_(SetMessageBoxes(std::make_unique<QtMessageBoxes>()))
{
    // Windows made: the main window now; the playlist and video windows, with the services bound
    // to them, once its creation has chosen the language.
    frmMain_ = std::make_unique<TfrmMain>([this, engineOptions = options.engineOptions] {
        return MakePlayerWindows(*frmMain_, dispatcher_, audio_, engineOptions);
    });
    frmMain = frmMain_.get();

    // Program started.
    if (options.exitOnSignals)
        exitSignals_ = std::make_unique<ExitSignals>([this] { frmMain_->nExitClick(); });
    frmMain_->FormCreate();

    if (options.instanceSocket.empty()) return;
    // The rendezvous lives with the video window, which exists for the whole run.
    QObject* anchor = frmMain_->VideoWindow() ? static_cast<QObject*>(frmMain_->VideoWindow())
                                              : static_cast<QObject*>(frmMain_.get());
    auto* server = new InstanceServer(
        options.instanceSocket, [this] { frmMain_->ShowMainWindow(); }, anchor);
    server->Listen();
}

TPlayerProgram::~TPlayerProgram()
{
    exitSignals_.reset();
    frmMain_.reset();
    SetMessageBoxes(std::move(previousBoxes_));
}

}  // namespace sorvel
