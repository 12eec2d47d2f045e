#pragma once
// The main window: the owner of the player's settings and of the playlist and video windows.
// Its creation translates the program, makes the two other windows and restores the settings;
// its close saves them and takes the player down in a fixed order. Until skins exist it is a
// plain window with the playback commands and the main menu.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/main/MainSettings.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/seams/ChannelSeam.h"
#include "ui/seams/DropTargetSeam.h"
#include "ui/seams/HotkeySeam.h"
#include "ui/seams/LocalPlayListSeam.h"
#include "ui/seams/RecorderSeam.h"
#include "ui/seams/SchedulerSeam.h"
#include "ui/seams/SkinSeam.h"
#include "ui/seams/StationToolsSeam.h"
#include "ui/seams/TraySeam.h"
#include "ui/seams/UpdateSeam.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;

namespace sorvel {

class TVideoController;

// The services of later Parts; each defaults to its do-nothing version.
struct TMainServices {
    std::unique_ptr<ISkinService> Skin = std::make_unique<NullSkinService>();
    std::unique_ptr<IHotkeyService> Hotkeys = std::make_unique<NullHotkeyService>();
    std::unique_ptr<ITrayService> Tray = std::make_unique<NullTrayService>();
    std::unique_ptr<IChannelService> Channels = std::make_unique<NullChannelService>();
    std::unique_ptr<IRecorderService> Recorder = std::make_unique<NullRecorderService>();
    std::unique_ptr<IStationTools> StationTools = std::make_unique<NullStationTools>();
    std::unique_ptr<IUpdateService> Updates = std::make_unique<NullUpdateService>();
    std::unique_ptr<IScheduler> Scheduler = std::make_unique<NullScheduler>();
    std::unique_ptr<IUrlDropTarget> MainDropTarget = std::make_unique<NullUrlDropTarget>();
    std::unique_ptr<IUrlDropTarget> PlayListDropTarget = std::make_unique<NullUrlDropTarget>();
    std::unique_ptr<ILocalPlayList> LocalList = std::make_unique<NullLocalPlayList>();
};

// What joins the windows to each other (the tree's player, the controller's display); freed
// after the windows that use it.
struct TPartnerLinks {
    virtual ~TPartnerLinks() = default;
};

// The playlist window and the video window with its controller, made once the language is
// chosen (their data folder and texts follow it).
struct TMainPartners {
    std::unique_ptr<TPartnerLinks> Links;  // first member: freed last
    std::unique_ptr<TfrmPlayList> PlayList;
    std::unique_ptr<QWidget> VideoWindow;
    TVideoController* Video = nullptr;  // lives in VideoWindow
};
using TPartnersFactory = std::function<TMainPartners()>;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    TfrmMain(TMainServices services, TPartnersFactory makePartners, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Creation: User.ini seeded, language chosen, windows made, settings loaded and the windows
    // shown (not with AutoHide, nor without a skin).
    void FormCreate();
    void LoadSettings();
    void SaveSettings();
    void CloseDown();
    // The running copy's answer to a second start: shown and brought to the front.
    void ShowMainWindow();
    void SetAlwaysOnTop(bool value);
    // The application's hint switch: off, no widget shows its hint.
    void SetShowHint(bool value);
    bool ShowHint() const { return showHint_; }
    // The playback display: the state text and the playing station's title with its description.
    void ShowStateText(const std::string& text);
    void ShowStationTitle(const std::string& title, const std::string& hint);

    // The language menu's items, by position.
    const std::vector<std::string>& LanguageCodes() const { return languageCodes_; }
    void SwitchLanguage(const std::string& code);

    TfrmPlayList* PlayList() const { return partners_.PlayList.get(); }
    QWidget* VideoWindow() const { return partners_.VideoWindow.get(); }
    TVideoController* Video() const { return partners_.Video; }
    const TMainSettings& Settings() const { return settings_; }
    bool SkinLoaded() const { return skinLoaded_; }

    // Commands of the main menu and the buttons.
    void nPlayClick();
    void nPauseClick();
    void nStopClick();
    void nPreviewClick();
    void nNextClick();
    void nMuteClick();
    void ChangeVolume(int delta);
    void nShowTreeClick();
    void nHideClick();
    void nShowClick();
    void nExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    void BuildMainMenu();
    void pmMainMenuPopup();
    void BuildLanguageMenu();
    void SetApplicationTitle();
    void ApplyTranslation();
    void ApplyWindowPlaces();
    void tmrCheckTimer();
    void ApplySettings();
    void GatherSettings();
    void UpdateVolumeLabel();
    std::string CurrentSystemLocale() const;

    TMainServices services_;
    TPartnersFactory makePartners_;
    TMainPartners partners_;
    TMainSettings settings_;
    TPlaybackOptions playbackWithoutVideo_;  // kept while no controller exists
    bool skinLoaded_ = false;
    bool playListVisible_ = true;
    bool closedDown_ = false;
    bool showHint_ = true;
    QObject* hintFilter_ = nullptr;
    std::vector<std::string> languageCodes_;

    QLabel* lblRadioName_ = nullptr;
    QLabel* lblState_ = nullptr;
    QLabel* lblVolume_ = nullptr;
    QSlider* sldVolume_ = nullptr;
    QPushButton* btnMute_ = nullptr;
    QMenu* pmMainMenu_ = nullptr;
    QMenu* nLanguage_ = nullptr;
    QAction* nShowTree_ = nullptr;
    QAction* nMute_ = nullptr;
    QAction* nAlwaysOnTop_ = nullptr;
    QAction* nHide_ = nullptr;
    QAction* nShow_ = nullptr;
    QTimer* tmrCheck_ = nullptr;
};

// The program's main window, set by the program that makes it.
extern TfrmMain* frmMain;

}  // namespace sorvel
