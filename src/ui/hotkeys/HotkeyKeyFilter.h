#pragma once
// The hotkeys pressed with Ctrl alone while the main or playlist window has the focus: installed
// on both windows, it hands their key presses to THotkeyService::FormKeyDown and swallows those
// a row acted on.
#include <QObject>

namespace sorvel {

class THotkeyService;

class THotkeyKeyFilter final : public QObject {
public:
    explicit THotkeyKeyFilter(THotkeyService& service, QObject* parent = nullptr)
        : QObject(parent), service_(service)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THotkeyService& service_;
};

}  // namespace sorvel
