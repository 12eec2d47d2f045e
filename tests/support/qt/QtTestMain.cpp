// Widget tests share one application object, made before any test runs; players freed by a test
// finish shutting down before the process exits.
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/media/DetachedTasks.h"

int main(int argc, char** argv)
{
    sorvel::Application app(argc, argv);
    app.setApplicationName("Sorvel");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    sorvel::WaitForDetachedTasks(10000);
    return result;
}
