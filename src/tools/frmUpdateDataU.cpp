/*
 * Lets the user settle on one data source, and keeps the list of earlier ones in a TUpdateSources.
 * Typing, the history, the file dialog and a drop all end up as the text of one editable box.
 * btnOkClick passes that text to the history and accepts the dialog if something usable comes
 * back; the owner then reads it with Source(). The history is loaded in the constructor and saved
 * in the destructor.
 */
#include "tools/frmUpdateDataU.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageUQt.h"
#include "ui/droptarget/UrlFilesDropTarget.h"

namespace sorvel {

namespace {
// Normal and hover looks of the data path label, swapped by eventFilter.
constexpr const char* kLinkStyle = "color: #0000ff; text-decoration: underline";
constexpr const char* kHotLinkStyle = "color: #ff0000; text-decoration: underline";
}  // namespace

// The file name is appended as it is, so GetAppPath() has to end with a separator.
TfrmUpdateData::TfrmUpdateData(QWidget* owner)
    : QDialog(owner), history_(GetAppPath() + "source.txt")
{
    setObjectName("frmUpdateData");
    setWindowTitle("Manually update data");
    lblInput_ =
        new QLabel("Enter the address of a Sorvel data package, or choose a local one:", this);
    lblInput_->setObjectName("lblInput");
    lblInput2_ = new QLabel("~/Downloads/sorvel_data_eng.zip", this);
    lblInput2_->setObjectName("lblInput2");
    lblInput2_->setEnabled(false);
    lblInput3_ = new QLabel("Data URL or local path: ", this);
    lblInput3_->setObjectName("lblInput3");
    cbbUrl_ = new QComboBox(this);
    cbbUrl_->setObjectName("cbbUrl");
    cbbUrl_->setEditable(true);
    // Without NoInsert the box would add typed text to its own list on Enter. The list is meant to
    // mirror history_, which btnOkClick copies back into it.
    cbbUrl_->setInsertPolicy(QComboBox::NoInsert);
    cbbUrl_->setMinimumWidth(360);
    lblInput3_->setBuddy(cbbUrl_);
    btnOk_ = new QPushButton("&Update", this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton("Cancel", this);
    btnCancel_->setObjectName("btnCancel");
    btnLocate_ = new QPushButton("&Locate...", this);
    btnLocate_->setObjectName("btnLocate");
    btnSearch_ = new QPushButton("&Search...", this);
    btnSearch_->setObjectName("btnSearch");
    btnSearch_->setVisible(!WebSiteUrl.empty());  // it searches the maker's site
    lblDataPath_ = new QLabel(this);
    lblDataPath_->setObjectName("lblDataPath");
    lblDataPath_->setText(QString::fromStdString(GetDataPath()));
    lblDataPath_->setStyleSheet(kLinkStyle);
    lblDataPath_->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no clicked signal, so the hover and the click are caught by watching its
    // events.
    lblDataPath_->installEventFilter(this);

    auto* box = new QHBoxLayout;
    box->addWidget(lblInput3_);
    box->addWidget(cbbUrl_, 1);
    box->addWidget(btnLocate_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblDataPath_);
    buttons->addStretch();
    buttons->addWidget(btnSearch_);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInput_);
    layout->addWidget(lblInput2_);
    layout->addSpacing(4);
    layout->addLayout(box);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Loading has to come before the items are read. With a history the box starts on its first
    // entry; with none, index -1 leaves it empty.
    history_.Load();
    for (const std::string& s : history_.Items()) cbbUrl_->addItem(QString::fromStdString(s));
    cbbUrl_->setCurrentIndex(cbbUrl_->count() > 0 ? 0 : -1);

    connect(btnOk_, &QPushButton::clicked, this, &TfrmUpdateData::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLocate_, &QPushButton::clicked, this, &TfrmUpdateData::btnLocateClick);
    connect(btnSearch_, &QPushButton::clicked, this, &TfrmUpdateData::btnSearchClick);
    connect(cbbUrl_->lineEdit(), &QLineEdit::returnPressed, this, &TfrmUpdateData::btnOkClick);
    dropUrlFiles_ = std::make_unique<TUrlFilesDropTarget>(this, TDragTypes(dtCopy | dtLink));
    // The callback holds this window's pointer, which is why the destructor unregisters the
    // target.
    dropUrlFiles_->Register([this](const TDroppedData& data) { dropUrlFilesDrop(data); });
    ApplyLanguage(this);
}

// Defined here because the header merely forward-declares TUrlFilesDropTarget, and the unique_ptr
// needs the full type to delete it.
TfrmUpdateData::~TfrmUpdateData()
{
    // The history is kept whatever the dialog's answer.
    history_.Save();
    dropUrlFiles_->Unregister();
}

// Strips blanks at both ends, so a text of spaces alone comes back as "".
std::string TfrmUpdateData::Source() const
{
    return cbbUrl_->currentText().trimmed().toStdString();
}

void TfrmUpdateData::btnOkClick()
{
    // The text is taken before clear(), which empties the edit field as well. An empty result from
    // Choose leaves the dialog open with the text untouched. Otherwise the list is rebuilt and
    // entry 0 selected, which relies on the history having the chosen source first, since Source()
    // reads the box afterwards.
    const std::string chosen = history_.Choose(cbbUrl_->currentText().toStdString());
    if (chosen.empty()) return;
    cbbUrl_->clear();
    for (const std::string& s : history_.Items()) cbbUrl_->addItem(QString::fromStdString(s));
    cbbUrl_->setCurrentIndex(0);
    accept();
}

void TfrmUpdateData::btnLocateClick()
{
    // The filter text is converted for Qt, whose dialog expects several filters in one string
    // separated by ";;". A cancelled dialog returns an empty name and leaves the box as it was; a
    // chosen file merely fills it, and Update still has to be pressed.
    const QString file = QFileDialog::getOpenFileName(
        this, FormText(this, "dlgOpen", "Open Data Package"), QString(),
        FilterToQt(FormText(this, "dlgOpen.Filter", "Data packages|*.zip").toStdString())
            .join(";;"));
    if (!file.isEmpty()) cbbUrl_->setCurrentText(file);
}

void TfrmUpdateData::btnSearchClick()
{
    btnSearch_->setEnabled(false);
    OpenURL(WebSiteUrl + "/search_data");
    btnSearch_->setEnabled(true);
    // Offers the first history entry again if the box is empty, and leaves typed text alone.
    if (cbbUrl_->currentText().isEmpty() && cbbUrl_->count() > 0) cbbUrl_->setCurrentIndex(0);
}

void TfrmUpdateData::dropUrlFilesDrop(const TDroppedData& data)
{
    // A drop that yields no source changes nothing, and one that does replaces the text without
    // accepting the dialog.
    if (const auto text = DroppedSource(data))
        cbbUrl_->setCurrentText(QString::fromStdString(*text));
}

// Reacts to the label's events without consuming them: they go on to the base class, so the label
// still handles them itself. Releasing the mouse on it opens the data folder, with the path asked
// for anew.
bool TfrmUpdateData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblDataPath_) {
        if (event->type() == QEvent::Enter) lblDataPath_->setStyleSheet(kHotLinkStyle);
        if (event->type() == QEvent::Leave) lblDataPath_->setStyleSheet(kLinkStyle);
        if (event->type() == QEvent::MouseButtonRelease) OpenURL(GetDataPath());
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace sorvel
