/*
 * Shows a countdown in a modal dialog and runs the given action if the dialog ends with Confirmed
 * set. The countdown itself is the inherited TShutDownCountdown: showEvent starts it, a timer
 * calls Tick at one-second intervals, and the label shows SecondsLeft. ShowShutDownCountdown takes
 * the decision from Confirmed and not from the result of exec.
 */
#include "ui/dialogs/frmShutDownU.h"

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

// Lives as long as the program, so a dialog that is given it by reference cannot outlast it.
const SteadyClock steadyClock;

}  // namespace

TfrmShutDown::TfrmShutDown(QWidget* parent) : TfrmShutDown(steadyClock, parent) {}

TfrmShutDown::TfrmShutDown(const IMonotonicClock& clock, QWidget* parent)
    : QDialog(parent), TShutDownCountdown(clock)
{
    setObjectName("frmShutDown");
    setWindowTitle("Automatic Shut-Down");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(4);
    layout->addWidget(
        HintLine(this, "lblHint1", "The computer will shut down when the countdown ends."));
    layout->addWidget(HintLine(this, "lblHint2", "To keep it running, press Cancel"));
    layout->addWidget(HintLine(this, "lblHint3", "to stop the automatic shut-down."));

    lblCountdown_ = new QLabel(this);
    lblCountdown_->setObjectName("lblCountdown");
    lblCountdown_->setAlignment(Qt::AlignCenter);
    QFont big = lblCountdown_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2.2);
    lblCountdown_->setFont(big);
    // The label is empty until the first tick; the minimum height reserves room for the digits, so
    // the buttons do not jump when they appear.
    lblCountdown_->setMinimumHeight(QFontMetrics(big).height() + 12);
    lblCountdown_->setStyleSheet("color: #1d4fc4;");
    layout->addWidget(lblCountdown_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setAutoDefault(false);
    btnOk->setMinimumWidth(88);
    auto* btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    // Cancel is the default button and also gets the focus below, so a stray Enter or Space stops
    // the shut-down instead of confirming it.
    btnCancel->setDefault(true);
    btnCancel->setMinimumWidth(88);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmShutDown::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    tmrShutdown_ = new QTimer(this);
    tmrShutdown_->setObjectName("tmrShutdown");
    tmrShutdown_->setInterval(1000);
    connect(tmrShutdown_, &QTimer::timeout, this, &TfrmShutDown::tmrShutdownTimer);

    ApplyLanguage(this);
    btnCancel->setFocus();
}

// The countdown starts when the dialog appears, not when it is built, and the label stays blank
// until the first tick a second later. For the position, half the dialog is taken from the middle
// of the free screen area: with 1920 by 1040 free from 0,0 and a dialog of 320 by 200, that is 959
// - 159 = 800 and 519 - 99 = 420.
void TfrmShutDown::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Start();
    lblCountdown_->clear();
    tmrShutdown_->start();
    // Centred on the screen, not over the main window, which may be hidden in the tray.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The label is updated before the end is handled, so the last value is shown as well. The timer
// stops before accept so that no further tick follows.
void TfrmShutDown::tmrShutdownTimer()
{
    const bool done = Tick();
    lblCountdown_->setText(QString::number(SecondsLeft));
    if (done) {
        tmrShutdown_->stop();
        accept();
    }
}

// The timer stops first, so no tick can come between the user's answer and the end of the dialog.
void TfrmShutDown::btnOkClick()
{
    tmrShutdown_->stop();
    Ok();
    accept();
}

// Blocks until the dialog ends. A null clock means the steady one, and an empty shutDown is
// skipped while the answer is still returned.
bool ShowShutDownCountdown(const std::function<void()>& shutDown, QWidget* parent,
                           const IMonotonicClock* clock)
{
    bool confirmed = false;
    {
        // The inner block destroys the dialog and its timer before shutDown runs, so Confirmed is
        // copied out first.
        TfrmShutDown dialog(clock ? *clock : steadyClock, parent);
        dialog.exec();
        confirmed = dialog.Confirmed;
    }
    if (confirmed && shutDown) shutDown();
    return confirmed;
}

}  // namespace sorvel
