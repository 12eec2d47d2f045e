#pragma once
// "Automatic Shut-Down": the countdown shown on top and centred on the screen, Cancel focused.
#include <QDialog>

#include <functional>

#include "platform/Clock.h"
#include "ui/dialogs/ShutDownCountdown.h"

class QLabel;
class QTimer;

namespace sorvel {

// The dialog is its countdown: Confirmed and SecondsLeft are read by whoever showed it.
class TfrmShutDown : public QDialog, public TShutDownCountdown {
    Q_OBJECT
public:
    // Counts on the steady clock.
    explicit TfrmShutDown(QWidget* parent = nullptr);
    TfrmShutDown(const IMonotonicClock& clock, QWidget* parent = nullptr);

    void tmrShutdownTimer();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblCountdown_ = nullptr;
    QTimer* tmrShutdown_ = nullptr;
};

// Runs the countdown modally; when it ends confirmed (by OK or by running out), shutDown runs
// once after the dialog has gone. Answers Confirmed.
bool ShowShutDownCountdown(const std::function<void()>& shutDown, QWidget* parent = nullptr,
                           const IMonotonicClock* clock = nullptr);

}  // namespace sorvel
