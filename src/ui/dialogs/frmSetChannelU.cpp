/*
 * Puts a window around a TSetChannel, which holds the chosen channel and its old name, while the
 * controls mirror them. Picking a number or pressing Set goes to logic_ first, and its state is
 * then copied back into the controls. The new name comes from outside through ShowFor or
 * SetNewEdit and is handed to logic_ when Set is pressed.
 */
#include "ui/dialogs/frmSetChannelU.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "foundation/GlobalUnit.h"

namespace sorvel {

// logic_ takes over the three callbacks and exists before the controls whose handlers use it.
// Whatever the callbacks capture has to stay valid as long as the dialog does.
TfrmSetChannel::TfrmSetChannel(QWidget* owner, std::function<std::string()> userIni,
                               std::function<void()> refreshLabels,
                               std::function<std::vector<std::string>()> groupChannels)
    : QDialog(owner),
      logic_(std::make_unique<TSetChannel>(std::move(userIni), std::move(refreshLabels),
                                           std::move(groupChannels)))
{
    setObjectName("frmSetChannel");
    setWindowTitle("Set Channel");
    auto* pnlBack = new QFrame(this);
    pnlBack->setObjectName("pnlBack");
    numCmb_ = new QComboBox(pnlBack);
    numCmb_->setObjectName("NumCmb");
    // The items count from 1 but combo positions from 0, so channel 5 is position 4.
    for (int i = 1; i <= TSetChannel::ChannelCount; ++i) numCmb_->addItem(QString::number(i));
    oldEdit_ = new QLineEdit(pnlBack);
    oldEdit_->setObjectName("OldEdit");
    oldEdit_->setReadOnly(true);
    newEdit_ = new QLineEdit(pnlBack);
    newEdit_->setObjectName("NewEdit");
    newEdit_->setReadOnly(true);
    for (QLineEdit* e : {oldEdit_, newEdit_}) e->setMinimumWidth(280);
    auto* lblChannel = new QLabel("Channel:", pnlBack);
    lblChannel->setObjectName("lblChannel");
    auto* lblOldName = new QLabel("Old Radio Name:", pnlBack);
    lblOldName->setObjectName("lblOldName");
    auto* lblNewName = new QLabel("New Radio Name:", pnlBack);
    lblNewName->setObjectName("lblNewName");
    auto* btnSet = new QPushButton("Set", pnlBack);
    btnSet->setObjectName("btnSet");
    auto* btnClose = new QPushButton("Close", pnlBack);
    btnClose->setObjectName("btnClose");

    auto* form = new QFormLayout;
    form->addRow(lblChannel, numCmb_);
    form->addRow(lblOldName, oldEdit_);
    form->addRow(lblNewName, newEdit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSet);
    buttons->addWidget(btnClose);
    auto* back = new QVBoxLayout(pnlBack);
    back->addLayout(form);
    back->addSpacing(6);
    back->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlBack);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves on to the next field instead of closing the dialog.
    for (QWidget* w : {static_cast<QWidget*>(numCmb_), static_cast<QWidget*>(oldEdit_),
                       static_cast<QWidget*>(newEdit_)})
        w->installEventFilter(this);
    // Connected after the items are filled, because adding the first one already changes the
    // current index and would reach logic_ as if the user had chosen it.
    connect(numCmb_, &QComboBox::currentIndexChanged, this, [this](int position) {
        logic_->NumChange(position);
        oldEdit_->setText(QString::fromStdString(logic_->OldEdit()));
    });
    connect(btnSet, &QPushButton::clicked, this, &TfrmSetChannel::btnSetClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

TfrmSetChannel::~TfrmSetChannel() = default;

// Returning true consumes the key, so QDialog does not see it and presses no default button. Both
// the main Return and the keypad Enter are covered, but only in the three fields that have the
// filter installed.
bool TfrmSetChannel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Signals are blocked because setCurrentIndex would otherwise report a change and send it back to
// logic_ through NumChange. As that handler is bypassed, the old name has to be set here too.
void TfrmSetChannel::ShowChosen()
{
    const QSignalBlocker block(numCmb_);
    numCmb_->setCurrentIndex(logic_->Chosen());
    oldEdit_->setText(QString::fromStdString(logic_->OldEdit()));
}

// An empty name leaves the earlier one in place. If the dialog is already visible, show sends no
// show event, so the chosen channel is not set up again.
void TfrmSetChannel::ShowFor(const std::string& newEdit)
{
    if (!newEdit.empty()) SetNewEdit(newEdit);
    show();
    raise();
    activateWindow();
}

// FormShow comes first, so that ShowChosen displays the state it leaves behind.
void TfrmSetChannel::showEvent(QShowEvent* event)
{
    logic_->FormShow();
    ShowChosen();
    QDialog::showEvent(event);
}

void TfrmSetChannel::SetNewEdit(const std::string& text)
{
    newEdit_->setText(QString::fromStdString(text));
}

// btnSet returns a message only on failure. The controls are refreshed in either case, which also
// brings in a move to another channel made by logic_.
void TfrmSetChannel::btnSetClick()
{
    if (auto failure = logic_->btnSet(newEdit_->text().toStdString())) ShowInfo(*failure, this);
    ShowChosen();
}

}  // namespace sorvel
