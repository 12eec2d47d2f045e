/*
 * Shows one file's MPEG details beside editable ID3v1 and ID3v2 fields, in a single window that is
 * reused for each file. ShowFileInfo puts the name into the window, and btnUpdoClick then loads
 * the tags through info_ and spreads them over the fields with SetTags. Tags goes the other way,
 * collecting the fields for saving or for copying between the two versions. User edits enable the
 * Modify button through TagEdited, while loading_ keeps SetTags from counting as an edit. A check
 * box that is off makes its group's fields read-only or disabled but leaves their contents in
 * place.
 */
#include "ui/dialogs/frmFileInfoU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageUQt.h"
#include "platform/Format.h"
#include "platform/PascalStr.h"
#include "ui/controls/WholeLinesMemo.h"

namespace sorvel {

namespace {

// The sole owner of the window, which has no parent. It is empty until the first ShowFileInfo and
// again after FreeFileInfoWindow; closing the window only hides it, so the pointer stays valid.
std::unique_ptr<TfrmFileInfo> frmFileInfo;

// Q and S convert between the UTF-8 strings of the tag code and Qt's strings.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string S(const QString& s)
{
    return s.toStdString();
}

// Appends a captioned row below the ones already there. Without a field it makes a line edit named
// by edit and returns it; with a field it places that one, ignores edit and returns null, so such
// callers keep their own pointer.
QLineEdit* AddRow(QGridLayout* grid, QWidget* parent, const char* label, const char* labelText,
                  const char* edit, QWidget* field = nullptr)
{
    // An empty QGridLayout already reports one row, so with the check box in row 0 the first
    // captioned row still lands in row 1.
    const int row = grid->rowCount();
    auto* caption = new QLabel(labelText, parent);
    caption->setObjectName(label);
    grid->addWidget(caption, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    QLineEdit* line = nullptr;
    if (!field) {
        line = new QLineEdit(parent);
        line->setObjectName(edit);
        field = line;
    }
    grid->addWidget(field, row, 1);
    // The buddy lets a shortcut letter in the caption, where a translation has one, move the focus
    // to the field.
    caption->setBuddy(field);
    return line;
}

// The list is sorted for reading, so a position in the box is not the genre's number; the genre is
// read and set as text throughout.
QComboBox* GenreBox(QWidget* parent, const char* name, bool editable)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    std::vector<std::string> genres = GetGenreList();
    std::sort(genres.begin(), genres.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    for (const std::string& g : genres) box->addItem(Q(g));
    // An ID3v1 genre is a number into the list; an ID3v2 genre may be any text.
    box->setEditable(editable);
    // Otherwise pressing Enter on a typed genre would add it to the drop-down list.
    if (editable) box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(16);
    return box;
}

// An editable box takes the text as it is. A fixed one can show only what it lists: the match
// ignores case, and a genre that is not found falls back to the empty entry, or to no selection
// (index -1) if there is none.
void SetGenre(QComboBox* box, const std::string& genre)
{
    if (box->isEditable()) {
        box->setEditText(Q(genre));
        return;
    }
    const int index = box->findText(Q(genre), Qt::MatchFixedString);
    box->setCurrentIndex(index >= 0 ? index : box->findText(""));
}

QString MPEGInfoText(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines) text << Q(line);
    return text.join('\n');
}

// Read-only edits look it: the window's colour while the tag is on, the button face otherwise.
void SetTagEditable(QWidget* control, bool on)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setReadOnly(!on);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setReadOnly(!on);
    else
        control->setEnabled(on);
    QPalette palette = control->palette();
    // The colour comes from the application's palette, not the control's own, which an earlier
    // call may already have changed.
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    control->setPalette(palette);
}

}  // namespace

// Qt::Window makes this a window of its own even when it is given a parent.
TfrmFileInfo::TfrmFileInfo(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("frmFileInfo");
    setWindowTitle("MPEG Information and ID3 Tag Editor");

    edtFileName_ = new QLineEdit(this);
    edtFileName_->setObjectName("edtFileName");
    edtFileName_->setReadOnly(true);

    auto* grpMPEGInfo = new QGroupBox("MPEG Info", this);
    grpMPEGInfo->setObjectName("grpMPEGInfo");
    mmoMPEGInfo_ = new QPlainTextEdit(grpMPEGInfo);
    mmoMPEGInfo_->setObjectName("mmoMPEGInfo");
    mmoMPEGInfo_->setReadOnly(true);
    mmoMPEGInfo_->setFrameShape(QFrame::NoFrame);
    // Without a frame or a filled background the text appears to lie directly on the group box.
    mmoMPEGInfo_->viewport()->setAutoFillBackground(false);
    mmoMPEGInfo_->setMinimumWidth(220);
    (new QVBoxLayout(grpMPEGInfo))->addWidget(mmoMPEGInfo_);

    auto* grpID3v1 = new QGroupBox("ID3v1", this);
    grpID3v1->setObjectName("grpID3v1");
    auto* v1 = new QGridLayout(grpID3v1);
    chkID3v1_ = new QCheckBox("ID3v1 Tag", grpID3v1);
    chkID3v1_->setObjectName("chkID3v1");
    v1->addWidget(chkID3v1_, 0, 0, 1, 2);
    edtTitle1_ = AddRow(v1, grpID3v1, "lblTitle1", "Title:", "edtTitle1");
    edtArtist1_ = AddRow(v1, grpID3v1, "lblArtist1", "Artist:", "edtArtist1");
    edtAlbum1_ = AddRow(v1, grpID3v1, "lblAlbum1", "Album:", "edtAlbum1");
    edtYear1_ = AddRow(v1, grpID3v1, "lblYear1", "Year:", "edtYear1");
    edtComment_ = AddRow(v1, grpID3v1, "lblComment1", "Comment:", "edtComment");
    cbbGenre_ = GenreBox(grpID3v1, "cbbGenre", false);
    AddRow(v1, grpID3v1, "lblGenre1", "Genre:", nullptr, cbbGenre_);
    // The stretch goes to an empty row after the last one, so spare height gathers below the
    // fields instead of spreading them apart.
    v1->setRowStretch(v1->rowCount(), 1);
    // The year field of an ID3v1 tag is four bytes long.
    edtYear1_->setMaxLength(4);

    // The ID3v2 group is the window's tallest part: its copy buttons share the row of its switch,
    // the year and the track share a row, so that the window fits a screen 600 pixels high.
    auto* grpID3v2 = new QGroupBox("ID3v2", this);
    grpID3v2->setObjectName("grpID3v2");
    auto* v2 = new QGridLayout(grpID3v2);
    chkID3v2_ = new QCheckBox("ID3v2 Tag", grpID3v2);
    chkID3v2_->setObjectName("chkID3v2");
    btnCopyTo_ = new QPushButton("Copy &to ID3v1", grpID3v2);
    btnCopyTo_->setObjectName("btnCopyTo");
    btnCopyFrom_ = new QPushButton("Copy &from ID3v1", grpID3v2);
    btnCopyFrom_->setObjectName("btnCopyFrom");
    auto* top = new QHBoxLayout;
    top->addWidget(chkID3v2_);
    top->addStretch();
    top->addWidget(btnCopyTo_);
    top->addWidget(btnCopyFrom_);
    v2->addLayout(top, 0, 0, 1, 2);
    edtTitle2_ = AddRow(v2, grpID3v2, "lblTitle2", "Title:", "edtTitle2");
    edtArtist2_ = AddRow(v2, grpID3v2, "lblArtist2", "Artist:", "edtArtist2");
    AlbumEdit2_ = AddRow(v2, grpID3v2, "lblAlbum2", "Album:", "AlbumEdit2");
    // AddRow takes one widget per row, so the year, the track and the track's label are wrapped in
    // a container without margins, which keeps the year in line with the other fields.
    auto* yearAndTrack = new QWidget(grpID3v2);
    yearAndTrack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* yearRow = new QHBoxLayout(yearAndTrack);
    yearRow->setContentsMargins(0, 0, 0, 0);
    edtYear2_ = new QLineEdit(yearAndTrack);
    edtYear2_->setObjectName("edtYear2");
    auto* lblTrack2 = new QLabel("Track:", yearAndTrack);
    lblTrack2->setObjectName("lblTrack2");
    edtTrack2_ = new QLineEdit(yearAndTrack);
    edtTrack2_->setObjectName("edtTrack2");
    lblTrack2->setBuddy(edtTrack2_);
    yearRow->addWidget(edtYear2_, 1);
    yearRow->addWidget(lblTrack2);
    yearRow->addWidget(edtTrack2_, 1);
    yearAndTrack->setFocusProxy(edtYear2_);  // the year's label leads to the year
    AddRow(v2, grpID3v2, "lblYear2", "Year:", nullptr, yearAndTrack);
    cbbGenre2_ = GenreBox(grpID3v2, "cbbGenre2", true);
    AddRow(v2, grpID3v2, "lblGenre2", "Genre:", nullptr, cbbGenre2_);
    mmoComment_ = new TWholeLinesMemo(grpID3v2);
    mmoComment_->setObjectName("mmoComment");
    AddRow(v2, grpID3v2, "lblComment2", "Comment:", nullptr, mmoComment_);
    edtComposer_ = AddRow(v2, grpID3v2, "lblComposer", "Composer:", "edtComposer");
    edtOrigArtist_ = AddRow(v2, grpID3v2, "lblOrigArtist", "Orig. Artist:", "edtOrigArtist");
    edtCopyright_ = AddRow(v2, grpID3v2, "lblCopyright", "Copyright:", "edtCopyright");
    edtURL_ = AddRow(v2, grpID3v2, "lblURL", "URL:", "edtURL");
    edtEncodedby_ = AddRow(v2, grpID3v2, "lblEncodedby", "Encoded by:", "edtEncodedby");
    v2->setRowStretch(v2->rowCount(), 1);

    auto* btnUpdo = new QPushButton("&Undo Changes", this);
    btnUpdo->setObjectName("btnUpdo");
    btnModify_ = new QPushButton("&Modify", this);
    btnModify_->setObjectName("btnModify");
    auto* btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* b : {btnCopyTo_, btnCopyFrom_, btnUpdo, btnModify_, btnCancel})
        b->setMinimumWidth(96);

    auto* left = new QVBoxLayout;
    left->addWidget(grpMPEGInfo, 1);
    left->addWidget(grpID3v1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(grpID3v2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdo);
    buttons->addWidget(btnModify_);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(edtFileName_);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // The clicked signal comes from the user only, not from setChecked. SetTags therefore calls
    // the two click handlers itself, and loading a file does not count as an edit here.
    connect(chkID3v1_, &QCheckBox::clicked, this, [this] {
        chkID3v1Click();
        TagEdited();
    });
    connect(chkID3v2_, &QCheckBox::clicked, this, [this] {
        chkID3v2Click();
        TagEdited();
    });
    // Unlike clicked, textChanged also fires when the program sets a text, which is why TagEdited
    // has to look at loading_.
    for (QLineEdit* e : {edtTitle1_, edtArtist1_, edtAlbum1_, edtYear1_, edtComment_, edtTitle2_,
                         edtArtist2_, AlbumEdit2_, edtYear2_, edtComposer_, edtOrigArtist_,
                         edtCopyright_, edtURL_, edtEncodedby_, edtTrack2_})
        connect(e, &QLineEdit::textChanged, this, &TfrmFileInfo::TagEdited);
    connect(cbbGenre_, &QComboBox::currentTextChanged, this, &TfrmFileInfo::TagEdited);
    connect(cbbGenre2_, &QComboBox::currentTextChanged, this, &TfrmFileInfo::TagEdited);
    connect(mmoComment_, &QPlainTextEdit::textChanged, this, &TfrmFileInfo::TagEdited);
    connect(btnCopyTo_, &QPushButton::clicked, this, &TfrmFileInfo::btnCopyToClick);
    connect(btnCopyFrom_, &QPushButton::clicked, this, &TfrmFileInfo::btnCopyFromClick);
    connect(btnUpdo, &QPushButton::clicked, this, &TfrmFileInfo::btnUpdoClick);
    connect(btnModify_, &QPushButton::clicked, this, &TfrmFileInfo::btnModifyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    ApplyLanguage(this);
    // Both boxes start unchecked, so these calls put the fields into their read-only look before
    // any file is loaded.
    chkID3v1Click();
    chkID3v2Click();
    btnModify_->setEnabled(false);
    // The lines are measured after ApplyLanguage and before the resize below, whose height depends
    // on the minimum heights set here.
    FitLinesToLanguage();
    // The window opens as high as its lines need, no higher.
    resize(std::max(sizeHint().width(), 720), minimumSizeHint().height());
}

void TfrmFileInfo::FitLinesToLanguage()
{
    // The frame information's lines whole, as high as the language's font and the fonts it falls
    // back on draw them; two lines of comment.
    const QRect info = mmoMPEGInfo_->fontMetrics().boundingRect(
        QRect(0, 0, 4000, 0), 0, MPEGInfoText(TFileInfo::ReadMPEGInfo("")));
    mmoMPEGInfo_->setMinimumHeight(info.height() +
                                   2 * int(mmoMPEGInfo_->document()->documentMargin()) + 4);
    mmoComment_->setFixedHeight(mmoComment_->HeightForLines(2));
}

void TfrmFileInfo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // The labels came with the language file; the frame information is worded here. The layout
    // grows the window when the new lines need more room.
    FitLinesToLanguage();
    // A hidden window can wait, since showEvent reads the information again.
    if (isVisible()) ShowMPEGInfo();
}

// Only the name changes here; the fields keep the previous file's tags until btnUpdoClick runs, so
// ShowFileInfo makes sure that it does. The read-only edit is also where FileName gets the name
// from.
void TfrmFileInfo::SetFileName(const std::string& fileName)
{
    edtFileName_->setText(Q(fileName));
}

std::string TfrmFileInfo::FileName() const
{
    return S(edtFileName_->text());
}

void TfrmFileInfo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Reloading then would throw away unsaved edits.
    if (event->spontaneous()) return;
    btnUpdoClick();
    btnModify_->setEnabled(false);
}

// Serves both as the undo button and as the loader for a new file: it reads the tags from the file
// again rather than from a remembered copy, so undo goes back to what is on disk.
void TfrmFileInfo::btnUpdoClick()
{
    TFileTags tags;
    if (info_.LoadTags(FileName(), tags)) SetTags(tags);
    ShowMPEGInfo();
    btnModify_->setEnabled(false);
}

void TfrmFileInfo::ShowMPEGInfo()
{
    mmoMPEGInfo_->setPlainText(MPEGInfoText(TFileInfo::ReadMPEGInfo(FileName())));
}

// The braces fill V1 and V2 by position, so the order of the values must match the order of the
// members in both structures. The texts are collected even when the group's box is off; HasV1 and
// HasV2 carry that state separately.
TFileTags TfrmFileInfo::Tags() const
{
    TFileTags t;
    t.HasV1 = chkID3v1_->isChecked();
    t.V1 = {S(edtTitle1_->text()), S(edtArtist1_->text()), S(edtAlbum1_->text()),
            S(edtYear1_->text()),  S(edtComment_->text()), S(cbbGenre_->currentText())};
    t.HasV2 = chkID3v2_->isChecked();
    t.V2 = {S(edtTitle2_->text()),   S(edtArtist2_->text()),       S(AlbumEdit2_->text()),
            S(edtYear2_->text()),    S(cbbGenre2_->currentText()), S(mmoComment_->toPlainText()),
            S(edtComposer_->text()), S(edtOrigArtist_->text()),    S(edtCopyright_->text()),
            S(edtURL_->text()),      S(edtEncodedby_->text()),     S(edtTrack2_->text())};
    return t;
}

// Writes both groups while loading_ is set, so the change signals it causes leave the Modify
// button alone. A caller whose change should be saved has to call TagEdited afterwards, as the two
// copy buttons do.
void TfrmFileInfo::SetTags(const TFileTags& t)
{
    loading_ = true;
    chkID3v1_->setChecked(t.HasV1);
    // setChecked emits no clicked signal, so the fields' state is brought into line here.
    chkID3v1Click();
    edtTitle1_->setText(Q(t.V1.Title));
    edtArtist1_->setText(Q(t.V1.Artist));
    edtAlbum1_->setText(Q(t.V1.Album));
    edtYear1_->setText(Q(t.V1.Year));
    edtComment_->setText(Q(t.V1.Comment));
    SetGenre(cbbGenre_, t.V1.Genre);
    chkID3v2_->setChecked(t.HasV2);
    chkID3v2Click();
    edtTitle2_->setText(Q(t.V2.Title));
    edtArtist2_->setText(Q(t.V2.Artist));
    AlbumEdit2_->setText(Q(t.V2.Album));
    edtYear2_->setText(Q(t.V2.Year));
    SetGenre(cbbGenre2_, t.V2.Genre);
    mmoComment_->setPlainText(Q(t.V2.Comment));
    edtComposer_->setText(Q(t.V2.Composer));
    edtOrigArtist_->setText(Q(t.V2.OrigArtist));
    edtCopyright_->setText(Q(t.V2.Copyright));
    edtURL_->setText(Q(t.V2.URL));
    edtEncodedby_->setText(Q(t.V2.Encodedby));
    edtTrack2_->setText(Q(t.V2.Track));
    loading_ = false;
}

void TfrmFileInfo::chkID3v1Click()
{
    const bool on = chkID3v1_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtTitle1_, edtArtist1_, edtAlbum1_,
                                                      edtYear1_, edtComment_, cbbGenre_})
        SetTagEditable(w, on);
}

void TfrmFileInfo::chkID3v2Click()
{
    const bool on = chkID3v2_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             edtTitle2_, edtArtist2_, AlbumEdit2_, edtYear2_, cbbGenre2_, mmoComment_, edtComposer_,
             edtOrigArtist_, edtCopyright_, edtURL_, edtEncodedby_, edtTrack2_})
        SetTagEditable(w, on);
    // Copying to ID3v1 takes the ID3v2 fields as its source, so it is offered only while that tag
    // is on.
    btnCopyTo_->setEnabled(on);
}

void TfrmFileInfo::TagEdited()
{
    if (!loading_) btnModify_->setEnabled(true);
}

// Copies by way of the structure: the fields are collected, CopyToID3v1 changes the collected
// tags, and all fields are written back. Unsaved edits elsewhere in the window survive, and the
// file is not touched until Modify.
void TfrmFileInfo::btnCopyToClick()
{
    TFileTags t = Tags();
    CopyToID3v1(t);
    SetTags(t);
    TagEdited();
}

void TfrmFileInfo::btnCopyFromClick()
{
    TFileTags t = Tags();
    CopyFromID3v1(t);
    SetTags(t);
    // SetTags suppressed the change signals, so the copy is reported as an edit by hand.
    TagEdited();
}

// SaveTags is given no file name, so the message takes the name from info_ as well. After a
// failure the early return leaves the Modify button enabled; it is switched off only once the tags
// are saved.
void TfrmFileInfo::btnModifyClick()
{
    if (!info_.SaveTags(Tags())) {
        // The edits stay in the window, so the user may try again.
        const char* english = "The tags of \"%s\" could not be saved; the file was left as it was.";
        const std::string text = FormText(this, "msgTagsNotSaved", english).toStdString();
        ShowInfo(FormatUI(text, {info_.FileName()}, english), this);
        return;
    }
    btnModify_->setEnabled(false);
}

// The name has to be set before the window loads. A hidden window loads through showEvent; a
// visible one gets no new show event, so it is reloaded directly, which replaces any unsaved edits
// with the new file's tags.
void ShowFileInfo(const std::string& fileName)
{
    if (!frmFileInfo) {
        frmFileInfo = std::make_unique<TfrmFileInfo>();
        // Freed while the application still exists; a window left to the end would outlive it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeFileInfoWindow(); });
    }
    frmFileInfo->SetFileName(fileName);
    if (frmFileInfo->isVisible())
        frmFileInfo->btnUpdoClick();
    else
        frmFileInfo->show();
    // A window that is already open may lie behind others, so it is brought to the front and given
    // the focus.
    frmFileInfo->raise();
    frmFileInfo->activateWindow();
}

// Null while no window exists. The caller only borrows the pointer, which FreeFileInfoWindow
// invalidates.
TfrmFileInfo* FileInfoWindow()
{
    return frmFileInfo.get();
}

// Resetting an empty pointer does nothing, so calling this again, or before a window was made, has
// no effect. The next ShowFileInfo builds a new window.
void FreeFileInfoWindow()
{
    frmFileInfo.reset();
}

}  // namespace sorvel
