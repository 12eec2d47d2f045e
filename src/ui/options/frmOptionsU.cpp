/*
 * Builds the options dialog and moves values between its controls and the options model. Each time
 * the dialog is shown it reads the current options into shown_ and fills the controls; user
 * changes enable Apply, which collects the controls and hands both sets of values to ApplyOptions.
 * The proxy pages show one protocol at a time, so their full state lives in the working copies
 * real_ and wmp_. While loading_ is set, control signals raised by the code itself are not taken
 * as edits. The dialog is kept and reused after closing.
 */
#include "ui/options/frmOptionsU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "platform/PascalStr.h"
#include "platform/hotkeys/KeyTable.h"
#include "ui/clock/TalkingClockService.h"
#include "ui/controls/SectionTyping.h"
#include "ui/main/frmMainU.h"
#include "ui/options/Autostart.h"

namespace sorvel {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

// Date and fractions of a second are left behind, as the picker holds only hours, minutes and
// seconds.
QTime ToQTime(TDateTime t)
{
    const DateTimeParts p = DecodeDateTime(t);
    return QTime(p.hour, p.minute, p.second);
}

// Gives a time without a date, the same form ReadOptions puts into the shown values, so an
// untouched picker does not look edited.
TDateTime FromQTime(const QTime& t)
{
    return EncodeTime(t.hour(), t.minute(), t.second());
}

QTimeEdit* TimePicker(const char* name)
{
    auto* t = Named(new QTimeEdit, name);
    t->setDisplayFormat("HH:mm:ss");
    t->setMaximumWidth(120);
    InstallSectionTyping(*t);
    return t;
}

QSpinBox* Spin(const char* name, int min, int max)
{
    auto* s = Named(new QSpinBox, name);
    s->setRange(min, max);
    return s;
}

}  // namespace

// The order matters. Pages are added in the order of TOptionsPage, because its members are used as
// tab numbers, and every page must exist before SetProxyPagesVisible, which updates controls on
// all of them. The signals are connected last, since ConnectChanges searches for finished controls
// and building them should not count as editing.
TfrmOptions::TfrmOptions(TOptionsPlaces places, QWidget* parent)
    : QDialog(parent), places_(std::move(places))
{
    setObjectName("frmOptions");
    setWindowTitle("Options");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    pgcOptions_ = Named(new QTabWidget, "pgcOptions");
    // Every page's tab stays in sight, also with the proxy pages shown.
    pgcOptions_->setUsesScrollButtons(false);
    layout->addWidget(pgcOptions_);
    BuildGeneralPage();
    BuildTasksPage();
    BuildPlayerPage();
    pgcOptions_->addTab(
        BuildProxyPage(rp_, "_RP", "Real Proxy Server Settings", {"HTTP", "PNA", "RTSP"}),
        "Real Proxy");
    pgcOptions_->widget(opProxyRP)->setObjectName("tsProxy_RP");
    pgcOptions_->addTab(BuildProxyPage(wmpPage_, "_WMP", "Windows Media Proxy Server Settings",
                                       {"HTTP", "MMS", "RTSP"}),
                        "Windows Media Proxy");
    pgcOptions_->widget(opProxyWMP)->setObjectName("tsProxy_WMP");
    BuildHotkeysPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk_ = Named(new QPushButton("&OK"), "btnOk");
    btnCancel_ = Named(new QPushButton("&Cancel"), "btnCancel");
    btnApply_ = Named(new QPushButton("&Apply"), "btnApply");
    btnOk_->setDefault(true);
    for (QPushButton* b : {btnOk_, btnCancel_, btnApply_}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmOptions::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmOptions::btnCancelClick);
    connect(btnApply_, &QPushButton::clicked, this, &TfrmOptions::btnApplyClick);

    // One row per hotkey, captioned in the table's order.
    for (const TDefHotkey& h : DefaultHotkeys)
        new QTreeWidgetItem(lvHotkeys_, QStringList{QString::fromUtf8(h.Caption), QString()});
    // The language texts come first because they still hold the %s mark, which ShowProgramTexts
    // then replaces with the title.
    ApplyLanguage(this);
    ShowProgramTexts();
    // As wide as all pages' tabs need, so showing the proxy pages does not widen the dialog.
    setMinimumWidth(sizeHint().width());
    SetProxyPagesVisible(false);
    ConnectChanges();
}

void TfrmOptions::BuildGeneralPage()
{
    auto* page = Named(new QWidget, "tsGeneral");
    auto* v = new QVBoxLayout(page);
    // Creates a box, stores it in the member passed by reference and adds it below the previous
    // one, so the order of the calls is the order on the page.
    auto check = [&](QCheckBox*& c, const char* name, const char* text) {
        c = Named(new QCheckBox(text), name);
        v->addWidget(c);
    };
    check(chkAutoRun_, "chkAutoRun", "Start %s automatically when I log in");
    check(chkAutoPlay_, "chkAutoPlay", "Start playing when %s starts");
    check(chkAutoHide_, "chkAutoHide", "Hide in the notification area when %s starts");
    check(chkAutoUpdate_, "chkAutoUpdate", "Upgrade automatically");
    check(chkTrayClickTree_, "chkTrayClickTree",
          "Show the station tree when the tray icon is clicked");
    check(chkShowHint_, "chkShowHint", "Show tooltips");
    check(chkShowVideoForm_, "chkShowVideoForm", "Show video window");
    check(chkEnableSound_, "chkEnableSound", "Enable sound");
    check(chkEnabledAnimate_, "chkEnabledAnimate", "Animate the tray icon");
    check(chkTrayIconVisible_, "chkTrayIconVisible", "Show tray icon");
    auto* close = Named(new QGroupBox("When the main window is closed:"), "gbClose");
    auto* cv = new QVBoxLayout(close);
    rbMinimize_ = Named(new QRadioButton("Keep running in the notification area"), "rbMinimize");
    rbExit_ = Named(new QRadioButton("Exit program"), "rbExit");
    // Both buttons share the group box as parent, which makes Qt keep exactly one of them checked
    // after a choice; together they stand for the single value CloseToTray.
    cv->addWidget(rbMinimize_);
    cv->addWidget(rbExit_);
    v->addWidget(close);
    v->addStretch();
    pgcOptions_->addTab(page, "General");
}

void TfrmOptions::BuildTasksPage()
{
    auto* page = Named(new QWidget, "tsTasks");
    auto* g = new QGridLayout(page);
    // The two options whose text is a label: clicking the label toggles the box.
    auto labelled = [this](QCheckBox*& box, const char* boxName, const char* labelName,
                           const char* text) {
        box = Named(new QCheckBox, boxName);
        auto* label = Named(new QLabel(text), labelName);
        label->installEventFilter(this);
        // The label carries a pointer to its box in this property; eventFilter reads it when the
        // mouse button is released over the label. The property name must be the same in both
        // places.
        label->setProperty("toggles", QVariant::fromValue(static_cast<QObject*>(box)));
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(label);
        row->addStretch();
        return row;
    };
    // The row counter moves on with the last item of each row, so the first cell uses r and the
    // last one r++. After the five rows 0 to 4 it stands at 5, the empty row that takes up the
    // spare height.
    int r = 0;
    g->addLayout(labelled(chkTimingShutDown_, "chkTimingShutDown", "lblShutDown",
                          "Automatically shut down computer at:"),
                 r, 0);
    g->addWidget(dtpShutDown_ = TimePicker("dtpShutDown"), r++, 1, Qt::AlignLeft);
    g->addWidget(chkTimingPlay_ = Named(new QCheckBox("Automatically play at:"), "chkTimingPlay"),
                 r, 0);
    g->addWidget(dtpTimingPlay_ = TimePicker("dtpTimingPlay"), r++, 1, Qt::AlignLeft);
    g->addWidget(
        chkTimingRecord_ = Named(new QCheckBox("Automatically record between"), "chkTimingRecord"),
        r, 0);
    auto* between = new QHBoxLayout;
    between->addWidget(dtpTimingRecordStart_ = TimePicker("dtpTimingRecordStart"));
    between->addWidget(Named(new QLabel("and"), "lblAnd"));
    between->addWidget(dtpTimingRecordEnd_ = TimePicker("dtpTimingRecordEnd"));
    between->addStretch();
    g->addLayout(between, r++, 1);
    g->addLayout(labelled(chkTalkClock_, "chkTalkClock", "lblTalkClock",
                          "Speak the time automatically every:"),
                 r, 0);
    auto* clock = new QHBoxLayout;
    cbbTalkClock_ = Named(new QComboBox, "cbbTalkClock");
    // The texts are stored as they stand and converted to minutes on Apply. An item added here
    // also needs an entry in TalkClockItemIndex, or its stored interval would read back as an
    // empty text.
    cbbTalkClock_->addItems({"60", "30", "15"});
    clock->addWidget(cbbTalkClock_);
    clock->addWidget(Named(new QLabel("minutes"), "lblMinutes"));
    clock->addStretch();
    g->addLayout(clock, r++, 1);
    g->addWidget(chkMuteTalkClock_ = Named(new QCheckBox("Mute the player while the clock speaks"),
                                           "chkMuteTalkClock"),
                 r++, 0, 1, 2);
    g->setRowStretch(r, 1);
    g->setColumnStretch(2, 1);
    pgcOptions_->addTab(page, "Tasks");
}

void TfrmOptions::BuildPlayerPage()
{
    auto* page = Named(new QWidget, "tsPlayer");
    auto* g = new QGridLayout(page);
    g->addWidget(chkReconnect_ = Named(new QCheckBox("Number of retries:"), "chkReconnect"), 0, 0);
    g->addWidget(seRetryNum_ = Spin("seRetryNum", 0, 9999), 0, 1);
    g->addWidget(lblRetryDelay_ = Named(new QLabel("Retry delay:"), "lblRetryDelay"), 0, 2);
    g->addWidget(seRetrydelay_ = Spin("seRetrydelay", 0, 3600), 0, 3);
    g->addWidget(chkBuffer_ = Named(new QCheckBox("Buffer"), "chkBuffer"), 1, 0);
    // The range is wider than what the players take; the limits are applied on writing. A value of
    // 120 goes to Windows Media as 60000 milliseconds and to RealPlayer as "120".
    g->addWidget(seBuffer_ = Spin("seBuffer", 0, 999), 1, 1);
    g->addWidget(Named(new QLabel("seconds of content"), "lblBuffer"), 1, 2, 1, 2);
    g->addWidget(chkProxy_ = Named(new QCheckBox("Proxy:"), "chkProxy"), 2, 0);
    g->addWidget(lblHost_ = Named(new QLabel("Address"), "lblHost"), 3, 0);
    g->addWidget(edtHost_ = Named(new QLineEdit, "edtHost"), 3, 1, 1, 3);
    g->addWidget(lblPort_ = Named(new QLabel("Port"), "lblPort"), 4, 0);
    g->addWidget(edtPort_ = Named(new QLineEdit, "edtPort"), 4, 1);
    g->addWidget(btnMore_ = Named(new QPushButton("&More"), "btnMore"), 4, 3);
    g->setRowStretch(5, 1);
    // Showing more pages changes no setting: Apply stays as it was.
    connect(btnMore_, &QPushButton::clicked, this,
            [this] { SetProxyPagesVisible(!proxyPagesVisible_); });
    pgcOptions_->addTab(page, "Player");
}

// Serves both players: the controls are kept in the given TProxyPage, and the suffix keeps their
// object names apart, as in rbAuto_RP and rbAuto_WMP. The caller adds the returned page to the
// tabs, which then own it.
QWidget* TfrmOptions::BuildProxyPage(TProxyPage& p, const char* suffix, const char* title,
                                     const QStringList& protocols)
{
    const auto name = [suffix](const char* base) { return (QString(base) + suffix).toStdString(); };
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* box = new QGroupBox(title);
    box->setObjectName(Q(name("gbProxy")));
    outer->addWidget(box);
    outer->addStretch();
    auto* g = new QGridLayout(box);
    p.Protocol = new QComboBox;
    p.Protocol->setObjectName(Q(name("cbbProtocol")));
    p.Protocol->addItems(protocols);
    g->addWidget(p.Protocol, 0, 0, 1, 2);
    auto radio = [&](QRadioButton*& rb, const char* base, const char* text, int row) {
        rb = new QRadioButton(text);
        rb->setObjectName(Q(name(base)));
        g->addWidget(rb, row, 0, 1, 2);
    };
    radio(p.Auto, "rbAuto", "&Auto detect proxy settings", 1);
    radio(p.Browser, "rbBrowser", "Use proxy settings of the Web &browser", 2);
    radio(p.Use, "rbUse", "&Use the following proxy server", 3);
    p.HostLabel = new QLabel("Add&ress:");
    p.HostLabel->setObjectName(Q(name("lblHost")));
    p.Host = new QLineEdit;
    p.Host->setObjectName(Q(name("edtHost")));
    p.PortLabel = new QLabel("&Port:");
    p.PortLabel->setObjectName(Q(name("lblPort")));
    // Just a starting text: showing a protocol replaces it with the stored port.
    p.Port = new QLineEdit("80");
    p.Port->setObjectName(Q(name("edtPort")));
    p.HostLabel->setBuddy(p.Host);
    p.PortLabel->setBuddy(p.Port);
    g->addWidget(p.HostLabel, 4, 0);
    g->addWidget(p.Host, 4, 1);
    g->addWidget(p.PortLabel, 5, 0);
    g->addWidget(p.Port, 5, 1);
    radio(p.No, "rbNo", "&Do not use a proxy server", 6);
    return page;
}

void TfrmOptions::BuildHotkeysPage()
{
    auto* page = Named(new QWidget, "tsHotkeys");
    auto* v = new QVBoxLayout(page);
    lvHotkeys_ = Named(new QTreeWidget, "lvHotkeys");
    lvHotkeys_->setHeaderLabels({"Action", "Hotkey"});
    lvHotkeys_->setRootIsDecorated(false);
    lvHotkeys_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvHotkeys_->header()->resizeSection(1, 170);
    lvHotkeys_->header()->setStretchLastSection(false);
    // The filter makes Enter in the list jump to the hotkey field, and the one on the field turns
    // key presses into combination texts.
    lvHotkeys_->installEventFilter(this);
    v->addWidget(lvHotkeys_);
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QLabel("Hotkey:"), "lblHotkey"));
    row->addWidget(edtHotkey_ = Named(new QLineEdit, "edtHotkey"), 1);
    row->addWidget(btnHotkey_ = Named(new QPushButton("Set"), "btnHotkey"));
    v->addLayout(row);
    v->addWidget(chkEnabledHotkeys_ = Named(new QCheckBox("Enable hotkeys"), "chkEnabledHotkeys"));
    edtHotkey_->installEventFilter(this);
    // Nothing is pasted in: the field only shows what was pressed.
    edtHotkey_->setContextMenuPolicy(Qt::NoContextMenu);
    // Selecting a row copies its combination to the field, so Set without a key press stores the
    // same text again. When the list loses its current row the item is null and the field keeps
    // its text.
    connect(lvHotkeys_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) edtHotkey_->setText(item->text(1));
    });
    connect(lvHotkeys_, &QTreeWidget::itemDoubleClicked, this, [this] {
        edtHotkey_->setFocus();
        edtHotkey_->end(false);
    });
    connect(btnHotkey_, &QPushButton::clicked, this, &TfrmOptions::btnHotkeyClick);
    pgcOptions_->addTab(page, "Hotkeys");
}

// Must run after all pages are built, since it finds boxes, pickers and spin boxes by type. The
// line edits are named one by one: a search would also find the inner editors of the spin boxes
// and time pickers, and the hotkey field, whose text counts only once Set is pressed.
void TfrmOptions::ConnectChanges()
{
    // Every control's change enables Apply; the switches also enable what they govern.
    const auto changed = [this] { Changed(); };
    for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::toggled, this, changed);
    for (QRadioButton* rb : {rbMinimize_, rbExit_})
        connect(rb, &QRadioButton::toggled, this, changed);
    for (QTimeEdit* t : findChildren<QTimeEdit*>())
        connect(t, &QTimeEdit::timeChanged, this, changed);
    for (QSpinBox* s : findChildren<QSpinBox*>())
        connect(s, &QSpinBox::valueChanged, this, changed);
    // textEdited is sent for typing but not for setText, so filling the fields from code does not
    // reach the handler.
    for (QLineEdit* e : {edtHost_, edtPort_}) connect(e, &QLineEdit::textEdited, this, changed);
    connect(cbbTalkClock_, &QComboBox::currentIndexChanged, this, changed);

    // Choosing another protocol only changes what is displayed, so these connections do not enable
    // Apply.
    connect(rp_.Protocol, &QComboBox::currentIndexChanged, this, &TfrmOptions::ShowRealProtocol);
    connect(wmpPage_.Protocol, &QComboBox::currentIndexChanged, this,
            &TfrmOptions::ShowWmpProtocol);
    for (bool real : {true, false}) {
        TProxyPage& p = real ? rp_ : wmpPage_;
        const std::pair<QRadioButton*, TProxyChoice> buttons[] = {
            {p.Auto, pcAuto}, {p.Browser, pcBrowser}, {p.Use, pcUse}, {p.No, pcNo}};
        // clicked comes from the user alone, whereas toggled would also come from the setChecked
        // calls that display a protocol and would store the choice again.
        for (auto [rb, choice] : buttons)
            connect(rb, &QRadioButton::clicked, this,
                    [this, real, choice = choice] { ProxyChoiceClicked(real, choice); });
        for (QLineEdit* e : {p.Host, p.Port})
            connect(e, &QLineEdit::textEdited, this, [this, real] { ProxyEdited(real); });
    }
}

// While values are being loaded nothing happens here, not even the update of enabled states, so
// code that sets loading_ calls UpdateEnabled itself.
void TfrmOptions::Changed()
{
    if (loading_) return;
    UpdateEnabled();
    btnApply_->setEnabled(true);
}

// Works out every enabled state from the current boxes and keeps no memory of its own, so it may
// be called at any time and as often as needed once all pages exist.
void TfrmOptions::UpdateEnabled()
{
    dtpShutDown_->setEnabled(chkTimingShutDown_->isChecked());
    dtpTimingPlay_->setEnabled(chkTimingPlay_->isChecked());
    dtpTimingRecordStart_->setEnabled(chkTimingRecord_->isChecked());
    dtpTimingRecordEnd_->setEnabled(chkTimingRecord_->isChecked());
    cbbTalkClock_->setEnabled(chkTalkClock_->isChecked());
    seRetryNum_->setEnabled(chkReconnect_->isChecked());
    seRetrydelay_->setEnabled(chkReconnect_->isChecked());
    seBuffer_->setEnabled(chkBuffer_->isChecked());
    chkProxy_->setEnabled(!proxyPagesVisible_);
    // Both tests are needed: a ticked box is disabled while the proxy pages are shown, and then
    // the simple address and port must be disabled too, as Apply writes the pages' settings
    // instead.
    const bool simple = chkProxy_->isEnabled() && chkProxy_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblHost_, edtHost_, lblPort_, edtPort_})
        w->setEnabled(simple);
    for (TProxyPage* p : {&rp_, &wmpPage_}) {
        const bool use = p->Use->isChecked();
        for (QWidget* w :
             std::initializer_list<QWidget*>{p->Host, p->Port, p->HostLabel, p->PortLabel})
            w->setEnabled(use);
    }
    const bool hotkeys = chkEnabledHotkeys_->isChecked();
    lvHotkeys_->setEnabled(hotkeys);
    edtHotkey_->setEnabled(hotkeys);
    btnHotkey_->setEnabled(hotkeys);
}

// A page number out of range or of a hidden tab, such as opProxyRP before More is pressed, leaves
// the current page. If the dialog is already open it is only brought to the front, so unsaved
// edits stay; otherwise show leads to showEvent, which reads the options afresh.
void TfrmOptions::ShowPage(int page)
{
    if (page >= 0 && page < pgcOptions_->count() && pgcOptions_->isTabVisible(page))
        pgcOptions_->setCurrentIndex(page);
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void TfrmOptions::showEvent(QShowEvent* event)
{
    shown_ = ReadOptions(places_);
    // ReadOptions knows nothing of the pages' visibility, so it is filled in here. The working
    // copies must be set before ShowValues, because the protocol display reads them and not its
    // argument.
    shown_.ProxyPagesVisible = proxyPagesVisible_;
    real_ = shown_.Real;
    wmp_ = shown_.Wmp;
    hotkeyEdited_ = {};
    ShowValues(shown_);
    // Switched off after the controls are filled, so the dialog opens with nothing to apply,
    // whatever state the last use left.
    btnApply_->setEnabled(false);
    QDialog::showEvent(event);
}

void TfrmOptions::ShowValues(const TOptionsValues& v)
{
    loading_ = true;
    // Setting index 0 sends no signal when 0 is already current, so the two display calls below
    // are made directly; without them the fields could keep texts from the last use.
    rp_.Protocol->setCurrentIndex(0);
    wmpPage_.Protocol->setCurrentIndex(0);
    ShowRealProtocol();
    ShowWmpProtocol();
    chkAutoRun_->setChecked(v.AutoRun);
    chkBuffer_->setChecked(v.Buffer);
    seBuffer_->setValue(StrToIntDef(v.BufferText, 0));
    chkAutoPlay_->setChecked(v.AutoPlay);
    chkAutoHide_->setChecked(v.AutoHide);
    chkAutoUpdate_->setChecked(v.AutoUpdate);
    chkTrayClickTree_->setChecked(v.TrayClickTree);
    chkShowHint_->setChecked(v.ShowHint);
    chkShowVideoForm_->setChecked(v.ShowVideoForm);
    chkEnableSound_->setChecked(v.EnableSound);
    chkEnabledAnimate_->setChecked(v.EnabledAnimate);
    chkTrayIconVisible_->setChecked(v.TrayIconVisible);
    // Both lines are needed: Qt does not let the checked button of an exclusive pair be unchecked,
    // so turning this one off takes effect only by checking the other.
    rbMinimize_->setChecked(v.CloseToTray);
    rbExit_->setChecked(!v.CloseToTray);
    chkTimingShutDown_->setChecked(v.TimingShutDown);
    dtpShutDown_->setTime(ToQTime(v.ShutDownTime));
    chkTimingPlay_->setChecked(v.TimingPlay);
    dtpTimingPlay_->setTime(ToQTime(v.TimingPlayTime));
    chkTimingRecord_->setChecked(v.TimingRecord);
    dtpTimingRecordStart_->setTime(ToQTime(v.TimingRecordStartTime));
    dtpTimingRecordEnd_->setTime(ToQTime(v.TimingRecordEndTime));
    chkTalkClock_->setChecked(v.AutoTalkClock);
    // An empty text matches no item and gives index -1, which shows a blank box. Values then reads
    // an empty text back, equal to the shown one, so an unlisted interval survives Apply.
    cbbTalkClock_->setCurrentIndex(cbbTalkClock_->findText(Q(v.TalkClockText)));
    chkMuteTalkClock_->setChecked(v.MuteTalkClock);
    chkReconnect_->setChecked(v.Reconnect);
    seRetryNum_->setValue(v.RetryNum);
    seRetrydelay_->setValue(v.RetryDelay);
    chkProxy_->setChecked(v.Proxy);
    edtHost_->setText(Q(v.Host));
    edtPort_->setText(Q(v.Port));
    for (int i = 0; i < kHotkeyCount && i < lvHotkeys_->topLevelItemCount(); ++i)
        lvHotkeys_->topLevelItem(i)->setText(1, Q(v.HotkeyTexts[i]));
    chkEnabledHotkeys_->setChecked(v.EnabledHotkeys);
    // The selected row may be the same as before, in which case no selection signal refreshes the
    // field.
    if (QTreeWidgetItem* row = lvHotkeys_->currentItem()) edtHotkey_->setText(row->text(1));
    // One update at the end covers all the changes above, as Changed returned early for each of
    // them.
    UpdateEnabled();
    loading_ = false;
}

// Reads the controls without changing anything, as the counterpart of ShowValues; an option added
// to one needs its line in the other, or Apply would take a default for the user's choice.
TOptionsValues TfrmOptions::Values() const
{
    TOptionsValues v;
    v.AutoRun = chkAutoRun_->isChecked();
    v.AutoPlay = chkAutoPlay_->isChecked();
    v.AutoHide = chkAutoHide_->isChecked();
    v.AutoUpdate = chkAutoUpdate_->isChecked();
    v.TrayClickTree = chkTrayClickTree_->isChecked();
    v.ShowHint = chkShowHint_->isChecked();
    v.ShowVideoForm = chkShowVideoForm_->isChecked();
    v.EnableSound = chkEnableSound_->isChecked();
    v.EnabledAnimate = chkEnabledAnimate_->isChecked();
    v.TrayIconVisible = chkTrayIconVisible_->isChecked();
    v.CloseToTray = rbMinimize_->isChecked();
    v.TimingShutDown = chkTimingShutDown_->isChecked();
    v.ShutDownTime = FromQTime(dtpShutDown_->time());
    v.TimingPlay = chkTimingPlay_->isChecked();
    v.TimingPlayTime = FromQTime(dtpTimingPlay_->time());
    v.TimingRecord = chkTimingRecord_->isChecked();
    v.TimingRecordStartTime = FromQTime(dtpTimingRecordStart_->time());
    v.TimingRecordEndTime = FromQTime(dtpTimingRecordEnd_->time());
    v.AutoTalkClock = chkTalkClock_->isChecked();
    v.TalkClockText = cbbTalkClock_->currentText().toStdString();
    v.MuteTalkClock = chkMuteTalkClock_->isChecked();
    v.Reconnect = chkReconnect_->isChecked();
    v.RetryNum = seRetryNum_->value();
    v.RetryDelay = seRetrydelay_->value();
    v.Buffer = chkBuffer_->isChecked();
    v.BufferText = seBuffer_->text().toStdString();
    v.Proxy = chkProxy_->isChecked();
    v.Host = edtHost_->text().toStdString();
    v.Port = edtPort_->text().toStdString();
    v.ProxyPagesVisible = proxyPagesVisible_;
    // Taken from the working copies, since the controls hold just the protocol on display. Edits
    // made under the others have already been stored there by ProxyEdited and ProxyChoiceClicked.
    v.Real = real_;
    v.Wmp = wmp_;
    for (int i = 0; i < kHotkeyCount && i < lvHotkeys_->topLevelItemCount(); ++i)
        v.HotkeyTexts[i] = lvHotkeys_->topLevelItem(i)->text(1).toStdString();
    v.HotkeyEdited = hotkeyEdited_;
    v.EnabledHotkeys = chkEnabledHotkeys_->isChecked();
    return v;
}

// Collects the controls once, writes the differences, then tells the program through OnApplied. A
// failed save is shown to the user but does not stop the rest, because the running program has
// already taken the new values.
void TfrmOptions::btnApplyClick()
{
    btnApply_->setEnabled(false);
    const TOptionsValues edited = Values();
    if (const std::string failure = ApplyOptions(shown_, edited, places_); !failure.empty())
        ShowSaveFailure("ApplyOptions", failure, this);
    if (edited.AutoTalkClock && CheckSoundFiles) CheckSoundFiles();
    if (OnApplied) OnApplied();
    // What was written is what the dialog now shows; a second Apply writes nothing again.
    shown_ = ReadOptions(places_);
    shown_.ProxyPagesVisible = proxyPagesVisible_;
    // Set to the working copies so that the next comparison finds only proxy edits made after this
    // Apply. The row texts are treated likewise, and the edited flags are cleared so that no row
    // is parsed twice.
    shown_.Real = real_;
    shown_.Wmp = wmp_;
    hotkeyEdited_ = {};
    shown_.HotkeyTexts = edited.HotkeyTexts;
}

// Closes even when the settings file could not be written: the message has been shown by then and
// the options hold in memory.
void TfrmOptions::btnOkClick()
{
    btnApplyClick();
    close();
}

// Puts one protocol of the working copy into the controls. The earlier loading_ is restored at the
// end instead of being set to false, because ShowValues calls this in the middle of its own
// loading and must stay guarded.
void TfrmOptions::ShowRealProtocol()
{
    const bool was = loading_;
    loading_ = true;
    // A combo box without a selection answers -1, which is treated as the first protocol.
    const int p = std::max(0, rp_.Protocol->currentIndex());
    rp_.Host->setText(Q(RealProxyHost(real_, p)));
    rp_.Port->setText(Q(RealProxyPort(real_, p)));
    // The browser's proxy is offered for HTTP alone, matching ChooseRealProxy, which stores that
    // choice for protocol 0 only.
    rp_.Browser->setEnabled(p == 0);
    const TProxyChoice c = RealProxyChoice(real_, p);
    (c == pcAuto      ? rp_.Auto
     : c == pcBrowser ? rp_.Browser
     : c == pcUse     ? rp_.Use
                      : rp_.No)
        ->setChecked(true);
    // Called directly, since the radio buttons' toggles are not connected to Changed and the
    // address fields depend on which one is checked.
    UpdateEnabled();
    loading_ = was;
}

// Works like ShowRealProtocol, but the port is a number here and each protocol has a complete
// structure of its own, so a choice for MMS does not touch RTSP.
void TfrmOptions::ShowWmpProtocol()
{
    const bool was = loading_;
    loading_ = true;
    const int p = std::max(0, wmpPage_.Protocol->currentIndex());
    const TWmpProtocolProxy& w = WmpProtocol(wmp_, p);
    wmpPage_.Host->setText(Q(w.ProxyName));
    // No port set reads as an empty field, not as port 0.
    wmpPage_.Port->setText(w.ProxyPort > 0 ? QString::number(w.ProxyPort) : QString());
    const TProxyChoice c = WmpProxyChoice(w);
    (c == pcAuto      ? wmpPage_.Auto
     : c == pcBrowser ? wmpPage_.Browser
     : c == pcUse     ? wmpPage_.Use
                      : wmpPage_.No)
        ->setChecked(true);
    UpdateEnabled();
    loading_ = was;
}

void TfrmOptions::ProxyChoiceClicked(bool real, TProxyChoice choice)
{
    if (loading_) return;
    if (real) {
        ChooseRealProxy(real_, std::max(0, rp_.Protocol->currentIndex()), choice);
        // The page is shown again after the choice is stored, because taking the browser's
        // settings also fills in host and port, and the fields must show them.
        ShowRealProtocol();
    } else {
        ChooseWmpProxy(WmpProtocol(wmp_, std::max(0, wmpPage_.Protocol->currentIndex())), choice);
        ShowWmpProtocol();
    }
    Changed();
}

// Stores host and port together at each keystroke, under the protocol on display. The fields are
// not rewritten, so blanks trimmed from the stored copy stay visible while the user types.
void TfrmOptions::ProxyEdited(bool real)
{
    if (loading_) return;
    if (real) {
        const int p = std::max(0, rp_.Protocol->currentIndex());
        RealProxyHost(real_, p) = Trim(rp_.Host->text().toStdString());
        RealProxyPort(real_, p) = Trim(rp_.Port->text().toStdString());
    } else {
        TWmpProtocolProxy& w = WmpProtocol(wmp_, std::max(0, wmpPage_.Protocol->currentIndex()));
        w.ProxyName = Trim(wmpPage_.Host->text().toStdString());
        // The port is kept as a number: "8080" is stored as 8080, while an empty or unreadable
        // text is stored as 80. The field keeps what was typed until the protocol is shown again.
        w.ProxyPort = StrToIntDef(Trim(wmpPage_.Port->text().toStdString()), 80);
    }
    Changed();
}

// Changes only which pages can be reached and which mode Apply writes, not the proxy values. The
// update at the end is needed because the simple proxy box is enabled only while these pages are
// hidden.
void TfrmOptions::SetProxyPagesVisible(bool visible)
{
    proxyPagesVisible_ = visible;
    // A hidden page is also a disabled one: Ctrl+Tab steps over disabled pages only.
    for (int page : {opProxyRP, opProxyWMP}) {
        pgcOptions_->setTabVisible(page, visible);
        pgcOptions_->setTabEnabled(page, visible);
    }
    btnMore_->setText(Q(UIStr[visible ? 92 : 93]));
    UpdateEnabled();
}

void TfrmOptions::ShowProgramTexts()
{
    const QString title = Q(places_.Title);
    for (QCheckBox* c : {chkAutoRun_, chkAutoPlay_, chkAutoHide_})
        c->setText(c->text().replace("%s", title));
    btnMore_->setText(Q(UIStr[proxyPagesVisible_ ? 92 : 93]));
}

void TfrmOptions::changeEvent(QEvent* event)
{
    // A language switch has just put the language file's texts in.
    if (event->type() == QEvent::LanguageChange) ShowProgramTexts();
    QDialog::changeEvent(event);
}

void TfrmOptions::btnHotkeyClick()
{
    if (QTreeWidgetItem* row = lvHotkeys_->currentItem()) {
        row->setText(1, edtHotkey_->text());
        // Only marked rows are parsed on Apply. The row's position is the hotkey's number, so the
        // list must stay in the table's order. An empty field is also stored and marked, which
        // removes the combination.
        hotkeyEdited_[lvHotkeys_->indexOfTopLevelItem(row)] = true;
        Changed();
    }
    // Focus goes back to the list even when no row was selected, so the user can go on to the next
    // action with the arrow keys.
    lvHotkeys_->setFocus();
}

// Replaces the whole text at each press instead of adding to it. Enter works as the Set button and
// therefore cannot be part of a combination.
void TfrmOptions::HotkeyKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btnHotkeyClick();
        return;
    }
    const int mods = static_cast<int>(event->modifiers());
    const int vk = QtKeyToVirtualKey(event->key(), (mods & Qt::KeypadModifier) != 0);
    const int held = QtModifiersToHotkeyModifiers(mods);
    // Backspace is passed as 8, the code that CapturedHotkeyText answers with an empty text, so
    // the key clears the field instead of being captured.
    edtHotkey_->setText(Q(CapturedHotkeyText(event->key() == Qt::Key_Backspace ? 8 : vk, held)));
}

// Handles three kinds of watched object: the hotkey field, the hotkey list and the labels that
// toggle a box. Returning true keeps the event from its target; what is not handled goes on to the
// base class.
bool TfrmOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtHotkey_) {
        if (event->type() == QEvent::KeyPress) {
            HotkeyKeyPress(static_cast<QKeyEvent*>(event));
            // Swallowed, so the line edit does not insert the character and Enter does not reach
            // the dialog's default OK button.
            return true;
        }
        // Holding Ctrl alone shows its name with a trailing blank, which is cleared when the key
        // goes up; a finished text such as "Ctrl + Alt + P" ends in a key name and stays.
        if (event->type() == QEvent::KeyRelease) {
            // Only modifiers were held: no combination.
            if (edtHotkey_->text().endsWith(' ')) edtHotkey_->clear();
            return true;
        }
        // Typed or pasted characters never reach the field.
        if (event->type() == QEvent::InputMethod || event->type() == QEvent::ShortcutOverride) {
            // Accepting ShortcutOverride makes Qt deliver the key as a normal press, so a
            // combination that is also a shortcut can be captured. It is not swallowed, whereas
            // input method text is.
            event->accept();
            return event->type() == QEvent::InputMethod;
        }
    } else if (watched == lvHotkeys_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Together with Enter in the field, which sets the combination and returns to the
            // list, this allows the page to be used without the mouse.
            edtHotkey_->setFocus();
            edtHotkey_->end(false);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // An object without the property gives a null pointer and nothing happens. toggle sends
        // the same signal as a click on the box itself, so Apply is enabled in the usual way.
        if (auto* box = qobject_cast<QCheckBox*>(watched->property("toggles").value<QObject*>()))
            box->toggle();
    }
    return QDialog::eventFilter(watched, event);
}

// The places point into the controller's own settings, so the controller must outlive the dialog
// that uses them. Names and title are copied at this moment.
TOptionsPlaces OptionsPlacesOf(TfrmMain& main)
{
    TMainController& logic = main.Logic();
    TOptionsPlaces p;
    p.Settings = &logic.Settings();
    p.Playback = &logic.Playback();
    // The cast gives null when there is no hotkey service or it is of another class; the dialog
    // then shows empty combinations and Apply leaves hotkeys alone.
    p.Hotkeys = dynamic_cast<THotkeyService*>(logic.Services().Hotkeys.get());
    p.UserIni = GetUserIniFileName();
    p.AutostartFile = AutostartFileName();
    p.ProgramFile = ProgramFileName();
    p.Title = main.windowTitle().toStdString();
    return p;
}

void ShowOptionsDialog(TfrmMain& main, int page)
{
    // The dialog is looked up by the object name set in its constructor, so the name must stay the
    // same in both places, or each call would make another dialog. A closed dialog is found too
    // and shown again with fresh values.
    auto* dialog = main.findChild<TfrmOptions*>("frmOptions", Qt::FindDirectChildrenOnly);
    if (!dialog) {
        dialog = new TfrmOptions(OptionsPlacesOf(main), &main);
        dialog->setWindowFlag(Qt::Dialog);
        TMainController& logic = main.Logic();
        // The callbacks are set once, when the dialog is made, and hold a reference to the
        // controller. They keep the dialog from having to know which parts of the program react to
        // new options.
        dialog->OnApplied = [&logic] { logic.ReapplyOptions(); };
        dialog->CheckSoundFiles = [&logic] {
            if (auto* clock =
                    dynamic_cast<TTalkingClockService*>(logic.Services().TalkingClock.get()))
                clock->CheckSoundFiles();
        };
    }
    dialog->ShowPage(page);
}

}  // namespace sorvel
