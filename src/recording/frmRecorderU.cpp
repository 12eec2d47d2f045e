/*
 * Builds the recorder window's widgets in code, passes what the user does in them to a
 * TRecorderModel, and draws them again from that model whenever it reports a change. Control runs
 * in a loop: a widget signal calls a model method, the model raises OnChanged, and Refresh copies
 * the model's whole state back into the widgets. The refreshing_ flag breaks that loop where a
 * widget also signals changes made by the program. The widgets have to exist before the model,
 * because loading the settings may already raise OnChanged. Settings are read in the constructor
 * and written in the destructor.
 */
#include "recording/frmRecorderU.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <type_traits>

#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/IniFile.h"

namespace sorvel {
namespace {

const QColor kCounterLit(0x5f, 0xd3, 0xc4);
const QColor kCounterDim(0x4a, 0x5a, 0x60);

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Sets the object name, by which the save dialog is found again later, and returns the widget so
// that creating and naming fit in one expression. The text is applied to buttons and labels only;
// for another widget type it would be dropped silently. The test has to be if constexpr, since
// types such as QComboBox have no setText and the line would not compile for them.
template <typename W>
W* Named(W* widget, const char* name, const char* text = nullptr)
{
    widget->setObjectName(name);
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>) {
        if (text) widget->setText(QString::fromUtf8(text));
    }
    return widget;
}

// Brings a box in line with the model's list, refilling it only when an entry differs, so the
// frequent refreshes don't tear down a list that has not changed. An index past the end selects
// nothing: with 3 items, index 3 becomes -1.
void SetItems(QComboBox* box, const std::vector<std::string>& items, int index)
{
    bool same = box->count() == int(items.size());
    // The loop ends at the first difference. It starts only when both counts are equal, which
    // keeps items[i] in range.
    for (int i = 0; same && i < box->count(); ++i) same = box->itemText(i) == Q(items[size_t(i)]);
    if (!same) {
        box->clear();
        for (const std::string& s : items) box->addItem(Q(s));
    }
    // Set after a refill too, because Qt may select the first entry by itself when an empty box is
    // filled.
    box->setCurrentIndex(index < box->count() ? index : -1);
}

}  // namespace

TfrmRecorder::TfrmRecorder(TRecorderServices services, QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("frmRecorder");
    setWindowTitle("Recorder");
    BuildWindow();
    ApplyLanguage(this);
    // A conversion runs on this thread; the window, its Cancel button and the player go on
    // between its chunks.
    services.processMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); };
    // processMessages has to be set before this line: the services are moved into the model, and a
    // change to the local object afterwards would not reach it.
    model_ = std::make_unique<TRecorderModel>(std::move(services));
    model_->OnChanged = [this] { Refresh(); };
    model_->LoadSettings(IniFile(GetUserIniFileName()));
    // Draws the window once in any case, whether or not loading the settings raised OnChanged.
    Refresh();
}

TfrmRecorder::~TfrmRecorder()
{
    // Detached first, so that nothing CloseDown changes, and nothing the model does while it is
    // destroyed, redraws a window that is going away.
    model_->OnChanged = nullptr;
    model_->CloseDown();
    // A destructor must not let an exception out, or the program terminates; settings that can't
    // be written are logged and given up.
    try {
        IniFile ini(GetUserIniFileName());
        model_->SaveSettings(ini);
    } catch (const std::exception& e) {
        LogE("TfrmRecorder", e);
    }
}

// Creates the widgets group by group and connects their signals last, so the ranges and texts set
// up here reach no handler while model_ is still null. The member pointers own nothing: each
// widget is deleted by its Qt parent, and a layout made without a parent is taken over by the one
// it is added to.
void TfrmRecorder::BuildWindow()
{
    // Source: the device, its recording destination and line, with the line's level beside.
    auto* gbSource = Named(new QGroupBox("Recording Source", this), "gbSource");
    auto* source = new QGridLayout(gbSource);
    cbbDevice_ = Named(new QComboBox(gbSource), "cbbDevice");
    cbbDestination_ = Named(new QComboBox(gbSource), "cbbDestination");
    cbbConnection_ = Named(new QComboBox(gbSource), "cbbConnection");
    for (QComboBox* box : {cbbDevice_, cbbDestination_, cbbConnection_}) {
        box->setMinimumWidth(240);
        // Sizes the box by its minimum width instead of its longest entry, so a long device name
        // doesn't widen the window.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    source->addWidget(Named(new QLabel(gbSource), "lblDevice", "Device:"), 0, 0);
    source->addWidget(cbbDevice_, 0, 1);
    source->addWidget(Named(new QLabel(gbSource), "lblDestination", "Destination:"), 1, 0);
    source->addWidget(cbbDestination_, 1, 1);
    source->addWidget(Named(new QLabel(gbSource), "lblConnection", "Source Line:"), 2, 0);
    source->addWidget(cbbConnection_, 2, 1);
    chkSelectMute_ = Named(new QCheckBox(gbSource), "chkSelectMute", "Select/Mute");
    btnDefault_ = Named(new QPushButton(gbSource), "btnDefault", "&Default");
    btnReport_ = Named(new QToolButton(gbSource), "btnReport", "&Report");
    btnReport_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* sourceButtons = new QHBoxLayout;
    sourceButtons->addWidget(chkSelectMute_);
    sourceButtons->addStretch(1);
    sourceButtons->addWidget(btnDefault_);
    sourceButtons->addWidget(btnReport_);
    source->addLayout(sourceButtons, 3, 0, 1, 2);
    trckbrVolume_ = Named(new QSlider(Qt::Vertical, gbSource), "trckbrVolume");
    trckbrVolume_->setRange(0, kTrackMax);
    trckbrVolume_->setPageStep(kTrackMax / 10);
    trckbrVolume_->setTickPosition(QSlider::TicksLeft);
    trckbrVolume_->setTickInterval(kTrackMax / 10);
    auto* level = new QVBoxLayout;
    level->addWidget(trckbrVolume_, 1, Qt::AlignHCenter);
    level->addWidget(Named(new QLabel(gbSource), "lblLevel", "Level"), 0, Qt::AlignHCenter);
    // The level column spans rows 0 to 3: the three boxes and the row of buttons below them.
    source->addLayout(level, 0, 2, 4, 1);
    source->setColumnStretch(1, 1);

    // Format: WAV or MP3, and the sample format.
    rgFormat_ = Named(new QGroupBox("File Format", this), "rgFormat");
    auto* format = new QGridLayout(rgFormat_);
    rbWave_ = Named(new QRadioButton(rgFormat_), "rbWave", "Wave");
    rbMP3_ = Named(new QRadioButton(rgFormat_), "rbMP3", "MP3");
    cbbAttributes_ = Named(new QComboBox(rgFormat_), "cbbAttributes");
    cbbAttributes_->setMaxVisibleItems(16);
    format->addWidget(rbWave_, 0, 0);
    format->addWidget(rbMP3_, 0, 1);
    format->addWidget(Named(new QLabel(rgFormat_), "lblAttributes", "Sample Format:"), 0, 2,
                      Qt::AlignRight);
    format->addWidget(cbbAttributes_, 0, 3);
    format->setColumnStretch(3, 1);

    // Files: the folder, the file to record to, and the conversion's progress over it.
    auto* gbFiles = Named(new QGroupBox("Record Files", this), "gbFiles");
    auto* files = new QGridLayout(gbFiles);
    edtPath_ = Named(new QLineEdit(gbFiles), "edtPath");
    btnLocate_ = Named(new QPushButton(gbFiles), "btnLocate", "&Locate...");
    btnBrowse_ = Named(new QPushButton(gbFiles), "btnBrowse", "&Browse...");
    files->addWidget(Named(new QLabel(gbFiles), "lblPath", "Record Folder:"), 0, 0);
    files->addWidget(edtPath_, 0, 1);
    files->addWidget(btnLocate_, 0, 2);
    files->addWidget(btnBrowse_, 0, 3);
    // Where the recording goes, or how far a conversion has come.
    lblTempPath_ = Named(new QLabel(gbFiles), "lblTempPath");
    cbbRecFiles_ = Named(new QComboBox(gbFiles), "cbbRecFiles");
    cbbRecFiles_->setEditable(true);
    // Typed text goes to the model through editTextChanged; Enter must not add it to the list,
    // which holds only what the model gives.
    cbbRecFiles_->setInsertPolicy(QComboBox::NoInsert);
    pbTransform_ = Named(new QProgressBar(gbFiles), "pbTransform");
    pbTransform_->setRange(0, 100);
    // Two stacks, each showing one of two widgets in the same place; Refresh switches both
    // together.
    fileStack_ = new QStackedLayout;
    fileStack_->addWidget(cbbRecFiles_);
    fileStack_->addWidget(pbTransform_);
    btnSaveAs_ = Named(new QPushButton(gbFiles), "btnSaveAs", "Save &As...");
    btnCancel_ = Named(new QPushButton(gbFiles), "btnCancel", "&Cancel");
    saveStack_ = new QStackedLayout;
    saveStack_->addWidget(btnSaveAs_);
    saveStack_->addWidget(btnCancel_);
    files->addWidget(lblTempPath_, 1, 0);
    files->addLayout(fileStack_, 1, 1);
    files->addLayout(saveStack_, 1, 2, 1, 2);
    files->setColumnStretch(1, 1);

    // What is recorded so far, and the commands.
    auto* counters = Named(new QFrame(this), "pnlCounters");
    counters->setFrameShape(QFrame::StyledPanel);
    // Without this the panel would show its parent's background and the dark Window colour below
    // would not appear.
    counters->setAutoFillBackground(true);
    QPalette pal = counters->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x26, 0x2b));
    pal.setColor(QPalette::WindowText, kCounterLit);
    counters->setPalette(pal);
    lblTimeCounter_ = Named(new QLabel(counters), "lblTimeCounter");
    lblSizeCounter_ = Named(new QLabel(counters), "lblSizeCounter");
    QFont big = lblTimeCounter_->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    big.setStyleHint(QFont::Monospace);
    big.setFamily("Monospace");
    lblTimeCounter_->setFont(big);
    lblSizeCounter_->setFont(big);
    // Measured after setFont, so the widths are those of the enlarged font. Reserving room for a
    // long value keeps the row from shifting as the digits grow.
    lblTimeCounter_->setMinimumWidth(lblTimeCounter_->fontMetrics().horizontalAdvance("000:00:00"));
    lblSizeCounter_->setMinimumWidth(
        lblSizeCounter_->fontMetrics().horizontalAdvance("0,000.00 MB"));
    lblSizeCounter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* countersRow = new QHBoxLayout(counters);
    countersRow->addWidget(lblTimeCounter_);
    countersRow->addStretch(1);
    countersRow->addWidget(lblSizeCounter_);
    counters->setMinimumHeight(lblTimeCounter_->fontMetrics().height() + 20);

    btnStart_ = Named(new QPushButton(this), "btnStart", "&Start");
    btnStop_ = Named(new QPushButton(this), "btnStop", "S&top");
    btnPlay_ = Named(new QPushButton(this), "btnPlay", "&Play");
    btnClear_ = Named(new QPushButton(this), "btnClear", "C&lear");
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {btnStart_, btnStop_, btnPlay_, btnClear_}) {
        b->setMinimumWidth(90);
        commands->addWidget(b);
    }
    commands->addStretch(1);
    btnStart_->setDefault(true);

    auto* main = new QVBoxLayout(this);
    main->addWidget(gbSource);
    main->addWidget(rgFormat_);
    main->addWidget(gbFiles);
    main->addWidget(counters);
    main->addLayout(commands);

    // The signals used here fall into two kinds. activated, clicked and textEdited come only from
    // the user, so Refresh can set those widgets freely. valueChanged, toggled and editTextChanged
    // also come from changes made by the program, so their handlers test refreshing_. A new
    // connection has to follow the same division, or a refresh would be sent back to the model as
    // if the user had acted.
    connect(cbbDevice_, &QComboBox::activated, this, [this](int i) { model_->DeviceChange(i); });
    connect(cbbDestination_, &QComboBox::activated, this,
            [this](int i) { model_->DestinationChange(i); });
    connect(cbbConnection_, &QComboBox::activated, this,
            [this](int i) { model_->ConnectionChange(i); });
    connect(trckbrVolume_, &QSlider::valueChanged, this, [this](int v) {
        if (!refreshing_) model_->SetLevel(v);
    });
    connect(chkSelectMute_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) model_->SetSelectMute(on);
    });
    connect(btnDefault_, &QPushButton::clicked, this, [this] { model_->DefaultClick(); });
    connect(btnReport_, &QToolButton::clicked, this, [this] { btnReportClick(); });
    // 0 and 1 are the format numbers that Refresh compares with FileFormat().
    connect(rbWave_, &QRadioButton::clicked, this, [this] { model_->FormatClick(0); });
    connect(rbMP3_, &QRadioButton::clicked, this, [this] { model_->FormatClick(1); });
    connect(cbbAttributes_, &QComboBox::activated, this,
            [this](int row) { model_->AttributesChange(row); });
    connect(edtPath_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->SetPath(text.toStdString()); });
    connect(btnLocate_, &QPushButton::clicked, this, [this] { btnLocateClick(); });
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(cbbRecFiles_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!refreshing_) model_->SetRecFileText(text.toStdString());
    });
    connect(cbbRecFiles_, &QComboBox::activated, this, [this](int i) { model_->RecFileSelect(i); });
    connect(btnStart_, &QPushButton::clicked, this, [this] { model_->StartClick(); });
    connect(btnStop_, &QPushButton::clicked, this, [this] { model_->StopClick(); });
    connect(btnPlay_, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(btnClear_, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnSaveAs_, &QPushButton::clicked, this, [this] { btnSaveAsClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { model_->CancelConversion(); });

    // One dialog serves every save; btnSaveAsClick finds it by this name.
    auto* dlgSave = Named(new QFileDialog(this), "dlgSave");
    dlgSave->setWindowTitle("Save Record File");
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setDefaultSuffix("wav");
    // A name typed without an extension takes the chosen filter's.
    connect(dlgSave, &QFileDialog::filterSelected, dlgSave, [dlgSave](const QString& filter) {
        dlgSave->setDefaultSuffix(filter.contains("*.mp3")   ? "mp3"
                                  : filter.contains("*.wav") ? "wav"
                                                             : QString());
    });
    dlgSave->hide();
}

// Copies the model's state into every widget that shows it. It does nothing until the constructor
// has made the model. refreshing_ has to be cleared on the way out: a return added in between
// would leave it set, and the slider, the mute box and the file box would stop reaching the model.
void TfrmRecorder::Refresh()
{
    if (!model_) return;
    refreshing_ = true;
    const TRecorderModel& m = *model_;
    const TRecorderModel::Enabled& e = m.Controls();
    SetItems(cbbDevice_, m.Devices(), m.DeviceIndex());
    SetItems(cbbDestination_, m.Destinations(), m.DestinationIndex());
    SetItems(cbbConnection_, m.Connections(), m.ConnectionIndex());
    SetItems(cbbAttributes_, m.FormatRows(), m.FormatRow());
    trckbrVolume_->setValue(m.Level());
    chkSelectMute_->setChecked(m.SelectMute());
    // Radio buttons under one parent exclude each other, and Qt doesn't let the checked one be
    // unchecked directly. Going from format 0 to 1, the first call has no effect; the second
    // checks rbMP3_ and thereby clears rbWave_.
    rbWave_->setChecked(m.FileFormat() == 0);
    rbMP3_->setChecked(m.FileFormat() == 1);
    // setText moves the cursor to the end, so it is skipped when the text is already right;
    // otherwise a refresh caused by typing in the middle of the path would disturb the typing.
    if (edtPath_->text() != Q(m.Path())) edtPath_->setText(Q(m.Path()));
    {
        // Selecting no entry empties the edit field, so the text has to be set after the list. The
        // blocker keeps that brief empty text from being signalled.
        const QSignalBlocker block(cbbRecFiles_);
        SetItems(cbbRecFiles_, m.RecFiles(), -1);
        cbbRecFiles_->setEditText(Q(m.RecFileText()));
    }
    lblTempPath_->setText(Q(m.TempPathLabel()));
    // Before the first recording the counters read zero; they are bright while recording.
    lblSizeCounter_->setText(m.SizeLabel().empty() ? Q(SizeText(0)) : Q(m.SizeLabel()));
    lblTimeCounter_->setText(m.TimeLabel().empty() ? "00:00:00" : Q(m.TimeLabel()));
    for (QLabel* counter : {lblSizeCounter_, lblTimeCounter_}) {
        QPalette pal = counter->palette();
        pal.setColor(QPalette::WindowText, m.Recording() ? kCounterLit : kCounterDim);
        counter->setPalette(pal);
    }
    pbTransform_->setValue(m.Progress());

    // The model decides what may be used. Play, Clear and Browse have no flag here and stay
    // enabled, so they can be clicked with nothing to work on; btnClearClick therefore checks for
    // an empty list itself.
    btnStart_->setEnabled(e.start);
    btnStop_->setEnabled(e.stop);
    edtPath_->setEnabled(e.path);
    btnSaveAs_->setEnabled(e.saveAs);
    cbbRecFiles_->setEnabled(e.recFiles);
    btnLocate_->setEnabled(e.locate);
    cbbAttributes_->setEnabled(e.attributes);
    // Disabling the group disables everything in it, so the format list and both radio buttons are
    // off whatever their own flags say.
    rgFormat_->setEnabled(e.format);
    btnDefault_->setEnabled(e.defaultButton);
    cbbDevice_->setEnabled(e.device);
    cbbDestination_->setEnabled(e.destination);
    cbbConnection_->setEnabled(e.connection);
    btnReport_->setEnabled(e.report);
    rbMP3_->setEnabled(m.HasCoder());

    // A conversion shows its progress over the file box and Cancel in place of Save As.
    fileStack_->setCurrentWidget(m.Converting() ? static_cast<QWidget*>(pbTransform_)
                                                : static_cast<QWidget*>(cbbRecFiles_));
    saveStack_->setCurrentWidget(m.Converting() ? btnCancel_ : btnSaveAs_);
    refreshing_ = false;
}

void TfrmRecorder::StartRecording(const std::string& title)
{
    if (!model_->StartRecording(title)) ShowRecorder();
}

// Also brings back a window that was hidden or minimized. It is shown and restored before being
// fitted into the work area, so that the fitting applies to its normal size; raise then puts it on
// top and activateWindow asks for the keyboard.
void TfrmRecorder::ShowRecorder()
{
    show();
    if (isMinimized()) showNormal();
    KeepWindowInWorkArea(*this);
    raise();
    activateWindow();
}

// Ignoring the event keeps Qt from closing the window, so the model lives on. Nothing is saved
// here; that waits for the destructor.
void TfrmRecorder::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void TfrmRecorder::changeEvent(QEvent* event)
{
    // The event may arrive while the constructor is still running, before there is a model. The
    // base class gets every event, this one included.
    if (event->type() == QEvent::LanguageChange && model_) model_->Retranslate();
    QWidget::changeEvent(event);
}

void TfrmRecorder::btnClearClick()
{
    if (model_->RecFiles().empty()) return;
    const std::string folder = model_->Folder();
    // The folder is put into the text only when FormatFits accepts it for one argument; otherwise
    // the text is shown as it stands, so a translation with other placeholders still gives a
    // usable question.
    const std::string question =
        FormatFits(UIStr[112], {folder}) ? UIFormat(112, {folder}) : UIStr[112];
    if (AskYesNo(question, this)) model_->ClearRecordings();
}

void TfrmRecorder::btnSaveAsClick()
{
    const std::string source = model_->SaveAsSource();
    // An empty source means there is nothing to save, and no dialog opens.
    if (source.empty()) return;
    auto* dlgSave = findChild<QFileDialog*>("dlgSave");
    int filterIndex = 1;
    const QStringList filters = FilterToQt(model_->SaveAsFilter(filterIndex));
    dlgSave->setNameFilters(filters);
    // filterIndex counts from 1 and the list from 0, so 2 selects filters[1]. An index past the
    // end, such as 3 with two filters, leaves the selection to the dialog.
    if (filterIndex - 1 < filters.size()) {
        dlgSave->selectNameFilter(filters[filterIndex - 1]);
        // Qt raises filterSelected only for the user's own choice, so it is raised by hand to set
        // the matching default suffix. With an MP3 filter selected, the typed name "song" then
        // becomes "song.mp3".
        emit dlgSave->filterSelected(filters[filterIndex - 1]);
    }
    dlgSave->setDirectory(Q(model_->Folder()));
    if (dlgSave->exec() != QDialog::Accepted || dlgSave->selectedFiles().isEmpty()) return;
    model_->SaveAs(dlgSave->selectedFiles().first().toStdString());
}

void TfrmRecorder::btnLocateClick()
{
    std::string folder = model_->Path();
    // The path changes only when a folder was chosen; on cancel the model keeps its own.
    if (SelectFolder(UIStr[111], GetAppPath(), folder)) model_->SetPath(folder);
}

void TfrmRecorder::btnBrowseClick()
{
    OpenURL(edtPath_->text().toStdString());
}

void TfrmRecorder::btnReportClick()
{
    const std::string report = model_->WriteMixerReport();
    // An empty name means there is no report to open; OpenURL is tried only for a real one, and
    // the message below follows only when that fails.
    if (report.empty() || OpenURL(report)) return;
    // The report is written all the same: say where, for a user with no text viewer set up.
    const char* english = "No program is set up to open text files. The report was saved as %s.";
    const std::string text = FormText(this, "msgNoReportViewer", english).toStdString();
    ShowInfo(FormatUI(text, {report}, english), this);
}

}  // namespace sorvel
