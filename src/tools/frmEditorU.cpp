/*
 * The station editor's window: it builds the boxes and buttons and forwards their clicks to
 * logic_, which does the work on the records. ShowFields puts a record into the boxes and Fields
 * reads it back. Two flags steer the Modify and Send buttons: filling_ marks changes made by the
 * program, which Changed ignores, and shown_ must be set before SetModified enables anything. The
 * stream addresses live either in the combo box or in the memo, whichever is visible, and
 * btnMoreUrsClick carries them from one to the other.
 */
#include "tools/frmEditorU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"
#include "stationdb/TextDB.h"
#include "tools/LangList.h"

namespace sorvel {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}
std::string S(const QString& s)
{
    return s.toStdString();
}

// A list file of the current language, one entry a line; empty when it is missing.
std::vector<std::string> ListFile(const std::string& name, bool* exists = nullptr)
{
    std::vector<std::string> lines;
    const std::string file = GetLanguagePath() + CurrentLanguage + "/" + name;
    const std::string codePage = CodePageForLanguage(CurrentLanguage);
    const bool ok = ReadTextLines(file, [&](const std::string& line) {
        lines.push_back(DecodeText(line, codePage));
        return true;
    });
    // The flag lets the caller tell a missing file from an empty one, which both give an empty
    // list.
    if (exists) *exists = ok;
    return lines;
}

void Fill(QComboBox* box, const std::vector<std::string>& items)
{
    box->clear();
    for (const std::string& i : items)
        if (!Trim(i).empty()) box->addItem(Q(i));
}

}  // namespace

// The order matters: the widgets come first, then the engines, which need pnlStretch_, then
// logic_, which needs the engines. The lists are loaded while filling_ is still set, and the
// closing SetEditable(false) leaves the boxes locked until they are enabled by a later call.
TfrmEditor::TfrmEditor(TTreeEditor& tree, const TEngineFactoryMaker& engines,
                       IDispatcher& dispatcher, QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    filling_ = true;  // the boxes announce their items while they are made
    setObjectName("frmEditor");
    setWindowTitle("Data Editor");
    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each ++row between the calls moves the following pairs down
    // one grid row. The label goes to col and its field to col + 1.
    const auto label = [&](const char* name, const char* text, QWidget* field, int col) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setBuddy(field);
        grid->addWidget(l, row, col);
        grid->addWidget(field, row, col + 1);
        return l;
    };
    const auto edit = [&](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        connect(e, &QLineEdit::textEdited, this, &TfrmEditor::Changed);
        return e;
    };
    const auto combo = [&](const char* name, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        c->setMinimumWidth(160);
        // Unlike textEdited of the line edits, currentTextChanged also fires when the program sets
        // the text, so these boxes depend on filling_ to tell the two apart.
        connect(c, &QComboBox::currentTextChanged, this, &TfrmEditor::Changed);
        return c;
    };
    IdEdit_ = edit("IdEdit");
    IdEdit_->setReadOnly(true);  // ids are given by the table
    edtStationName_ = edit("edtStationName");
    label("lblID", "ID:", IdEdit_, 0);
    label("lblStationName", "Station Name:", edtStationName_, 2)->setStyleSheet("color: #c00000");
    ++row;
    cbbGenre_ = combo("cbbGenre", true);
    cbbLanguage_ = combo("cbbLanguage", true);
    label("lblGenre", "Genre:", cbbGenre_, 0);
    label("lblLanguage", "Language:", cbbLanguage_, 2);
    ++row;
    cbbCountry_ = combo("cbbCountry", true);
    cbbState_ = combo("cbbState", true);
    label("lblCountry", "Country/Region:", cbbCountry_, 0);
    label("lblState", "State/Province:", cbbState_, 2);
    ++row;
    cbbCity_ = combo("cbbCity", true);
    cbbFormat_ = combo("cbbFormat", false);
    // The position of an item is the value of the record: Fields and ShowFields exchange this box
    // and cbbValidity_ by index, so WMP is 2 here and Good is 2 there. Reordering the items would
    // change the meaning of existing records.
    cbbFormat_->addItems({"Auto", "RP", "WMP", "FLV"});
    label("lblCity", "City:", cbbCity_, 0);
    label("lblFormat", "Format:", cbbFormat_, 2);
    ++row;
    cbbValidity_ = combo("cbbValidity", false);
    cbbValidity_->addItems({"Unknown", "Bad", "Good", "Better", "Best"});
    cbbSpeed_ = combo("cbbSpeed", true);
    label("lblValidity", "Validity:", cbbValidity_, 0);
    label("lblSpeed", "Speed:", cbbSpeed_, 2);
    ++row;
    edtFrequency_ = edit("edtFrequency");
    edtProxy_ = edit("edtProxy");
    label("lblFrequency", "Frequency:", edtFrequency_, 0);
    label("lblProxy", "Proxy:", edtProxy_, 2);
    ++row;
    edtHomepage_ = edit("edtHomepage");
    edtSchedule_ = edit("edtSchedule");
    btnGoHomepage_ = new QPushButton("...", this);
    btnGoHomepage_->setObjectName("btnGoHomepage");
    btnViewSchedule_ = new QPushButton("...", this);
    btnViewSchedule_->setObjectName("btnViewSchedule");
    for (QPushButton* b : {btnGoHomepage_, btnViewSchedule_}) b->setFixedWidth(28);
    auto* home = new QHBoxLayout;
    home->addWidget(edtHomepage_);
    home->addWidget(btnGoHomepage_);
    auto* sched = new QHBoxLayout;
    sched->addWidget(edtSchedule_);
    sched->addWidget(btnViewSchedule_);
    auto* lblHome = new QLabel("Homepage:", this);
    lblHome->setObjectName("lblHomepage");
    auto* lblSched = new QLabel("Schedule:", this);
    lblSched->setObjectName("lblSchedule");
    lblHome->setBuddy(edtHomepage_);
    lblSched->setBuddy(edtSchedule_);
    grid->addWidget(lblHome, row, 0);
    grid->addLayout(home, row, 1);
    grid->addWidget(lblSched, row, 2);
    grid->addLayout(sched, row, 3);
    ++row;
    cbbStreamUrl_ = combo("cbbStreamUrl", true);
    mmoUrls_ = new QPlainTextEdit(this);
    mmoUrls_->setObjectName("mmoUrls");
    mmoUrls_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoUrls_->setVisible(false);
    mmoUrls_->setFixedHeight(90);
    btnMoreUrs_ = new QPushButton("More", this);
    btnMoreUrs_->setObjectName("btnMoreUrs");
    auto* lblUrl = new QLabel("Stream URL:", this);
    lblUrl->setObjectName("lblStreamURL");
    lblUrl->setStyleSheet("color: #c00000");
    lblUrl->setBuddy(cbbStreamUrl_);
    auto* urls = new QVBoxLayout;
    urls->addWidget(cbbStreamUrl_);
    urls->addWidget(mmoUrls_);
    grid->addWidget(lblUrl, row, 0, Qt::AlignTop);
    grid->addLayout(urls, row, 1, 1, 3);
    grid->addWidget(btnMoreUrs_, row, 4, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    const auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    btnFirst_ = button("btnFirst", "|<");
    btnPrev_ = button("btnPrev", "<");
    btnNext_ = button("btnNext", ">");
    btnLast_ = button("btnLast", ">|");
    for (QPushButton* b : {btnFirst_, btnPrev_, btnNext_, btnLast_}) b->setFixedWidth(36);
    lblRecordNo_ = new QLabel(this);
    lblRecordNo_->setObjectName("lblRecordNo");
    btnFindName_ = button("btnFindName", "Find Name");
    btnFindUrl_ = button("btnFindUrl", "Find URL");
    btnVerify_ = button("btnVerify", "Check");
    btnAppend_ = button("btnAppend", "Append");
    btnInsert_ = button("btnInsert", "Insert");
    btnModify_ = button("btnModify", "Modify");
    btnDelete_ = button("btnDelete", "Delete");
    btnSend_ = button("btnSend", "Send");
    btnSend_->setStyleSheet(
        "QPushButton { color: #0000c0 } QPushButton:disabled { color: #a0a0a0 }");
    btnClose_ = button("btnClose", "Close");
    auto* nav = new QHBoxLayout;
    for (QPushButton* b : {btnFirst_, btnPrev_, btnNext_, btnLast_}) nav->addWidget(b);
    nav->addWidget(lblRecordNo_);
    nav->addStretch();
    for (QPushButton* b : {btnFindName_, btnFindUrl_, btnVerify_}) nav->addWidget(b);
    auto* edits = new QHBoxLayout;
    for (QPushButton* b : {btnAppend_, btnInsert_, btnModify_, btnDelete_, btnSend_})
        edits->addWidget(b);
    edits->addStretch();
    edits->addWidget(btnClose_);
    pnlStretch_ = new QWidget(this);
    pnlStretch_->setObjectName("pnlStretch");
    pnlStretch_->setFixedSize(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(nav);
    layout->addLayout(edits);
    layout->addWidget(pnlStretch_);
    tmrCheck_ = new QTimer(this);
    tmrCheck_->setInterval(1000);

    engines_ = engines(*pnlStretch_, dispatcher);
    logic_ = std::make_unique<TStationEditor>(tree, *engines_, dispatcher, clock_, View());
    // The lambdas below keep this reference, so logic_ must not be replaced while the window
    // lives.
    TStationEditor& l = *logic_;
    connect(btnFirst_, &QPushButton::clicked, this, [&l] { l.btnFirstClick(); });
    connect(btnPrev_, &QPushButton::clicked, this, [&l] { l.btnPrevClick(); });
    connect(btnNext_, &QPushButton::clicked, this, [&l] { l.btnNextClick(); });
    connect(btnLast_, &QPushButton::clicked, this, [&l] { l.btnLastClick(); });
    connect(btnAppend_, &QPushButton::clicked, this, [this, &l] {
        // A typed address is at first only in the edit line of the box. This call puts it among
        // the items, which is where Fields looks for it; without it the new record would miss the
        // address.
        cbbStreamUrlExit();
        l.btnAppendClick();
        edtStationName_->setFocus();
    });
    connect(btnInsert_, &QPushButton::clicked, this, [this, &l] {
        cbbStreamUrlExit();
        l.btnInsertClick();
    });
    connect(btnModify_, &QPushButton::clicked, this, [this, &l] {
        cbbStreamUrlExit();
        l.btnModifyClick();
    });
    connect(btnDelete_, &QPushButton::clicked, this, [&l] { l.btnDeleteClick(); });
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnFindName_, &QPushButton::clicked, this, [this, &l] {
        const QString sel = edtStationName_->selectedText();
        // A selected part of the name is searched for in preference to the whole name.
        l.FindName(S(sel.isEmpty() ? edtStationName_->text() : sel));
    });
    connect(btnFindUrl_, &QPushButton::clicked, this, [this, &l] {
        if (mmoUrls_->isVisible()) {
            const QString sel = mmoUrls_->textCursor().selectedText();
            const QStringList lines = mmoUrls_->toPlainText().split('\n');
            // The selection goes before the first line, so another address of the memo can be
            // searched for by selecting it.
            const QString text = !sel.isEmpty() ? sel : lines.value(0);
            if (!text.isEmpty()) l.FindUrl(S(text));
        } else {
            l.FindUrl(S(cbbStreamUrl_->currentText()));
        }
    });
    connect(btnVerify_, &QPushButton::clicked, this, [this, &l] {
        cbbStreamUrlExit();
        // The timer is started before the click is handled, because the check may already end
        // inside that call and SetChecking(false) then stops it. The test afterwards stops it when
        // no check is running.
        tmrCheck_->start();
        l.btnVerifyClick();
        if (!l.Checking()) tmrCheck_->stop();
    });
    connect(tmrCheck_, &QTimer::timeout, this, [&l] { l.tmrCheckTimer(); });
    connect(btnMoreUrs_, &QPushButton::clicked, this, &TfrmEditor::btnMoreUrsClick);
    connect(btnSend_, &QPushButton::clicked, this, [this, &l] {
        if (Trim(S(edtStationName_->text())).empty()) {
            ShowInfo(UIStr[113], this);
        } else if (Trim(S(cbbStreamUrl_->currentText())).empty()) {
            ShowInfo(UIStr[118], this);
        } else {
            // Send stays off after a click until SetModified enables it again, normally at the
            // next change of a field.
            btnSend_->setEnabled(false);
            (void)l.SendLine();  // where a composed line goes is not decided yet
        }
    });
    connect(btnGoHomepage_, &QPushButton::clicked, this, [this] {
        if (!edtHomepage_->text().isEmpty()) OpenURL(S(edtHomepage_->text()));
    });
    connect(btnViewSchedule_, &QPushButton::clicked, this, [this] {
        if (!edtSchedule_->text().isEmpty()) OpenURL(S(edtSchedule_->text()));
    });
    connect(cbbCountry_, &QComboBox::activated, this, &TfrmEditor::cbbCountrySelect);
    connect(cbbState_, &QComboBox::activated, this, &TfrmEditor::cbbStateSelect);
    connect(cbbStreamUrl_, &QComboBox::activated, this, [this](int index) {
        // The chosen address goes first.
        std::vector<std::string> items = UrlItems();
        // The first address is already in its place, and an index outside the list would break the
        // rotation below.
        if (index <= 0 || index >= static_cast<int>(items.size())) return;
        // Only the chosen entry moves and the others keep their order: index 2 of A, B, C, D gives
        // C, A, B, D.
        std::rotate(items.begin(), items.begin() + index, items.begin() + index + 1);
        SetUrls(items, 0);
    });
    // Entering the state or city box with an empty list fills it from the boxes above.
    cbbState_->installEventFilter(this);
    cbbCity_->installEventFilter(this);
    ApplyLanguage(this);
    LoadLists();
    filling_ = false;
    SetEditable(false);
}

TfrmEditor::~TfrmEditor()
{
    tmrCheck_->stop();
    // The logic goes here, while the engines it was given and the widgets still exist; the members
    // are destroyed after this body and the child widgets later still, by QWidget's destructor.
    logic_.reset();
}

void TfrmEditor::LoadLists()
{
    Fill(cbbGenre_, ListFile("genre.txt"));
    Fill(cbbSpeed_, ListFile("speed.txt"));
    bool haveLanguages = false;
    const std::vector<std::string> languages = ListFile("language.txt", &haveLanguages);
    // The built-in names stand in only for a missing file; a file that is there but empty leaves
    // the box empty.
    Fill(cbbLanguage_, haveLanguages ? languages : FillLanguageNames());
    countries_ = TCountryList(ListFile("country.txt"));
    Fill(cbbCountry_, countries_.Countries());
    // The first item added to an empty box becomes its current one. Index -1 takes that choice
    // back, so no genre, country, speed or language appears chosen before a record is shown.
    cbbCountry_->setCurrentIndex(-1);
    cbbGenre_->setCurrentIndex(-1);
    cbbSpeed_->setCurrentIndex(-1);
    cbbLanguage_->setCurrentIndex(-1);
}

void TfrmEditor::NewStation(int stationId)
{
    logic_->NewStation(stationId);
}

void TfrmEditor::EditUserStation(int stationId)
{
    logic_->EditUserStation(stationId);
}

void TfrmEditor::ShowSystemStation(int stationId)
{
    logic_->ShowSystemStation(stationId);
}

bool TfrmEditor::CanClose() const
{
    return !logic_->Checking();
}

void TfrmEditor::showEvent(QShowEvent* event)
{
    // Modify and Send stay disabled before the first show, whatever is changed until then.
    shown_ = true;
    QWidget::showEvent(event);
}

void TfrmEditor::closeEvent(QCloseEvent* event)
{
    // A running check keeps the window open however the close was asked for, not just through the
    // Close button, which SetChecking disables.
    if (CanClose())
        event->accept();
    else
        event->ignore();
}

void TfrmEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && logic_->Checking()) {
        logic_->Cancel();
        // The timer stops at once, so no further tick reaches logic_ after the cancel.
        tmrCheck_->stop();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The old value is put back at the end instead of false, so a focus change in the middle
        // of another filling does not end that one early.
        const bool filling = filling_;
        filling_ = true;  // a list filled on entering is no change of the record
        const QString state = cbbState_->currentText();
        const QString city = cbbCity_->currentText();
        // Only an empty list is filled, so a list the user has already seen is not rebuilt each
        // time the box is entered. ShowFields and cbbCountrySelect rely on this when they clear a
        // list.
        if (watched == cbbState_ && cbbState_->count() == 0) {
            Fill(cbbState_, countries_.States(S(cbbCountry_->currentText())));
            // Filling the empty box made its first item current and replaced the text, so the text
            // saved above is restored.
            cbbState_->setCurrentText(state);
        } else if (watched == cbbCity_ && cbbCity_->count() == 0) {
            Fill(cbbCity_,
                 countries_.Cities(S(cbbCountry_->currentText()), S(cbbState_->currentText())));
            cbbCity_->setCurrentText(city);
        }
        filling_ = filling;
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<std::string> TfrmEditor::UrlItems() const
{
    std::vector<std::string> items;
    for (int i = 0; i < cbbStreamUrl_->count(); ++i) items.push_back(S(cbbStreamUrl_->itemText(i)));
    return items;
}

TEditorFields TfrmEditor::Fields() const
{
    TEditorFields f;
    f.ID = S(IdEdit_->text());
    f.Name = S(edtStationName_->text());
    f.Genre = S(cbbGenre_->currentText());
    f.Country = S(cbbCountry_->currentText());
    f.State = S(cbbState_->currentText());
    f.City = S(cbbCity_->currentText());
    f.Language = S(cbbLanguage_->currentText());
    // A box without a choice has index -1, which is read as 0: Auto for the format, Unknown for
    // the validity.
    f.Format = std::max(cbbFormat_->currentIndex(), 0);
    f.Validity = std::max(cbbValidity_->currentIndex(), 0);
    f.Speed = S(cbbSpeed_->currentText());
    f.Frequency = S(edtFrequency_->text());
    f.Proxy = S(edtProxy_->text());
    f.Homepage = S(edtHomepage_->text());
    f.Schedule = S(edtSchedule_->text());
    // While the memo is visible it holds the newest addresses and the hidden combo box may be
    // behind it. Lines of blanks are dropped.
    if (mmoUrls_->isVisible()) {
        for (const QString& l : mmoUrls_->toPlainText().split('\n'))
            if (!l.trimmed().isEmpty()) f.Urls.push_back(S(l));
    } else {
        f.Urls = UrlItems();
    }
    return f;
}

void TfrmEditor::ShowFields(const TEditorFields& f)
{
    filling_ = true;
    // The lists belong to the country and state of the previous record. Left empty, they are
    // filled for the new ones by eventFilter when the user enters the box.
    cbbState_->clear();
    cbbCity_->clear();
    IdEdit_->setText(Q(f.ID));
    edtStationName_->setText(Q(f.Name));
    cbbGenre_->setCurrentText(Q(f.Genre));
    cbbCountry_->setCurrentText(Q(f.Country));
    cbbState_->setCurrentText(Q(f.State));
    cbbCity_->setCurrentText(Q(f.City));
    cbbLanguage_->setCurrentText(Q(f.Language));
    cbbFormat_->setCurrentIndex(f.Format);
    cbbValidity_->setCurrentIndex(f.Validity);
    cbbSpeed_->setCurrentText(Q(f.Speed));
    edtFrequency_->setText(Q(f.Frequency));
    edtProxy_->setText(Q(f.Proxy));
    edtHomepage_->setText(Q(f.Homepage));
    edtSchedule_->setText(Q(f.Schedule));
    SetUrls(f.Urls, 0);
    filling_ = false;
}

void TfrmEditor::SetUrls(const std::vector<std::string>& urls, int selected)
{
    // ShowFields calls this with filling_ already set; restoring the old value leaves its filling
    // in force.
    const bool filling = filling_;
    filling_ = true;
    cbbStreamUrl_->clear();
    QStringList lines;
    for (const std::string& u : urls) {
        // The combo box and the memo get the same addresses, so either of them can be the visible
        // one.
        cbbStreamUrl_->addItem(Q(u));
        lines << Q(u);
    }
    mmoUrls_->setPlainText(lines.join('\n'));
    // Without an address there is no item to select, so the edit line is emptied directly.
    if (urls.empty())
        cbbStreamUrl_->setCurrentText("");
    else
        cbbStreamUrl_->setCurrentIndex(selected);
    filling_ = filling;
}

void TfrmEditor::SetRecordNo(const std::string& text)
{
    lblRecordNo_->setText(Q(text));
}

void TfrmEditor::SetEditable(bool editable)
{
    for (QPushButton* b :
         {btnAppend_, btnInsert_, btnDelete_, btnFindName_, btnFindUrl_, btnMoreUrs_, btnVerify_})
        b->setEnabled(editable);
    // Modify and Send are missing from the list above on purpose of the rule that they need a
    // change first: even an editable record starts with both off.
    SetModified(false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             edtStationName_, cbbGenre_, cbbCountry_, cbbState_, cbbCity_, cbbLanguage_, cbbFormat_,
             cbbValidity_, cbbSpeed_, edtFrequency_, edtProxy_, edtHomepage_, edtSchedule_,
             cbbStreamUrl_, mmoUrls_}) {
        w->setEnabled(editable);
    }
}

void TfrmEditor::SetModified(bool enabled)
{
    // logic_ is null until the constructor has made it, hence the test before Editable is asked.
    // If one condition fails, both buttons are switched off, even when enabled is true.
    const bool on = enabled && shown_ && logic_ && logic_->Editable();
    btnModify_->setEnabled(on);
    btnSend_->setEnabled(on);
}

void TfrmEditor::Changed()
{
    if (!filling_) SetModified(true);
}

// Calls must come in pairs, true then false, because Qt stacks override cursors: each true pushes
// one and each false removes one. Clearing shown_ during the check keeps SetModified from enabling
// Modify and Send.
void TfrmEditor::SetChecking(bool checking)
{
    if (checking) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        shown_ = false;
    } else {
        QApplication::restoreOverrideCursor();
        shown_ = true;
        tmrCheck_->stop();
    }
    // Moving to another record is blocked too, so the check ends on the record it was started for.
    for (QPushButton* b : {btnFirst_, btnPrev_, btnNext_, btnLast_, btnClose_})
        b->setEnabled(!checking);
}

void TfrmEditor::SetCheckResult(int validity, const std::string& speed)
{
    // filling_ is not set here, so a new value passes through Changed like an edit by the user. It
    // enables Modify and Send only if shown_ is set again; during a check it leaves them off.
    cbbValidity_->setCurrentIndex(validity);
    if (!speed.empty()) cbbSpeed_->setCurrentText(Q(speed));
}

void TfrmEditor::cbbCountrySelect()
{
    Fill(cbbState_, countries_.States(S(cbbCountry_->currentText())));
    // The cities of the former country no longer fit. The emptied list is filled when a state is
    // picked or the city box is entered.
    cbbCity_->clear();
    Changed();
}

void TfrmEditor::cbbStateSelect()
{
    // Cities depend on both boxes, so the country is passed along with the state. The first city
    // found becomes the current one.
    Fill(cbbCity_, countries_.Cities(S(cbbCountry_->currentText()), S(cbbState_->currentText())));
    Changed();
}

void TfrmEditor::cbbStreamUrlExit()
{
    // With the memo open the combo box is hidden and its edit line is not what the user is typing
    // in.
    if (mmoUrls_->isVisible()) return;
    const QString text = cbbStreamUrl_->currentText();
    if (text.isEmpty()) {
        // An emptied edit line removes the whole list of addresses, not just the current one.
        cbbStreamUrl_->clear();
        return;
    }
    // By default findText compares whole texts and minds the case, so an address that differs only
    // in case counts as a new one.
    const int at = cbbStreamUrl_->findText(text);
    if (at >= 0) {
        cbbStreamUrl_->setCurrentIndex(at);
    } else if (cbbStreamUrl_->count() == 0) {
        cbbStreamUrl_->addItem(text);
    } else {
        // A new text replaces the first address and the others stay: A, B with C typed gives C, B.
        cbbStreamUrl_->setItemText(0, text);
        cbbStreamUrl_->setCurrentIndex(0);
    }
}

void TfrmEditor::btnMoreUrsClick()
{
    if (!mmoUrls_->isVisible()) {
        // This must run while the memo is still hidden, since cbbStreamUrlExit does nothing once
        // it is visible. It brings a typed address into the items that are copied to the memo
        // below.
        cbbStreamUrlExit();
        QStringList lines;
        for (const std::string& u : UrlItems()) lines << Q(u);
        mmoUrls_->setPlainText(lines.join('\n'));
        cbbStreamUrl_->setVisible(false);
        mmoUrls_->setVisible(true);
        mmoUrls_->setFocus();
        btnMoreUrs_->setText(Q(UIStr[92]));  // "Simple": back to the one-line list
    } else {
        std::vector<std::string> urls;
        for (const QString& l : mmoUrls_->toPlainText().split('\n'))
            if (!l.trimmed().isEmpty()) urls.push_back(S(l));
        mmoUrls_->setVisible(false);
        cbbStreamUrl_->setVisible(true);
        // The remaining lines become the items in their order, with the first one current. SetUrls
        // also rewrites the memo, which drops its blank lines.
        SetUrls(urls, 0);
        cbbStreamUrl_->setFocus();
        btnMoreUrs_->setText(Q(UIStr[93]));
    }
    // The address memo makes the window taller: it stays within the work area.
    if (layout()) layout()->activate();
    // Qt would otherwise apply the changed layout only when it next handles events; activating it
    // above lets the window take its new height before it is placed.
    KeepWindowInWorkArea(*this);
}

}  // namespace sorvel
