// Widget tests share one application object, made before any test runs; players freed by a test
// finish shutting down before the process exits.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/media/DetachedTasks.h"
#ifdef SORVEL_TEST_WEB
#include "browser/WebHostControlComponent.h"

// The page engine's own allocator frees some blocks with a size the checker does not expect;
// the mismatch is inside the engine, never in our code.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// The page engine keeps its profile and process hosts to the end of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\n";
}
#endif

int main(int argc, char** argv)
{
#ifdef SORVEL_TEST_WEB
    sorvel::InitWebHostProcess();
#endif
    sorvel::Application app(argc, argv);
    app.setApplicationName("Sorvel");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    sorvel::WaitForDetachedTasks(10000);
    return result;
}
