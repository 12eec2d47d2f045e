/*
 * Runs one clock adjustment per click: the dialog builds an SNTP client from the chosen or typed
 * host, AdjustTime asks that server for the time and then has the same client set the clock, and
 * the outcome comes back as a flag and a text. AdjustTime turns standard exceptions into that
 * result too, so the click handler follows a single path for cursor, message and button. A text is
 * shown when there is one, and the dialog closes on success alone.
 */
#include "ui/clock/frmAdjustTimeU.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "foundation/LogU.h"
#include "platform/Format.h"
#include "platform/net/SntpClient.h"

namespace sorvel {

namespace {

constexpr const char* kSection = "frmAdjustTime";

const char* const kServers[] = {"pool.ntp.org",   "time.cloudflare.com", "time.google.com",
                                "ntp.ubuntu.com", "time.nist.gov",       ""};

std::string ShowTime(TDateTime t)
{
    const DateTimeParts p = DecodeDateTime(t);
    // The QTime gets no milliseconds, so fractions of a second are not shown. The date follows the
    // locale; the time stays in 24-hour form in every language.
    const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
    const QLocale locale;  // the language's (set with the language)
    return (locale.toString(dt.date(), QLocale::ShortFormat) + " " + dt.time().toString("HH:mm:ss"))
        .toStdString();
}

// What went wrong on the way to the server, named for the user; the clock itself is another
// matter (UIStr[97]).
std::string ServerFault(const ESntpError& e, const std::string& host)
{
    // An empty host is tested first, since the two texts below need a name to put in place of %s.
    if (host.empty()) return WindowText(kSection, "msgNoServer", "Choose or type a time server.");
    const bool unresolved = dynamic_cast<const ESntpResolveError*>(&e) != nullptr;
    const char* const english = unresolved ? "The time server %s cannot be found. Check the "
                                             "network connection and the server's name."
                                           : "The time server %s cannot be reached. Check the "
                                             "network connection.";
    const std::string text =
        WindowText(kSection, unresolved ? "msgCannotResolve" : "msgCannotReach", english);
    return FormatUI(text, {host}, english);
}

}  // namespace

TAdjustTimeResult AdjustTime(TSntpClient& client)
{
    try {
        const TDateTime server = client.GetDateTime();
        // Read once the reply is in, so both times shown belong to nearly the same moment and the
        // wait for the network does not look like a clock error.
        const TDateTime local = NowLocal();  // before the clock changes
        // A false return without an exception leaves Success false and the text empty: the dialog
        // then shows nothing and stays open.
        if (!client.SyncTime(server)) return {};
        return {true, UIStr[94] + ShowTime(local) + "\r\n" + UIStr[95] + ShowTime(server) +
                          "\r\n\r\n" + UIStr[96]};
    } catch (const ESntpError& e) {
        LogE("AdjustTime", e);
        return {false, ServerFault(e, client.Host)};
    } catch (const std::exception& e) {
        LogE("AdjustTime", e);
        return {false, UIStr[97]};
    }
}

// The setter is kept by reference and used at each click, so it must outlive the dialog.
TfrmAdjustTime::TfrmAdjustTime(ISystemClockSetter& setter, QWidget* parent, int port)
    : QDialog(parent), setter_(setter), port_(port)
{
    setObjectName("frmAdjustTime");
    setWindowTitle("Adjust Time");
    auto* label = new QLabel("Select Daytime Server", this);
    label->setObjectName("lblServer");
    serverCmb_ = new QComboBox(this);
    serverCmb_->setObjectName("ServerCmb");
    serverCmb_->setEditable(true);
    for (const char* s : kServers) serverCmb_->addItem(s);
    serverCmb_->setMinimumWidth(240);
    btnAdjust_ = new QPushButton("Adjust Time", this);
    btnAdjust_->setObjectName("btnAdjust");
    btnAdjust_->setDefault(true);
    connect(btnAdjust_, &QPushButton::clicked, this, [this] { btnAdjustClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdjust_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addWidget(serverCmb_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    ApplyLanguage(this);
    serverCmb_->setCurrentIndex(0);
}

void TfrmAdjustTime::showEvent(QShowEvent* event)
{
    // Each show goes back to the first entry, so a server picked or typed earlier does not carry
    // over.
    serverCmb_->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void TfrmAdjustTime::btnAdjustClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnAdjust_->setEnabled(false);
    TSntpClient client(&setter_);
    client.Host = serverCmb_->currentText().trimmed().toStdString();
    client.Port = port_;
    const TAdjustTimeResult result = AdjustTime(client);
    // Qt stacks override cursors, so this must match the set above exactly once; it comes before
    // the message so that the user does not answer it under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!result.Message.empty()) ShowInfo(result.Message, this);
    btnAdjust_->setEnabled(true);
    if (result.Success) close();
}

}  // namespace sorvel
