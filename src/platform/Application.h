#pragma once
// The Qt application: an exception that escapes an event handler is shown in a message box
// (and the program goes on), as the original class library did.
#include <QApplication>

#include <functional>
#include <string>

namespace sorvel {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Replaces the message box (tests); receives the class name and the message.
    void SetExceptionHandler(std::function<void(const std::string&, const std::string&)> handler);

private:
    std::function<void(const std::string&, const std::string&)> handler_;
};

// The system's locale as "language_Script_TERRITORY" (en_Latn_US), from the environment; needs
// no application object.
std::string SystemLocaleName();

}  // namespace sorvel
