#pragma once
// The main window: the skin's main face, cut to the skin's shape, with its buttons, sliders and
// read-outs, and the main menu.
// Its logic (creation, settings, the close order, the language switch, the commands) is
// TMainController; the window forwards its events there and draws what it is told. It owns the
// playlist and video windows it makes once the language is chosen.
//
// The class is implemented by concern: frmMainU.cpp makes the window, its partners and the tray
// and is the view the logic drives; frmMainFace.cpp loads the skin onto it and paints it and its
// read-outs; frmMainMouse.cpp answers the pointer; frmMainMenu.cpp builds the menus and
// frmMainCommands.cpp holds the commands they and the skin's buttons run.
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/channels/Channels.h"
#include "ui/main/MainCommands.h"
#include "ui/main/MainController.h"
#include "ui/main/MainReadouts.h"
#include "ui/main/MainSkinLogic.h"
#include "ui/main/MainView.h"
#include "ui/playlist/frmPlayListU.h"
#include "ui/skin/SkinLoader.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace sorvel {

class TDigitsPanel;
class TScrollLabel;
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

class TfrmMain : public QWidget,
                 public IMainReadouts,
                 public IChannelView,
                 private IMainView,
                 private IMainCommands {
    Q_OBJECT
public:
    explicit TfrmMain(TPartnersFactory makePartners, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TMainController& Logic() { return logic_; }

    void FormCreate() { logic_.FormCreate(); }
    // The running copy's answer to a second start: shown and brought to the front.
    void ShowMainWindow() { logic_.ShowMainWindow(); }

    // The playback display's read-outs. The state is kept as its text's number, so a language
    // switch rewrites it.
    void ShowState(int textIndex, const std::string& suffix = {}) override
    {
        logic_.ShowState(textIndex, suffix);
    }
    // 0 connecting, 1 playing, 2 paused, 3 stopped, 4 sound on, 5 muted, 6 recording, 7 not
    // recording.
    void DrawStateIcon(int index) override;
    void ShowStationTitle(const std::string& title, const std::string& hint) override;
    void ShowElapsed(const std::string& text) override;
    void ShowSpeed(const std::string& text) override;
    void SetProgressPosition(double fraction) override;
    void ShowPlayerVolume(int volume, bool mute) override { logic_.VolumeChanged(volume, mute); }
    bool IsMainShown() const override { return isVisible(); }
    // The clock read-outs, written by the scheduler's tick.
    void ShowClock(const std::string& text);
    int RememberedStateIcon() const { return rememberedStateIcon_; }

    // Loads the named skin (the default one, then the compiled-in copy, when it cannot) onto the
    // window: face, shape, read-outs, thumbs. Returns the name loaded, "" when nothing could be.
    // Asked again for the skin it wears (the start asks as the window is made and as the
    // settings apply), the window keeps it: nothing is read or drawn twice.
    std::string ApplySkin(const std::string& name);
    // Counts the skins actually loaded, so the windows that wear the same skin redo their faces
    // only when it changed.
    int SkinLoads() const { return skinLoads_; }
    const TSkinState& Skin() const { return skin_; }
    // The tray icon over the main menu and the skin's tray pictures, as the logic's tray.
    void BindTrayIcon();
    // A balloon at the tray icon, titled "Information-<application title>".
    void ShowBalloon(const std::string& text);
    QMenu* MainMenu() const { return pmMainMenu_; }
    // The info bar of the notices, placed by the skin.
    void SetInfoBar(QWidget* bar);
    // Moves the playlist window to the skin's docking place beside this window.
    void DockPlayListWindow();
    // What the skin buttons do, by MainFormRects index (run on release over the pressed button).
    void DoButtonAction(int index);
    // The thumbs' places in window coordinates.
    TRect VolumeThumb() const { return volThumb_; }
    TRect ProgressThumb() const { return proThumb_; }

    // The language menu's items, by position.
    const std::vector<std::string>& LanguageCodes() const { return languageCodes_; }

    TfrmPlayList* PlayList() const { return partners_.PlayList.get(); }
    // The ten channel labels, for the channel service.
    IChannelView& ChannelView() { return *this; }
    // IChannelView: the ten channel labels over the skin's channel buttons.
    std::string ChannelCaption(int label) const override;
    void SetChannelCaption(int label, const std::string& caption) override;
    int ChannelTag(int label) const override { return channelTags_.at(label); }
    void SetChannelTag(int label, int tag) override { channelTags_.at(label) = tag; }
    void SetChannelHint(int label, const std::string& hint) override;
    QWidget* VideoWindow() const { return partners_.VideoWindow.get(); }
    TVideoController* Video() const { return partners_.Video; }

    // Commands of the main menu and the buttons.
    void nPlayClick() { logic_.nPlayClick(); }
    void nPauseClick() { logic_.nPauseClick(); }
    void nStopClick() { logic_.nStopClick(); }
    void nPreviewClick() { logic_.nPreviewClick(); }
    void nNextClick() { logic_.nNextClick(); }
    void nMuteClick() { logic_.nMuteClick(); }
    void nShowTreeClick();
    void nHideClick() { logic_.nHideClick(); }
    void nShowClick() { logic_.nShowClick(); }
    void nExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    TFrameMargins FrameMargins() const override;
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
    void ShowStateText(const std::string& text) override;
    void CloseMainWindow() override { close(); }

    // The window's size while no skin at all could be loaded.
    static constexpr int kPlainWidth = 400, kPlainHeight = 140;

    // Which thumb a drag moves.
    enum class TSlider { None, Volume, Balance, Position };
    // The read-outs that take clicks.
    enum class TReadout { None, Name, Clock };
    TReadout ReadoutAt(int x, int y) const;
    void ReadoutClick(TReadout readout);

    void BuildWindow();
    void BuildChannelLabels();
    void BuildMainMenu();
    void pmMainMenuPopup();
    void ShowSiteCommands();
    void BuildLanguageMenu();
    void BuildSkinMenu();
    void BuildUpdateMenuItems();
    void nOpenDirClick();
    void nOpenUrlClick();
    void nProxyClick();

    // IMainCommands: what the skin buttons run.
    void SelectChannel(int label) override;
    void PreviousChannelPage() override;
    void NextChannelPage() override;
    void PopupMainMenu() override;
    void Hide() override { nHideClick(); }
    void CloseCommand() override;
    void ToggleRecording() override;
    void PopupStationMenu() override;
    void OpenFiles() override;
    void TogglePlayListWindow() override;
    void Mute() override { nMuteClick(); }
    void Previous() override { nPreviewClick(); }
    void Stop() override { nStopClick(); }
    void Pause() override { nPauseClick(); }
    void Play() override { nPlayClick(); }
    void Next() override { nNextClick(); }
    void PlayLastRecording() override;
    void SwitchMode() override;
    void About() override;
    void OpenWebSite() override;
    void TalkingClock() override;
    void tmrCheckTimer() { logic_.tmrCheckTimer(); }
    void tmrDelayTimer();
    void PlaceSkinControls();
    void PlaceInfoBar();

    TButtonLook Look() const;
    TRect& ThumbOf(TSlider s);
    const TRect& BarOf(TSlider s) const;
    int OrientationOf(TSlider s) const;
    TSlider ThumbAt(int x, int y) const;
    void UpdateRect(const TRect& r);
    void UpdateVolumeBar();
    void UpdateBalanceBar();
    void PaintFace(QPainter& p, int place, int face, bool pressed);
    void PaintStateIcon(QPainter& p, int index);
    void ThumbPress(TSlider s, int x, int y);
    void ThumbMove(int x, int y);
    void ThumbRelease();
    void SliderMoved();
    void ShowVolumeText(bool on);
    void MoveWithPlayList(const QPoint& to);

    TPartnersFactory makePartners_;
    TMainPartners partners_;
    std::unique_ptr<IPlayListWindow> playListView_;
    TMainController logic_;  // its services outlive the windows, which the destructor frees
    bool showHint_ = true;
    QObject* hintFilter_ = nullptr;
    std::vector<std::string> languageCodes_;

    TSkinState skin_;  // for the window's whole life: its bitmaps and rectangles
    bool skinned_ = false;
    std::string skinAsked_, skinLoaded_;  // the last skin asked for and the name it loaded as
    int skinLoads_ = 0;
    TScrollLabel* slblRadioName_ = nullptr;
    TScrollLabel* slblVolume_ = nullptr;
    TScrollLabel* slblState_ = nullptr;
    TScrollLabel* slblSpeed_ = nullptr;
    TScrollLabel* slblElapsed_ = nullptr;
    TScrollLabel* slblClock_ = nullptr;
    TDigitsPanel* dpElapsed_ = nullptr;
    TDigitsPanel* dpClock_ = nullptr;
    QMenu* pmMainMenu_ = nullptr;
    QMenu* nLanguage_ = nullptr;
    QMenu* nSkin_ = nullptr;
    QMenu* pmTreeMenu_ = nullptr;
    bool closing_ = false;
    TReadout readoutPressed_ = TReadout::None;
    bool overName_ = false;  // the window is closing: late commands do nothing
    QAction* nShowTree_ = nullptr;
    QAction* nMute_ = nullptr;
    QAction* nAlwaysOnTop_ = nullptr;
    QAction* nHide_ = nullptr;
    QAction* nShow_ = nullptr;
    QAction* nUpdateData_ = nullptr;
    QAction* nUpdateBin_ = nullptr;
    QTimer* tmrCheck_ = nullptr;
    QTimer* tmrDelay_ = nullptr;
    QPointer<QWidget> infoBar_;
    std::array<QLabel*, IChannelView::LabelCount> lblNum_{};
    std::array<int, IChannelView::LabelCount> channelTags_{};
    std::array<std::string, IChannelView::LabelCount> channelHints_{};

    // Painting state.
    int rememberedStateIcon_ = 3;
    bool muted_ = false;
    bool recordingIcon_ = false;
    bool buttonDown_ = false;  // MainButtonIndex is held and the mouse is over it
    // Mouse state.
    bool dragging_ = false;
    bool systemMoving_ = false;  // the desktop moves the window for a press on its face
    int downX_ = 0, downY_ = 0;
    TSlider slider_ = TSlider::None;
    TRect thumbAtPress_;
    TRect volThumb_, equThumb_, proThumb_;
    int volume_ = 100;
    int balance_ = 0;
    double progress_ = 0;
    std::string hint_;
};

// The program's main window, set by the program that makes it.
extern TfrmMain* frmMain;

}  // namespace sorvel
