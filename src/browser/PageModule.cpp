#include "browser/PageModule.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LogU.h"

namespace sorvel {

namespace {

constexpr const char* kModuleFile = "sorvel-pages.so";
constexpr const char* kEntry = "SorvelPageModule";

std::atomic<IPageModule*> loaded{nullptr};

using TEntry = IPageModule* (*)();

IPageModule* Load()
{
    // A test that links the page engine in finds it here; the program never does.
    if (auto entry = reinterpret_cast<TEntry>(::dlsym(RTLD_DEFAULT, kEntry))) return entry();
    std::string reasons;
    std::vector<std::string> places{
        (std::filesystem::path(ProgramFileName()).parent_path() / kModuleFile).string()};
#ifdef SORVEL_PAGE_MODULE_BUILT
    places.push_back(SORVEL_PAGE_MODULE_BUILT);
#endif
    for (const std::string& file : places) {
        if (!std::filesystem::exists(file)) continue;
        // Kept for the rest of the process: the page engine cannot be unloaded.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            reasons += std::string(" ") + (why ? why : file);
            continue;
        }
        if (auto entry = reinterpret_cast<TEntry>(::dlsym(handle, kEntry))) return entry();
        reasons += " " + file + ": no entry point";
    }
    if (reasons.empty()) reasons = std::string(" ") + kModuleFile + " is missing";
    WriteLog("The page engine cannot be loaded:" + reasons, true);
    return nullptr;
}

}  // namespace

IPageModule* PageModule()
{
    static std::once_flag once;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

IPageModule* LoadedPageModule()
{
    return loaded;
}

}  // namespace sorvel
