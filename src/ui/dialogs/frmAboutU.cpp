/*
 * Builds a small fixed-size dialog and fills it in two passes. The constructor first creates the
 * widgets with their plain captions and lays them out, then has them translated, and only then
 * appends the title, the versions and the address. The size is fixed last, when the final texts
 * are in place. After that only the link label changes: the event filter recolours it under the
 * mouse and opens the address on a click.
 */
#include "ui/dialogs/frmAboutU.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/CommonUQt.h"
#include "foundation/Funs.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageUQt.h"
#include "platform/IniFile.h"

namespace sorvel {

// The ini file is opened and the key built from CurrentLanguage on each call, so the answer
// follows a change of language.
std::string InstalledDataVersion()
{
    return IniFile(GetUserIniFileName())
        .ReadString("Update", "Data_" + CurrentLanguage, "2011-08-31");
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle("About");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    imgIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* lblTitle = new QLabel(this);
    lblTitle->setObjectName("lblTitle");
    // The title's font is derived from the label's own: 10 points become 14. It is kept aside and
    // set only after ApplyLanguage has run.
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    auto* lblVersion = new QLabel("Version", this);
    lblVersion->setObjectName("lblVersion");
    auto* lblData = new QLabel("Data", this);
    lblData->setObjectName("lblData");
    lblWebsit_ = new QLabel(this);
    lblWebsit_->setObjectName("lblWebsit");
    lblWebsit_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no signal for hovering or for a plain click, so the dialog watches the label's
    // events itself.
    lblWebsit_->installEventFilter(this);
    auto* btnOk = new QPushButton("OK", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnOk->setMinimumWidth(88);
    setMinimumWidth(320);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(lblData);
    if (!WebSiteUrl.empty()) {
        text->addSpacing(6);
        text->addWidget(lblWebsit_);
    } else {
        // Outside the layout the label would still be a child of the dialog and show in its
        // corner, so it has to be hidden.
        lblWebsit_->hide();
    }
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(imgIcon);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addLayout(buttons);

    ApplyLanguage(this);
    // The translated texts are the prefixes of what the labels finally show.
    const QString title = QApplication::applicationName();
    QIcon icon = QApplication::windowIcon();
    // Until the program sets its own, the icon of the built-in skin's tray stands for it.
    if (icon.isNull()) icon = QIcon(":/skins/default/1.ico");
    imgIcon->setPixmap(icon.pixmap(48, 48));
    setWindowTitle(windowTitle() + " " + title);
    lblTitle->setText(title);
    lblTitle->setFont(titleFont);
    lblVersion->setText(lblVersion->text() + " " + QString::fromStdString(ProgramVersion()));
    lblData->setText(lblData->text() + " " + QString::fromStdString(InstalledDataVersion()));
    lblWebsit_->setText(QString::fromStdString(WebSiteUrl));
    SetLinkColor("blue");
    btnOk->setFocus();
    // As large as its texts (and its least width), no larger: the window manager offers neither
    // resizing nor maximising.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

// A style sheet replaces the one before it as a whole, so the underline is given again with each
// colour.
void TfrmAbout::SetLinkColor(const char* color)
{
    lblWebsit_->setStyleSheet(QString("color: %1; text-decoration: underline;").arg(color));
}

// Enter and Leave go on to the base class after the recolouring; the mouse release is consumed
// here.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblWebsit_) {
        switch (event->type()) {
            case QEvent::Enter:
                SetLinkColor("red");
                break;
            case QEvent::Leave:
                SetLinkColor("blue");
                break;
            case QEvent::MouseButtonRelease:
                if (!WebSiteUrl.empty()) OpenURL(WebSiteUrl);
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace sorvel
