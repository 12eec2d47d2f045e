#pragma once
// The hotkeys pressed with Ctrl alone while the main or playlist window has the focus: watching
// the application's key presses, it hands those meant for a widget of either window to
// THotkeyService::FormKeyDown before the widget sees them (a focused tree would otherwise keep
// Ctrl+arrows to itself), and swallows those a row acted on.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace sorvel {

class THotkeyService;

class THotkeyKeyFilter final : public QObject {
public:
    // Install it on the application (qApp->installEventFilter).
    THotkeyKeyFilter(THotkeyService& service, std::vector<QWidget*> windows,
                     QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THotkeyService& service_;
    std::vector<QPointer<QWidget>> windows_;
};

}  // namespace sorvel
