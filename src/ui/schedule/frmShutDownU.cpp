/*
 * Counts down in a dialog that closes by accept or reject. The constructor builds the widgets and
 * a one-second timer, and showEvent resets the state and starts that timer, so the count begins
 * with the showing and not with the construction. Running out and pressing OK end the same way,
 * with the timer stopped and Confirmed set before accept; Cancel goes straight to reject.
 */
#include "ui/schedule/frmShutDownU.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/LanguageUQt.h"

namespace sorvel {

namespace {

QLabel* HintLine(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

TfrmShutDown::TfrmShutDown(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmShutDown");
    setWindowTitle("Auto shut down");
    // Keeps the countdown visible above the windows of other programs.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(4);
    layout->addWidget(HintLine(this, "lblHint1", "Countdowning for closing the computer now,"));
    layout->addWidget(HintLine(this, "lblHint2", "if you want to quit, please press the Cancel"));
    layout->addWidget(HintLine(this, "lblHint3", "button to stop the Auto Close Program."));

    lblCountdown_ = new QLabel(this);
    lblCountdown_->setObjectName("lblCountdown");
    lblCountdown_->setAlignment(Qt::AlignCenter);
    lblCountdown_->setMinimumHeight(48);
    QFont big = lblCountdown_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() * 2);
    lblCountdown_->setFont(big);
    lblCountdown_->setStyleSheet("color: #1a56c8;");
    layout->addSpacing(6);
    layout->addWidget(lblCountdown_);
    layout->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk_ = new QPushButton("OK", this);
    btnOk_->setObjectName("btnOk");
    // With autoDefault off, OK does not become the default button when it gets the focus, so Enter
    // still means Cancel.
    btnOk_->setAutoDefault(false);
    btnCancel_ = new QPushButton("Cancel", this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setDefault(true);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmShutDown::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    tmrShutdown_ = new QTimer(this);
    tmrShutdown_->setObjectName("tmrShutdown");
    tmrShutdown_->setInterval(1000);
    connect(tmrShutdown_, &QTimer::timeout, this, &TfrmShutDown::tmrShutdownTimer);

    ApplyLanguage(this);
}

void TfrmShutDown::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reset at each showing, so an earlier answer or a partly used count does not carry over.
    Confirmed = false;
    SecondsLeft = 30;
    tmrShutdown_->start();
    btnCancel_->setFocus();
    // Centred on the screen, not over the main window, which may be hidden in the tray.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmShutDown::tmrShutdownTimer()
{
    // The first tick shows 29 and the thirtieth reaches 0, which ends the dialog about 30 seconds
    // after it appeared.
    --SecondsLeft;
    lblCountdown_->setText(QString::number(SecondsLeft));
    if (SecondsLeft < 1) {
        tmrShutdown_->stop();
        Confirmed = true;
        accept();
    }
}

void TfrmShutDown::btnOkClick()
{
    // Stopped before accept, so no later tick counts on after the answer.
    tmrShutdown_->stop();
    Confirmed = true;
    accept();
}

}  // namespace sorvel
