#include "browser/PageModule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/GlobalUnit.h"
#include "foundation/LogU.h"

// QtGui's setter of the context every GL context of the process shares with; exported for Qt's
// own modules, with no public declaration.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace sorvel {

namespace {

constexpr const char* kModuleFile = "sorvel-pages.so";
constexpr const char* kEntry = "SorvelPageModule";

std::atomic<IPageModule*> loaded{nullptr};

using TEntry = IPageModule* (*)();

// The page engine's GL contexts share with one context the whole process holds. It is made here,
// at the first page, rather than by the application object at every start: making it loads the
// GL driver, a fifth of a second and tens of megabytes on a desktop drawn in software.
void MakeShareContext()
{
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) WriteLog("No GL context for the page engine to share", true);
    qt_gl_set_global_share_context(context);
}

QtMessageHandler previousHandler = nullptr;

// The page engine writes its set-up (GL, its command line) to the terminal at its first page,
// and one line more when it runs without its sandbox; a user who sets QT_LOGGING_RULES has asked
// for the engine's own output and sees all of it.
void QuietPageEngine()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) return;
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
    previousHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            // Said under no category of its own; README tells what running as root means.
            if (type == QtInfoMsg && text == QLatin1String("Sandboxing disabled by user.")) return;
            if (previousHandler)
                previousHandler(type, context, text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        });
}

IPageModule* Load()
{
    QuietPageEngine();
    MakeShareContext();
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
