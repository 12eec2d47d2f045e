// Widget tests need one QApplication; engines freed by a test finish shutting down before exit.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/media/DetachedTasks.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    sorvel::WaitForDetachedTasks(10000);
    return result;
}
