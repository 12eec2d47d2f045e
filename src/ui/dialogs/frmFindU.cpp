/*
 * Builds a search dialog and turns its controls into a TFindRequest for whoever has set OnFind.
 * btnFindClick reads the controls afresh, runs the callback and reports a miss while the dialog
 * stays open for another try. Hiding the dialog fires OnClose, so that the owner can drop its
 * search state. The widgets are not destroyed by closing, so the text and options are still there
 * at the next ShowFind.
 */
#include "ui/dialogs/frmFindU.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"

namespace sorvel {

// Reads UIStr on each call, so the words are those the table holds at that moment. The searched
// text goes in unchanged: for abc the result is the entry, a space and "abc" in quotes.
std::string NotFoundText(const std::string& text)
{
    return UIStr[56] + " \"" + text + "\"";
}

TfrmFind::TfrmFind(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmFind");
    setWindowTitle("Find");
    auto* lblFindwhat = new QLabel("Fi&nd what:", this);
    lblFindwhat->setObjectName("lblFindwhat");
    edtInput_ = new QLineEdit(this);
    edtInput_->setObjectName("edtInput");
    edtInput_->setMinimumWidth(240);
    lblFindwhat->setBuddy(edtInput_);
    chkMatchCase_ = new QCheckBox("Match &Case", this);
    chkMatchCase_->setObjectName("chkMatchCase");

    auto* rgTurn = new QGroupBox("Direction", this);
    rgTurn->setObjectName("rgTurn");
    // Radio buttons exclude one another among siblings, so each pair has its own group box as
    // parent; with a common parent, choosing Up would also clear Vague or Exact.
    rbUp_ = new QRadioButton("&Up", rgTurn);
    rbUp_->setObjectName("rbUp");
    rbDown_ = new QRadioButton("&Down", rgTurn);
    rbDown_->setObjectName("rbDown");
    rbDown_->setChecked(true);
    auto* turn = new QVBoxLayout(rgTurn);
    turn->addWidget(rbUp_);
    turn->addWidget(rbDown_);

    auto* rgMode = new QGroupBox("Mode", this);
    rgMode->setObjectName("rgMode");
    rbVague_ = new QRadioButton("&Vague", rgMode);
    rbVague_->setObjectName("rbVague");
    rbVague_->setChecked(true);
    rbExact_ = new QRadioButton("&Exact", rgMode);
    rbExact_->setObjectName("rbExact");
    auto* mode = new QVBoxLayout(rgMode);
    mode->addWidget(rbVague_);
    mode->addWidget(rbExact_);

    auto* btnFind = new QPushButton("&Find", this);
    btnFind->setObjectName("btnFind");
    btnFind->setDefault(true);
    auto* btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(lblFindwhat, 0, 0);
    grid->addWidget(edtInput_, 0, 1, 1, 2);
    grid->addWidget(chkMatchCase_, 1, 1, 1, 2);
    grid->addWidget(rgTurn, 2, 1);
    grid->addWidget(rgMode, 2, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnFind);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(edtInput_, &QLineEdit::returnPressed, this, &TfrmFind::btnFindClick);
    connect(btnFind, &QPushButton::clicked, this, &TfrmFind::btnFindClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

// Works for a hidden and for an already open dialog, which is brought to the front. The old text
// is selected so that typing replaces it.
void TfrmFind::ShowFind()
{
    show();
    raise();
    activateWindow();
    edtInput_->setFocus();
    edtInput_->selectAll();
}

TFindRequest TfrmFind::Request() const
{
    TFindRequest r;
    r.Text = edtInput_->text().toStdString();
    r.Direction = rbUp_->isChecked() ? 0 : 1;
    r.MatchCase = chkMatchCase_->isChecked();
    r.Mode = rbExact_->isChecked() ? 1 : 0;
    return r;
}

// The request is taken once, so the message quotes the very text that was searched for. An empty
// text is passed on too, and without a callback nothing happens.
void TfrmFind::btnFindClick()
{
    const TFindRequest r = Request();
    if (OnFind && !OnFind(r)) ShowInfo(NotFoundText(r.Text), this);
}

void TfrmFind::hideEvent(QHideEvent* event)
{
    // Closing by the button, the title bar or Esc all end up here.
    if (OnClose) OnClose();
    QDialog::hideEvent(event);
}

}  // namespace sorvel
