/*
 * Shows a file's present path beside an editable copy and hands both to OnRename. ShowFor fills
 * the two fields, and btnOkClick reads them back, calls the callback and closes. Nothing here
 * touches the disk. The old path is kept only in the read-only field, which therefore records
 * which file was meant.
 */
#include "ui/dialogs/frmRenameU.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvel {

TfrmRename::TfrmRename(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmRename");
    setWindowTitle("Rename");
    oldEdit_ = new QLineEdit(this);
    oldEdit_->setObjectName("OldEdit");
    // Read-only and not disabled, so the path can still be selected and copied.
    oldEdit_->setReadOnly(true);
    newEdit_ = new QLineEdit(this);
    newEdit_->setObjectName("NewEdit");
    for (QLineEdit* e : {oldEdit_, newEdit_}) e->setMinimumWidth(380);
    auto* lblOld = new QLabel("Old:", this);
    lblOld->setObjectName("lblOld");
    auto* lblNew = new QLabel("New:", this);
    lblNew->setObjectName("lblNew");
    auto* btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    auto* btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* form = new QFormLayout;
    form->addRow(lblOld, oldEdit_);
    form->addRow(lblNew, newEdit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(oldEdit_, &QLineEdit::returnPressed, this, &TfrmRename::btnOkClick);
    connect(newEdit_, &QLineEdit::returnPressed, this, &TfrmRename::btnOkClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRename::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

// Both fields start with the full path. A call while the dialog is open replaces both and drops
// any unfinished edit.
void TfrmRename::ShowFor(const std::string& path)
{
    oldEdit_->setText(QString::fromStdString(path));
    newEdit_->setText(QString::fromStdString(path));
    show();
    raise();
    activateWindow();
    newEdit_->setFocus();
}

// The new path is not compared or checked here, so OnRename also receives an unchanged or empty
// one. The dialog closes whatever the callback did, since it returns no result.
void TfrmRename::btnOkClick()
{
    if (OnRename) OnRename(oldEdit_->text().toStdString(), newEdit_->text().toStdString());
    close();
}

}  // namespace sorvel
