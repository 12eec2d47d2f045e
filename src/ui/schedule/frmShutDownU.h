#pragma once
// The shut-down countdown: 30 seconds, then the computer goes off unless the user cancels; OK
// goes at once. Shown modally by the scheduler, which reads Confirmed afterwards.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace sorvel {

class TfrmShutDown : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShutDown(QWidget* parent = nullptr);

    bool Confirmed = false;
    int SecondsLeft = 30;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tmrShutdownTimer();
    void btnOkClick();

    QLabel* lblCountdown_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QTimer* tmrShutdown_ = nullptr;
};

}  // namespace sorvel
