#pragma once
// "Auto shut down": the countdown shown on top and centred on the screen, Cancel focused.
#include <QDialog>

#include <functional>

#include "platform/Clock.h"
#include "ui/dialogs/ShutDownCountdown.h"

class QLabel;
class QTimer;

namespace sorvel {

class TfrmShutDown : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShutDown(const IMonotonicClock& clock, QWidget* parent = nullptr);

    bool Confirmed() const { return countdown_.Confirmed; }
    int SecondsLeft() const { return countdown_.SecondsLeft; }

    void tmrShutdownTimer();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TShutDownCountdown countdown_;
    QLabel* lblCountdown_ = nullptr;
    QTimer* tmrShutdown_ = nullptr;
};

// Runs the countdown modally; when it ends confirmed (by OK or by running out), shutDown runs
// once after the dialog has gone. Answers Confirmed.
bool ShowShutDownCountdown(const std::function<void()>& shutDown, QWidget* parent = nullptr,
                           const IMonotonicClock* clock = nullptr);

}  // namespace sorvel
