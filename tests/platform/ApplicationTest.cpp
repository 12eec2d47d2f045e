/*
 * Posts lambdas that throw to the Qt event loop and checks where the exception ends up. With a
 * handler set, it gets the class name and message; with none, a modal message box shows the text.
 * A last queued lambda sets a flag, and WaitFor runs until that flag shows the loop has got past
 * the throws.
 */
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>

#include "platform/Exception.h"
#include "support/qt/QtWait.h"

using namespace sorvel;
using sorvel::test::WaitFor;

namespace {

// The cast is unchecked, so an Application must already exist as the Qt instance before a test
// calls this.
Application& App()
{
    return *static_cast<Application*>(QCoreApplication::instance());
}

}  // namespace

TEST(Application, AnExceptionFromAnEventGoesToTheHandlerAndTheProgramGoesOn)
{
    std::vector<std::pair<std::string, std::string>> reports;
    App().SetExceptionHandler(
        [&](const std::string& cls, const std::string& msg) { reports.emplace_back(cls, msg); });
    QObject target;
    bool after = false;
    // Queued, so the throw happens during event delivery and not here in the test body.
    QMetaObject::invokeMethod(
        &target, [] { throw EReadError("Stream read error"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &target, [] { throw 42; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &target, [&] { after = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return after; }));
    // The handler refers to the local reports, so it is removed while that vector still exists.
    App().SetExceptionHandler(nullptr);

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::pair<std::string, std::string>{"EReadError", "Stream read error"}));
    EXPECT_EQ(reports[1].second, "Unknown exception");
}

TEST(Application, WithoutAHandlerTheMessageIsShownInABox)
{
    QString title;
    QString text;
    // Closes the box from inside its own event loop once it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    closer.start(10);
    QObject target;
    bool after = false;
    QMetaObject::invokeMethod(
        &target, [] { throw std::runtime_error("Disk full"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &target, [&] { after = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return after; }));
    EXPECT_EQ(title, "Sorvel");
    EXPECT_EQ(text, "Disk full");
}
