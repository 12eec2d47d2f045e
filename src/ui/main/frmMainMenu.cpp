// The main window's menus: the main menu with its skin, language and update items, and the
// station menu filled from the playlist window's tree.
#include "ui/main/frmMainU.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QShortcut>

#include <algorithm>

#include "foundation/CommonUQt.h"
#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "platform/PascalStr.h"
#include "ui/skin/SkinLoader.h"
#include "ui/video/VideoController.h"

namespace sorvel {

// Builds the main menu once, with object names by which other code finds the items, and brings the
// changeable parts up to date each time it is about to open. The skin and language submenus are
// then filled anew, and the ticks and enabled states are read from the windows and jobs they
// reflect. The station menu works the same way, filled from the playlist window just before it
// shows. Choosing an item runs a window method, a logic call or a service.
void TfrmMain::BuildMainMenu()
{
    pmMainMenu_ = new QMenu(this);
    pmMainMenu_->setObjectName("pmMainMenu");
    // Every command goes through here: once the window is closing, a command still on its way
    // (a menu left open, the tray's menu) does nothing.
    auto command = [this](QMenu* menu, const char* name, const char* text,
                          std::function<void()> run) {
        auto* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        // The window is the connection's context, so the link ends with it. The closing flag is
        // tested when the item is chosen, not when it is built.
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            if (!closing_) run();
        });
        return a;
    };
    auto submenu = [](QMenu* menu, const char* name, const char* text) {
        QMenu* m = menu->addMenu(QString::fromUtf8(text));
        m->setObjectName(name);
        // The entry that opens the submenu gets a name of its own: for nSkin it is nSkinItem, so
        // either can be looked up without mixing them up.
        m->menuAction()->setObjectName(QString(name) + "Item");
        return m;
    };
    auto site = [](std::string path) {
        // The address is read when the item is chosen, so one that becomes known after the menu
        // was built still works. The path is stored in the handler, since the argument is gone by
        // then.
        return [path = std::move(path)] {
            if (!WebSiteUrl.empty()) OpenURL(WebSiteUrl + path);
        };
    };
    QMenu* m = pmMainMenu_;
    command(m, "nSwitchMode", "Switch &Mode", [this] { SwitchMode(); });
    nShowTree_ = command(m, "nShowTree", "Show Pla&y List", [this] { nShowTreeClick(); });
    // Qt ticks the item by itself on a click; pmMainMenuPopup sets it to the playlist window's
    // real visibility before the menu is next seen.
    nShowTree_->setCheckable(true);
    m->addSeparator();
    command(m, "nRecorder", "&Recorder...", [this] { logic_.Services().Recorder->ShowRecorder(); });
    command(m, "nTask", "Play && Record &Tasks...",
            [this] { logic_.Services().Dialogs->OpenTasks(); });
    m->addSeparator();
    QMenu* play = submenu(m, "nPlay1", "&Play");
    command(play, "nOpenFiles", "Open &File(s)...", [this] { OpenFiles(); });
    command(play, "nOpenDir", "Open &Directory...", [this] { nOpenDirClick(); });
    command(play, "nOpenUrl", "Open &Location...", [this] { nOpenUrlClick(); });
    QMenu* control = submenu(m, "nPlayControl", "Play &Control");
    nMute_ = command(control, "nMute", "&Mute", [this] { nMuteClick(); });
    nMute_->setCheckable(true);
    command(control, "nIncVol", "&Increase Volume", [this] { logic_.nIncVolClick(); });
    command(control, "nDecVol", "&Decrease Volume", [this] { logic_.nDecVolClick(); });
    control->addSeparator();
    command(control, "nPreview", "P&revious", [this] { nPreviewClick(); });
    command(control, "nPlay", "&Play", [this] { nPlayClick(); });
    command(control, "nPause", "P&ause", [this] { nPauseClick(); });
    command(control, "nStop", "&Stop", [this] { nStopClick(); });
    command(control, "nNext", "&Next", [this] { nNextClick(); });
    m->addSeparator();
    // The item is already flipped when its handler runs, so the tick read there is the new state.
    // The handler reads the member through the window, which is why it may be written before the
    // assignment is done.
    nAlwaysOnTop_ = command(m, "nAlwaysOnTop", "Always o&n top",
                            [this] { logic_.SetAlwaysOnTop(nAlwaysOnTop_->isChecked()); });
    nAlwaysOnTop_->setCheckable(true);
    m->addSeparator();
    command(m, "nOptions", "&Options", [this] { logic_.Services().Dialogs->OpenOptions(-1); });
    QMenu* tools = submenu(m, "nTools1", "Too&ls");
    command(tools, "nSubmitRadio", "Submit &Radio...", site("/submit_radio"));
    command(tools, "nReportQuestion", "Report &Problems...", site("/question"));
    tools->addSeparator();
    // Must come after the Tools menu exists, since it is looked up by name, and at this point
    // because the two update items are appended where the menu currently ends.
    BuildUpdateMenuItems();
    command(tools, "nTalkingClock", "&Talking Clock", [this] { logic_.nTalkingClockClick(); });
    command(tools, "nAutoTalkingClock", "Automatically Talking &Clock...",
            [this] { logic_.Services().Dialogs->OpenOptions(1); });
    tools->addSeparator();
    command(tools, "nAdjustTime", "&Adjust Time...",
            [this] { logic_.Services().Dialogs->OpenAdjustTime(); });
    command(tools, "nAutoShutDown", "Automatically &Shut Down...",
            [this] { logic_.Services().Dialogs->OpenOptions(1); });
    m->addSeparator();
    nSkin_ = submenu(m, "nSkin", "&Skins");
    nLanguage_ = submenu(m, "nLanguage", "Lan&guage");
    m->addSeparator();
    command(m, "nQarn", "We&b Radio", [] {
        if (!WebSite2Url.empty()) OpenURL(WebSite2Url);
    });
    command(m, "nAbout", "&About...", [this] { About(); });
    m->addSeparator();
    nHide_ = command(m, "nHide", "&Hide", [this] { nHideClick(); });
    nShow_ = command(m, "nShow", "Sho&w", [this] { nShowClick(); });
    // Hide and Show are two separate items, and the menu starts out with only the first of them
    // visible.
    nShow_->setVisible(false);
    m->addSeparator();
    command(m, "nExit", "E&xit", [this] { nExitClick(); });
    // Never shown; their commands are reached by their keys.
    for (QAction* hidden :
         {command(m, "nProxy", "&Use Proxy", [this] { nProxyClick(); }),
          command(m, "nHelp", "&Help", site("/help/")),
          command(m, "nSponsorUs", "Sponsor &Us", site("/sponsor.htm")),
          command(m, "nHideAll", "Hi&de All", [this] { logic_.nHideAllClick(); })})
        hidden->setVisible(false);
    // nProxyClick works out the earlier state from Qt's automatic flip, which only a checkable
    // item gets.
    m->findChild<QAction*>("nProxy")->setCheckable(true);
    // A hidden item's own shortcut never fires: F1 gets a shortcut of its own.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The key works from the application's other windows too, not just while this one has the
    // focus.
    f1->setContext(Qt::ApplicationShortcut);
    // Triggering the item rather than opening the page directly keeps the closing test and the
    // empty address test in the path.
    connect(f1, &QShortcut::activated, m->findChild<QAction*>("nHelp"), &QAction::trigger);
    connect(pmMainMenu_, &QMenu::aboutToShow, this, &TfrmMain::pmMainMenuPopup);
    ShowSiteCommands();
    ShowSiteCommands();

    pmTreeMenu_ = new QMenu(this);
    pmTreeMenu_->setObjectName("pmTreeMenu");
    connect(pmTreeMenu_, &QMenu::aboutToShow, this, [this] {
        // The stations are read anew at each opening, so changes in the tree since the last time
        // are picked up.
        pmTreeMenu_->clear();
        if (TfrmPlayList* list = partners_.PlayList.get())
            list->GetRadioMenu(pmTreeMenu_, [this](int id) {
                // Playing goes by the station's id, and the controller is looked up only when a
                // station is chosen, as it may be gone by then.
                if (!closing_ && partners_.Video) partners_.Video->PlayStation(id);
            });
    });
}

// The manual update commands, in the Tools menu; each is disabled while the job it started runs.
void TfrmMain::BuildUpdateMenuItems()
{
    auto* tools = pmMainMenu_->findChild<QMenu*>("nTools1");
    nUpdateData_ = tools->addAction("&Update Data...");
    nUpdateData_->setObjectName("nUpdateData");
    // These items are connected without the command helper, so they test the closing flag
    // themselves.
    connect(nUpdateData_, &QAction::triggered, this, [this] {
        if (!closing_) logic_.Services().UpdateResults->nUpdateDataClick();
    });
    nUpdateBin_ = tools->addAction("Up&grade...");
    nUpdateBin_->setObjectName("nUpdateBin");
    connect(nUpdateBin_, &QAction::triggered, this, [this] {
        if (!closing_) logic_.Services().UpdateResults->nUpdateBinClick();
    });
}

void TfrmMain::pmMainMenuPopup()
{
    BuildSkinMenu();
    BuildLanguageMenu();
    // The jobs are asked at each opening; an item whose job ends while the menu is open stays
    // disabled until the next time.
    nUpdateData_->setEnabled(!logic_.Services().UpdateResults->DataJobRunning());
    nUpdateBin_->setEnabled(!logic_.Services().UpdateResults->ProgramJobRunning());
    nShowTree_->setChecked(partners_.PlayList && partners_.PlayList->isVisible());
    nMute_->setChecked(partners_.Video && partners_.Video->Mute());
    // The addresses can change while the program runs, so visibility is decided again here.
    ShowSiteCommands();
}

// The site commands show only when there is a site to open (the build or the manifest names it).
void TfrmMain::ShowSiteCommands()
{
    for (const char* name : {"nSubmitRadio", "nReportQuestion"})
        pmMainMenu_->findChild<QAction*>(name)->setVisible(!WebSiteUrl.empty());
    pmMainMenu_->findChild<QAction*>("nQarn")->setVisible(!WebSite2Url.empty());
}

void TfrmMain::BuildSkinMenu()
{
    // Removes the old skin items, but not their action group, which is a child of the menu rather
    // than an action and is deleted separately below.
    nSkin_->clear();
    std::vector<std::string> names = ListSkins();
    // Sorted without regard to case, so that "amber" comes before "Blue" instead of after all the
    // capitals.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LowerCase(a) < LowerCase(b);
    });
    const std::string current = LowerCase(CurrentSkin);
    // Without this, one more group would stay behind on the menu at every opening.
    qDeleteAll(nSkin_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* oneOf = new QActionGroup(nSkin_);
    for (const std::string& name : names) {
        QAction* a = nSkin_->addAction(QString::fromStdString(SkinDisplayName(name)));
        oneOf->addAction(a);
        a->setCheckable(true);
        // Compared in lower case on both sides, so a setting written in another case still ticks
        // its skin.
        a->setChecked(LowerCase(name) == current);
        // The name is copied into the handler, because the list it comes from ends with this
        // method.
        connect(a, &QAction::triggered, this, [this, name] {
            if (!closing_) logic_.ApplySkinChoice(name);
        });
    }
    // With no site there is nothing to link to, so the separator is left out as well.
    if (WebSiteUrl.empty()) return;
    nSkin_->addSeparator();
    QAction* more = nSkin_->addAction(QString::fromStdString(UIStr[22]));
    more->setObjectName("nMoreSkins");
    connect(more, &QAction::triggered, this, [] { OpenURL(WebSiteUrl + "/skins/"); });
}

void TfrmMain::BuildLanguageMenu()
{
    nLanguage_->clear();
    languageCodes_.clear();
    qDeleteAll(nLanguage_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    auto* oneOf = new QActionGroup(nLanguage_);
    for (const auto& item : ListLanguages(GetLanguagePath(), CurrentLanguage)) {
        // The item's position in the code list: 0 for the first language, 1 for the second. Codes
        // and items are rebuilt together, so a position belongs to the items of the same filling.
        const int tag = static_cast<int>(languageCodes_.size());
        languageCodes_.push_back(item.Code);
        QAction* a = nLanguage_->addAction(QString::fromStdString(item.Name));
        oneOf->addAction(a);
        a->setCheckable(true);
        a->setChecked(item.Checked);
        // The code is looked up at the click, so the list must stay unchanged until the menu is
        // filled again.
        connect(a, &QAction::triggered, this,
                [this, tag] { logic_.SwitchLanguage(languageCodes_.at(tag)); });
    }
}

}  // namespace sorvel
