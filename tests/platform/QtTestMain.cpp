// The Qt tests share one application object, made before any test runs.
#include <gtest/gtest.h>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    sorvel::Application app(argc, argv);
    app.setApplicationName("Sorvel");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
