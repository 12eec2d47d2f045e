// Sorvel: program start. A staged copy finishing an update ends at once; a second copy asks the
// running one to show its main window and ends; the first copy runs the player.
#include <unistd.h>

#include <QAccessible>
#include <QBuffer>
#include <QImageReader>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/EarlyPlay.h"
#include "app/ExitSignals.h"
#include "app/PlayerProgram.h"
#include "app/StartUp.h"
#include "browser/WebHostControlComponent.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LogU.h"
#include "foundation/StartMarks.h"
#include "network/SelfUpdateU.h"
#include "network/StagedInstall.h"
#include "network/UpdateThreadUnit.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/media/DetachedTasks.h"
#include "platform/media/MpvEarlyPlayer.h"
#include "platform/media/MpvLibrary.h"
#include "platform/system/LogindShutdown.h"
#include "platform/x11/XErrorGuard.h"

namespace {

// Qt loads an image plugin on the first image it reads. An image whose name does not tell its
// format is shown to every plugin; bytes of no format are, so reading them loads them all.
void LoadImagePlugins()
{
    QByteArray noImage(1, '\0');
    QBuffer buffer(&noImage);
    QImageReader(&buffer).canRead();
}

// A thread started while the player library loads waits for the whole load: a new thread takes
// the dynamic linker's TLS lock, which the load holds. The accessibility bridge, made by the
// playlist's first item view, starts the D-Bus connection's thread; made now, it starts first.
void MakeAccessibilityBridge()
{
    QAccessible::isActive();
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace sorvel;
    StartMark("main");
    InitAppPath();
    // An X error that a library would let end the program is logged instead.
    KeepXErrorsNonFatal([](const std::string& text) { WriteLog(text, false); });
    if (int exitCode = 0;
        FinishSelfUpdate(std::vector<std::string>(argv + 1, argv + argc), &exitCode))
        return exitCode;
    // Started by the copy it takes over from; the mark is not handed on to our own children.
    std::string takingOverFrom;
    if (const char* from = std::getenv(kHandOverVariable)) takingOverFrom = from;
    ::unsetenv(kHandOverVariable);

    // Qt would abort with a hint about reinstalling; say what is missing instead.
    TX11DisplayProbe display;
    if (const std::string problem = DisplayProblem(
            std::vector<std::string>(argv + 1, argv + argc), std::getenv("QT_QPA_PLATFORM"),
            std::getenv("DISPLAY"), [&display](const char* name) { return display.Open(name); });
        !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    // Held until the process ends, however it ends.
    SingleInstance instance;
    const bool firstCopy = instance.TryAcquire();
    if (!firstCopy && takingOverFrom.empty()) {
        PostShowMessage(instance.SocketName());
        return 0;
    }
    StartMark("display and single instance checked");
    // From here on an end request closes the player as its Exit command does, also one that
    // comes while the stream opens before the windows.
    InstallExitSignals();
    // An update install that a crash cut short is finished before any table opens. A program
    // taking over leaves that to the copy that started it, which decides on its own install.
    if (firstCopy) RecoverInstalls(AppPath, ProgramFileName());
    StartMark("update installs recovered");

    // Where no session bus is found, none is started on the way to the first sound.
    if (const std::string bus = SessionBusAddressToSet(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"),
            [](const std::string& file) { return ::access(file.c_str(), F_OK) == 0; });
        !bus.empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    // The page engine's sandbox refuses to run as root and would end the whole program the first
    // time a page opens; as root it runs without it. A setting the user made stays.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    InitWebHostProcess();
    // A start that plays at once is heard first: the station's stream opens now, and connects
    // while the windows are made. A program taking over leaves the sound to the copy it replaces
    // until it has its windows.
    const IniFile user(GetUserIniFileName());
    const std::optional<TStartPlan> start =
        firstCopy && takingOverFrom.empty() ? StartEarlyPlay(user) : std::nullopt;
    const bool playing = start.has_value();
    if (playing) StartMark("the stream opens");
    Application app(argc, argv);
    display.Close();
    // The application object took the numbers' locale from the environment (one that writes
    // them as C does, or nothing played yet); the players read and write them in C.
    if (playing) std::setlocale(LC_NUMERIC, "C");
    Application::setApplicationName("Sorvel");
    // Any other start that plays at once loads the player library while the windows are made
    // (one that does not loads it at its first play). Libraries load one at a time: the image
    // plugins the skins need load first, or the windows would wait for the player library; so
    // does the one thread the windows start.
    if (!playing && user.ReadBool("Options", "AutoPlay", false)) {
        LoadImagePlugins();
        MakeAccessibilityBridge();
        PreloadMpv();
    }
    StartMark("application object made");
    int result = 0;
    {
        LogindShutdown powerOff;
        TPlayerOptions options;
        options.instanceSocket = instance.SocketName();
        options.shutdown = &powerOff;
        options.updateSites = DefaultUpdateHooks().Sites;
        if (!firstCopy) options.takeOverLock = &instance;
        options.start = start;
        TPlayerProgram program(std::move(options));
        // The program's player has taken over the stream it plays; one it did not take stops.
        DropEarlyPlayer();
        StartMark("windows made, event loop starts");
        result = app.exec();
    }
    // Players being shut down on their own threads finish before the process ends.
    WaitForDetachedTasks(5000);
    return result;
}
