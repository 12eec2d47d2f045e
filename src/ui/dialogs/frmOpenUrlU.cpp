/*
 * Asks for a stream address and its kind, and keeps the list of addresses entered before. The
 * constructor fills the combo from the user's ini file, btnOkClick adds the accepted address and
 * done writes the list back. history_ is the master copy and the combo's items mirror it, so a
 * change to history_ needs the items rebuilt. TOpenUrlDialog wraps all this in one blocking call.
 */
#include "ui/dialogs/frmOpenUrlU.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "ui/dialogs/UrlHistory.h"

namespace sorvel {

namespace {

QLabel* NamedLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Push buttons in a QDialog are auto-default unless told otherwise. That is turned off because
// Enter in the address box is handled by its own signal and would otherwise press a button as
// well.
QPushButton* NamedButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMinimumWidth(88);
    return button;
}

}  // namespace

TfrmOpenUrl::TfrmOpenUrl(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmOpenUrl");
    setWindowTitle("Open location");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(NamedLabel(this, "lblTip", "Enter an Internet location to open here:"));

    cbbUrl_ = new QComboBox(this);
    cbbUrl_->setObjectName("cbbUrl");
    cbbUrl_->setEditable(true);
    // The history is ours to order; the combo must not add what is typed.
    cbbUrl_->setInsertPolicy(QComboBox::NoInsert);
    cbbUrl_->setMinimumWidth(420);
    layout->addWidget(cbbUrl_);
    auto* example = NamedLabel(this, "lblExample", "For example:");
    auto* exampleUrl = new QLabel("http://192.168.1.20:8000/live.mp3", this);
    exampleUrl->setObjectName("lblExampleUrl");
    exampleUrl->setEnabled(false);
    auto* exampleRow = new QHBoxLayout;
    exampleRow->addWidget(example);
    exampleRow->addWidget(exampleUrl, 1);
    layout->addLayout(exampleRow);

    auto* format = new QGroupBox("Stream Format", this);
    format->setObjectName("rgFormat");
    auto* formatRow = new QHBoxLayout(format);
    const char* kinds[] = {"Auto", "RP", "WMP", "FLV"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(kinds[i], format);
        button->setObjectName(QString("rbFormat%1").arg(i));
        formatRow->addWidget(button, 1);
        // The position in rgFormat_ is the format index that FormatIndex returns and Ask turns
        // into a digit, so reordering the kinds changes what callers receive.
        rgFormat_.push_back(button);
    }
    rgFormat_[0]->setChecked(true);
    layout->addWidget(format);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnOk = NamedButton(this, "btnOk", "OK");
    auto* btnCancel = NamedButton(this, "btnCancel", "Cancel");
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmOpenUrl::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the address box is OK, which leaves the dialog open while the box is empty.
    connect(cbbUrl_->lineEdit(), &QLineEdit::returnPressed, this, &TfrmOpenUrl::btnOkClick);

    ApplyLanguage(this);
    LoadHistory();
    // LoadHistory puts back the text that was in the box, which is empty at this point, so the
    // first entry has to be selected explicitly to appear.
    if (cbbUrl_->count() > 0) cbbUrl_->setCurrentIndex(0);
    cbbUrl_->setFocus();
}

// Saves only when done has not already tried to, as when the dialog is destroyed without having
// been ended. An exception must not leave a destructor, so a failure is logged.
TfrmOpenUrl::~TfrmOpenUrl()
{
    if (saved_) return;
    try {
        SaveHistory();
    } catch (const std::exception& e) {
        LogE("TfrmOpenUrl", e);
    }
}

// Both accept and reject come through here, so a cancelled dialog saves its history too. saved_ is
// set before the attempt, so that a failed save is reported once and not repeated by the
// destructor. The base call has already hidden the dialog, which is why the message gets the
// parent widget as its owner.
void TfrmOpenUrl::done(int result)
{
    QDialog::done(result);
    saved_ = true;
    try {
        SaveHistory();
    } catch (const std::exception& e) {
        ShowSaveFailure("TfrmOpenUrl", e.what(), parentWidget());
    }
}

// Without an ini file the list and the combo stay as they are. Clearing an editable combo also
// empties its text, so what the user had typed is kept aside and put back.
void TfrmOpenUrl::LoadHistory()
{
    const std::string userIni = GetUserIniFileName();
    if (!std::filesystem::exists(userIni)) return;
    history_ = LoadUrlHistory(userIni);
    const QString text = cbbUrl_->currentText();
    cbbUrl_->clear();
    for (const std::string& address : history_) cbbUrl_->addItem(QString::fromStdString(address));
    cbbUrl_->setEditText(text);
}

void TfrmOpenUrl::SaveHistory()
{
    SaveUrlHistory(GetUserIniFileName(), history_);
}

std::string TfrmOpenUrl::Url() const
{
    return cbbUrl_->currentText().toStdString();
}

void TfrmOpenUrl::SetUrl(const std::string& address)
{
    cbbUrl_->setEditText(QString::fromStdString(address));
}

int TfrmOpenUrl::FormatIndex() const
{
    for (int i = 0; i < static_cast<int>(rgFormat_.size()); ++i)
        if (rgFormat_[i]->isChecked()) return i;
    return 0;
}

// An index outside the list is ignored and the present choice stays.
void TfrmOpenUrl::SetFormatIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(rgFormat_.size()))
        rgFormat_[index]->setChecked(true);
}

// The text is copied first because clear empties the box. Afterwards Url returns whatever stands
// at index 0, so this relies on AddUrlToHistory placing the address at the front of history_.
void TfrmOpenUrl::btnOkClick()
{
    const std::string text = Url();
    if (text.empty()) return;
    AddUrlToHistory(history_, text);
    cbbUrl_->clear();
    for (const std::string& address : history_) cbbUrl_->addItem(QString::fromStdString(address));
    cbbUrl_->setCurrentIndex(0);
    accept();
}

// The dialog is still alive after exec, so its controls can be read. The kind is returned as a
// character: index 2 becomes '0' + 2, which is '2'. A given address replaces the history entry
// preselected by the constructor.
std::optional<IOpenUrlDialog::Choice> TOpenUrlDialog::Ask(const std::string& address)
{
    TfrmOpenUrl dialog(parent_);
    if (!address.empty()) dialog.SetUrl(address);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return Choice{dialog.Url(), static_cast<char>('0' + dialog.FormatIndex())};
}

}  // namespace sorvel
