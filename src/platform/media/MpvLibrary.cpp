#include "platform/media/MpvLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <future>
#include <mutex>
#include <type_traits>

namespace sorvel {
namespace {

// The file name carries the library's ABI: client API 2 is what the players are written against.
static_assert(MPV_CLIENT_API_VERSION >> 16 == 2, "the library name below is client API 2's");
constexpr const char* kLibraryName = "libmpv.so.2";
// The decoding library's level that writes nothing (AV_LOG_QUIET).
constexpr int kDecoderLibraryQuiet = -8;

const TMpvApi* Open()
{
    void* library = ::dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "Sorvel: cannot open %s: %s\n", kLibraryName, ::dlerror());
        return nullptr;
    }
    // The decoders' messages go to the run's first player, which keeps them off the terminal;
    // once that player is gone while others play, the decoding library would write them to the
    // terminal itself. Its own output is set to nothing.
    using TSetLevel = void (*)(int);
    if (auto setLevel = reinterpret_cast<TSetLevel>(::dlsym(library, "av_log_set_level")))
        setLevel(kDecoderLibraryQuiet);
    static TMpvApi api;
    bool complete = true;
    const auto find = [&](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        if (!function) {
            std::fprintf(stderr, "Sorvel: %s has no %s\n", kLibraryName, name);
            complete = false;
        }
    };
    find(api.create, "mpv_create");
    find(api.initialize, "mpv_initialize");
    find(api.terminate_destroy, "mpv_terminate_destroy");
    find(api.set_option, "mpv_set_option");
    find(api.set_option_string, "mpv_set_option_string");
    find(api.set_property, "mpv_set_property");
    find(api.set_property_string, "mpv_set_property_string");
    find(api.get_property, "mpv_get_property");
    find(api.observe_property, "mpv_observe_property");
    find(api.command, "mpv_command");
    find(api.command_ret, "mpv_command_ret");
    find(api.free_node_contents, "mpv_free_node_contents");
    find(api.wait_event, "mpv_wait_event");
    find(api.set_wakeup_callback, "mpv_set_wakeup_callback");
    return complete ? &api : nullptr;
}

// One load per process, as there is one library: started by the preload or by the first use.
struct TLoad {
    std::once_flag started;
    std::shared_future<const TMpvApi*> result;
};

TLoad& Load()
{
    static TLoad load;
    return load;
}

}  // namespace

void PreloadMpv()
{
    TLoad& load = Load();
    std::call_once(load.started,
                   [&load] { load.result = std::async(std::launch::async, Open).share(); });
}

const TMpvApi* MpvApi()
{
    TLoad& load = Load();
    std::call_once(load.started, [&load] {
        std::promise<const TMpvApi*> opened;
        opened.set_value(Open());
        load.result = opened.get_future().share();
    });
    return load.result.get();
}

}  // namespace sorvel
