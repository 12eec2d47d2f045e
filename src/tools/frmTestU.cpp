/*
 * Shows a station check as it runs and passes the user's clicks, the timer's ticks and the close
 * request to a TStationChecker. The checker answers through the ICheckerView methods, which set
 * the buttons, labels, timer, cursor and result rows. The constructor builds the widgets first,
 * then the engine factory on the hidden panel, then the checker that uses both. ShowFor starts a
 * session on a group, and Finished ends it with a message and a queued close.
 */
#include "tools/frmTestU.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "ui/controls/MyScrollLabel.h"

namespace sorvel {

// Qt::Window keeps this a window of its own even when it has an owner, which would otherwise embed
// it as a child widget.
TfrmTest::TfrmTest(TPlayListTree& tree, TTreeEditor& editor, const TEngineFactoryMaker& engines,
                   IDispatcher& dispatcher, std::string userIni, QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName("frmTest");
    setWindowTitle("Test Radio");
    NameLbl_ = new TScrollLabel(this);
    NameLbl_->setObjectName("NameLbl");
    NameLbl_->setMinimumHeight(20);
    InfoLbl_ = new QLabel(this);
    InfoLbl_->setObjectName("InfoLbl");
    GoLbl_ = new QLabel(this);
    GoLbl_->setObjectName("GoLbl");
    GoLbl_->setMinimumWidth(40);
    btnStart_ = new QPushButton("Go", this);
    btnStart_->setObjectName("btnStart");
    btnPause_ = new QPushButton("Pause", this);
    btnPause_->setObjectName("btnPause");
    btnStop_ = new QPushButton("Stop", this);
    btnStop_->setObjectName("btnStop");
    btnStop_->setEnabled(false);
    mmoOutput_ = new QTreeWidget(this);
    mmoOutput_->setObjectName("mmoOutput");
    mmoOutput_->setRootIsDecorated(false);
    mmoOutput_->setUniformRowHeights(true);
    mmoOutput_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mmoOutput_->setHeaderLabels({"ID", "Station", "Result", "Seconds", "Address"});
    // The column setup depends on its order. The labels create the five columns, the next call
    // sets them all to fit their contents, and the last gives column 1, the station name, the
    // spare width. With the last two swapped, the general mode would overwrite the stretch.
    mmoOutput_->header()->setStretchLastSection(false);
    mmoOutput_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mmoOutput_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    pnlStretch_ = new QWidget(this);
    pnlStretch_->setObjectName("pnlStretch");
    pnlStretch_->setFixedSize(1, 1);  // the engine's picture is never shown
    tmrCheck_ = new QTimer(this);
    // Sets the period to 300 ms without starting the timer; the checker does that through
    // SetTimer.
    tmrCheck_->setInterval(300);

    // The station being tested follows the state on its line: no empty band while nothing runs.
    auto* state = new QHBoxLayout;
    state->setSpacing(2);  // the dots follow the state text closely
    state->addWidget(InfoLbl_);
    state->addWidget(GoLbl_);
    state->addSpacing(6);
    state->addWidget(NameLbl_, 1);
    state->addSpacing(6);
    state->addWidget(btnStart_);
    state->addWidget(btnPause_);
    state->addWidget(btnStop_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(state);
    layout->addWidget(mmoOutput_, 1);
    layout->addWidget(pnlStretch_);
    setMinimumSize(520, 300);

    // The factory needs the panel, and the checker keeps working with the factory, the clock and
    // this view, so the widgets must exist before either is made.
    engines_ = engines(*pnlStretch_, dispatcher);
    logic_ = std::make_unique<TStationChecker>(tree, editor, *engines_, dispatcher, clock_, View(),
                                               std::move(userIni));
    // The handlers look up logic_ when they fire, so it has to be set before a click or a tick can
    // arrive.
    connect(btnStart_, &QPushButton::clicked, this, [this] { logic_->btnStartClick(); });
    connect(btnPause_, &QPushButton::clicked, this, [this] { logic_->btnPauseClick(); });
    connect(btnStop_, &QPushButton::clicked, this, [this] { logic_->btnStopClick(); });
    connect(tmrCheck_, &QTimer::timeout, this, [this] { logic_->tmrCheckTimer(); });
    ApplyLanguage(this);
}

// The timer stops first because its handler dereferences logic_. The busy cursor is dropped here
// as well: it belongs to the whole application and would outlast the window.
TfrmTest::~TfrmTest()
{
    tmrCheck_->stop();
    SetBusyCursor(false);
    logic_.reset();  // frees its engine before the factory and the panel go
}

// The checker gets its start group before the window appears. Raising and activating matter when
// the window is already open behind others, where show() alone changes nothing.
void TfrmTest::ShowFor(NodeHandle startNode)
{
    logic_->Show(startNode);
    show();
    raise();
    activateWindow();
    // Shown again, the window would give the focus back to where it last was: the result list,
    // or a button the last check disabled.
    btnStart_->setFocus();
}

// The checker decides: a false answer from FormCloseQuery keeps the window open. The close queued
// by Finished passes through here too.
void TfrmTest::closeEvent(QCloseEvent* event)
{
    if (logic_->FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TfrmTest::SetButtons(bool start, bool pause, bool stop)
{
    btnStart_->setEnabled(start);
    btnPause_->setEnabled(pause);
    btnStop_->setEnabled(stop);
}

void TfrmTest::SetPauseCaption(const std::string& text)
{
    btnPause_->setText(QString::fromStdString(text));
}

void TfrmTest::SetInfo(const std::string& text)
{
    InfoLbl_->setText(QString::fromStdString(text));
}

// A negative count hides the label, zero leaves it visible but empty, and 3 shows "...". The max
// keeps a negative number out of the string's length.
void TfrmTest::SetDots(int dots)
{
    GoLbl_->setVisible(dots >= 0);
    GoLbl_->setText(QString(std::max(dots, 0), QChar('.')));
}

void TfrmTest::SetStationName(const std::string& text)
{
    NameLbl_->SetCaption(text);
}

// Splits the line at its tabs, one field per column: "7\tName\tOK\t3\taddress" fills columns 0 to
// 4. Empty fields are kept by the split, so a missing value does not shift the later ones. The
// tree owns the row once it is added, and scrolling to the row works only after that.
void TfrmTest::AddOutput(const std::string& line)
{
    auto* row = new QTreeWidgetItem(QString::fromStdString(line).split('\t'));
    for (int column : {0, 3, 4}) row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    mmoOutput_->addTopLevelItem(row);
    mmoOutput_->scrollToItem(row);
}

void TfrmTest::ClearOutput()
{
    mmoOutput_->clear();
}

void TfrmTest::SetTimer(bool on)
{
    if (on)
        tmrCheck_->start();
    else
        tmrCheck_->stop();
}

// Qt stacks override cursors, so two pushes would need two restores. busy_ lets repeated calls
// with the same value pass without effect and keeps this window's share at one push at most.
void TfrmTest::SetBusyCursor(bool on)
{
    if (on == busy_) return;
    busy_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The queued close is tied to this window as its context object, so it is dropped if the window is
// destroyed before the event loop reaches it.
void TfrmTest::Finished()
{
    ShowInfo(UIStr[89], this);
    // Closed from the queue: the walk that ended may be inside an engine's report.
    QTimer::singleShot(0, this, [this] { close(); });
}

}  // namespace sorvel
