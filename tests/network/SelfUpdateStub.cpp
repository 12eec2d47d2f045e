// A stand-in for the program in the self-update tests, built twice with two embedded versions.
// With the finish-update command line it finishes the update. Started by a running copy to take
// over from it, it does what the file "stub-mode" beside it says: "run" notes its process id in
// running.txt and waits to be ended, "exit" ends at once, "crash" crashes, "hang" waits without a
// word. The word "crash-finish" in that file crashes it even in finish-update mode. Started
// plainly it notes "started <version>" in started.txt beside itself and ends.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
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
    std::string mode;
    std::ifstream(AppPath + "stub-mode") >> mode;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (mode == "crash-finish") raise(SIGSEGV);
    if (int code = 0; FinishSelfUpdate(args, AppPath, &code)) return code;
    if (std::getenv(kHandOverVariable)) {
        if (mode == "crash") raise(SIGSEGV);
        if (mode == "exit") return 0;
        if (mode == "run") std::ofstream(AppPath + "running.txt") << getpid() << "\n";
        for (int i = 0; i < 600; ++i) usleep(100000);
        return 3;
    }
    std::ofstream(AppPath + "started.txt", std::ios::app)
        << "started " << GetFileVersionStr(ProgramFileName()) << "\n";
    return 0;
}
