// A stand-in for the program in the self-update test, built twice with two embedded versions.
// With no argument it notes "started <version>" in started.txt beside itself and ends; with
// "handover" it hands over to its staged copy as the main window would and then keeps running,
// so the staged copy has to end it; with the finish-update command line it finishes the update.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "network/SelfUpdateU.h"

extern "C" {
extern const sorvel::TVSFixedFileInfo sorvel_program_version;
[[gnu::used,
  gnu::section(".sorvel_version")]] const sorvel::TVSFixedFileInfo sorvel_program_version = {
    sorvel::kFixedFileInfoSignature,
    sorvel::kFixedFileInfoStrucVersion,
    STUB_VERSION_MAJOR << 16,
    0,
    STUB_VERSION_MAJOR << 16,
    0,
    0x3F,
    0,
    0,
    1,
    0,
    0,
    0,
};
}

int main(int argc, char** argv)
{
    using namespace sorvel;
    InitAppPath();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (FinishSelfUpdate(args, AppPath)) return 0;
    if (args.size() == 1 && args[0] == "handover") {
        NullHandOverWindow window;
        if (!InstallProgramUpdate(true, window, AppPath)) return 2;
        for (int i = 0; i < 300; ++i) usleep(100000);  // a program slow to close
        return 3;
    }
    std::ofstream(AppPath + "started.txt", std::ios::app)
        << "started " << GetFileVersionStr(ProgramFileName()) << "\n";
    return 0;
}
