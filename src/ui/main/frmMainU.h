#pragma once
// The main window: until skins exist a plain window with the playback commands and the main menu.
// Its logic (creation, settings, the close order, the language switch, the commands) is
// TMainController; the window forwards its events there and draws what it is told. It owns the
// playlist and video windows it makes once the language is chosen.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/main/MainController.h"
#include "ui/main/MainReadouts.h"
#include "ui/main/MainView.h"
#include "ui/playlist/frmPlayListU.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace sorvel {

class TVideoController;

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

class TfrmMain : public QWidget, public IMainReadouts, private IMainView {
    Q_OBJECT
public:
    explicit TfrmMain(TPartnersFactory makePartners, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TMainController& Logic() { return logic_; }

    void FormCreate() { logic_.FormCreate(); }
    // The running copy's answer to a second start: shown and brought to the front.
    void ShowMainWindow() { logic_.ShowMainWindow(); }
    // The playback display's read-outs.
    void ShowStateText(const std::string& text) override;
    void DrawStateIcon(int index) override;
    void ShowStationTitle(const std::string& title, const std::string& hint) override;
    void ShowElapsed(const std::string& text) override;
    void ShowSpeed(const std::string& text) override;
    void SetProgressPosition(double fraction) override;
    void ShowPlayerVolume(int volume, bool mute) override { logic_.VolumeChanged(volume, mute); }
    bool IsMainShown() const override { return isVisible(); }
    int RememberedStateIcon() const { return rememberedStateIcon_; }

    // The language menu's items, by position.
    const std::vector<std::string>& LanguageCodes() const { return languageCodes_; }

    TfrmPlayList* PlayList() const { return partners_.PlayList.get(); }
    QWidget* VideoWindow() const { return partners_.VideoWindow.get(); }
    TVideoController* Video() const { return partners_.Video; }

    // Commands of the main menu and the buttons.
    void nPlayClick() { logic_.nPlayClick(); }
    void nPauseClick() { logic_.nPauseClick(); }
    void nStopClick() { logic_.nStopClick(); }
    void nPreviewClick() { logic_.nPreviewClick(); }
    void nNextClick() { logic_.nNextClick(); }
    void nMuteClick() { logic_.nMuteClick(); }
    void nShowTreeClick() { logic_.nShowTreeClick(); }
    void nHideClick() { logic_.nHideClick(); }
    void nShowClick() { logic_.nShowClick(); }
    void nExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // IMainView
    std::string SystemLocale() const override;
    std::string Caption() const override;
    void TranslateMainWindow() override;
    void TranslateAllWindows() override;
    TMainPartnerRefs MakePartners() override;
    void CloseVideoWindow() override;
    TBounds FrameBounds() const override;
    void MoveTo(int left, int top) override;
    std::vector<TBounds> ScreenAreas() const override;
    TBounds PrimaryWorkArea() const override;
    bool IsShown() const override { return isVisible(); }
    void SetShown(bool shown) override { setVisible(shown); }
    void ShowMinimized() override { showMinimized(); }
    void ShowNormal() override { showNormal(); }
    void RaiseAndActivate() override;
    void SetAlwaysOnTop(bool on) override;
    void SetShowHint(bool on) override;
    void ShowHiddenState(bool hidden) override;
    void ShowVolume(int volume, const std::string& label) override;
    void ShowMute(bool mute) override;
    void SetCheckTimer(bool on) override;

    void BuildWindow();
    void BuildMainMenu();
    void pmMainMenuPopup();
    void BuildLanguageMenu();
    void tmrCheckTimer() { logic_.tmrCheckTimer(); }

    TPartnersFactory makePartners_;
    TMainPartners partners_;
    std::unique_ptr<IPlayListWindow> playListView_;
    TMainController logic_;  // its services outlive the windows, which the destructor frees
    bool showHint_ = true;
    QObject* hintFilter_ = nullptr;
    std::vector<std::string> languageCodes_;

    QLabel* lblRadioName_ = nullptr;
    QLabel* lblState_ = nullptr;
    QLabel* lblVolume_ = nullptr;
    QLabel* lblElapsed_ = nullptr;
    QLabel* lblSpeed_ = nullptr;
    QProgressBar* pbProgress_ = nullptr;
    int rememberedStateIcon_ = 3;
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
