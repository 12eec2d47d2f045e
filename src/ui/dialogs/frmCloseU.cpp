/*
 * Asks what closing the main window should do and returns the answer as a plain value.
 * AskCloseOptions builds the dialog, runs it and reads the buttons; the dialog itself stores
 * nothing outside its widgets.
 */
#include "ui/dialogs/frmCloseU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/LanguageUQt.h"

namespace sorvel {

TfrmClose::TfrmClose(bool closeToTray, QWidget* parent) : QDialog(parent)
{
    setObjectName("frmClose");
    setWindowTitle("Close Options");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* lblTip = new QLabel("When the main window is closed:", this);
    lblTip->setObjectName("lblTip");
    rbMinimize = new QRadioButton("Keep running in the notification area", this);
    rbMinimize->setObjectName("rbMinimize");
    rbExit = new QRadioButton("Exit program", this);
    rbExit->setObjectName("rbExit");
    ckbNotShow = new QCheckBox("Don't show next time", this);
    ckbNotShow->setObjectName("ckbNotShow");
    ckbNotShow->setChecked(true);
    auto* btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnOk->setMinimumWidth(88);
    // OK is the one button that accepts; Esc or the title bar's close button rejects the dialog.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* choices = new QVBoxLayout;
    choices->setContentsMargins(16, 0, 0, 0);
    choices->addWidget(rbMinimize);
    choices->addWidget(rbExit);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ckbNotShow);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(lblTip);
    layout->addLayout(choices);
    layout->addSpacing(6);
    layout->addLayout(bottom);

    ApplyLanguage(this);
    rbMinimize->setChecked(closeToTray);
    // Both radio buttons share the dialog as parent, so Qt keeps them exclusive, and one of them
    // is checked from the start.
    rbExit->setChecked(!closeToTray);
}

std::optional<TCloseChoice> AskCloseOptions(bool closeToTray, QWidget* parent)
{
    // The dialog lives on the stack and exec only hides it, so its buttons can still be read
    // afterwards.
    TfrmClose dialog(closeToTray, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return TCloseChoice{dialog.rbMinimize->isChecked(), dialog.ckbNotShow->isChecked()};
}

}  // namespace sorvel
