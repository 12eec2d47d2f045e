/*
 * Asks for a group's name and hands it to OnOk together with the mode chosen at opening. ShowFor
 * stores the mode, SetInput may replace the text later, and btnOkClick passes both on and closes.
 * The dialog changes no group itself; that is left to the callback.
 */
#include "ui/dialogs/frmGroupU.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvel {

TfrmGroup::TfrmGroup(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmGroup");
    setWindowTitle("Group Editor");
    lblInput_ = new QLabel("Imput Group Name:", this);
    lblInput_->setObjectName("lblInput");
    edtInput_ = new QLineEdit(this);
    edtInput_->setObjectName("edtInput");
    edtInput_->setMinimumWidth(260);
    lblInput_->setBuddy(edtInput_);
    btnOk_ = new QPushButton("OK", this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton("Cancel", this);
    btnCancel_->setObjectName("btnCancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInput_);
    layout->addWidget(edtInput_);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(edtInput_, &QLineEdit::returnPressed, this, &TfrmGroup::btnOkClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmGroup::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::close);
}

// Returns at once; mode_ keeps the choice until OK is pressed. With 'A' the caption is ignored.
void TfrmGroup::ShowFor(char mode, const std::string& caption)
{
    mode_ = mode;
    if (mode == 'M') edtInput_->setText(QString::fromStdString(caption));
    edtInput_->selectAll();
    show();
    raise();
    activateWindow();
    edtInput_->setFocus();
}

void TfrmGroup::SetInput(const std::string& caption)
{
    edtInput_->setText(QString::fromStdString(caption));
}

// An empty name just closes the dialog without calling OnOk, while a name of spaces counts as
// text. The callback runs before close, so the dialog is still showing during it.
void TfrmGroup::btnOkClick()
{
    const std::string text = edtInput_->text().toStdString();
    if (!text.empty() && OnOk) OnOk(mode_, text);
    close();
}

}  // namespace sorvel
