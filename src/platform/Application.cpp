/*
 * Overrides Qt's event delivery so that an exception thrown by a receiver is caught, reduced to a
 * class name and a message, and passed to the installed handler or else to a message box. The
 * locale lookup shares no state with the class.
 */
#include "platform/Application.h"

#include <QLocale>
#include <QMessageBox>

#include "platform/Exception.h"

namespace sorvel {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    std::string className;
    std::string message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        className = ExceptionClassName(e);
        message = e.what();
    } catch (...) {
        // What was thrown is not a std::exception, so there is no name to take and className stays
        // empty.
        message = "Unknown exception";
    }
    // Shown outside the handler: the message box runs its own event loop.
    try {
        if (handler_) {
            handler_(className, message);
        } else {
            QMessageBox::critical(nullptr, applicationName(),
                                  QString::fromStdString(message.empty() ? className : message));
        }
    } catch (...) {
        // A failing report must not end the program either.
    }
    // The receiver did not finish, so the event is reported as not handled.
    return false;
}

void Application::SetExceptionHandler(
    std::function<void(const std::string&, const std::string&)> handler)
{
    handler_ = std::move(handler);
}

std::string SystemLocaleName()
{
    const QLocale l = QLocale::system();
    return (QLocale::languageToCode(l.language()) + "_" + QLocale::scriptToCode(l.script()) + "_" +
            QLocale::territoryToCode(l.territory()))
        .toStdString();
}

}  // namespace sorvel
