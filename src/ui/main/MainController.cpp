/*
 * Drives the main window from creation to close, drawing through view_ and leaving the work to the
 * partner windows and the services. Settings travel in a circle: LoadSettings reads them into
 * settings_, ApplySettings hands them to the windows, and GatherSettings collects the live values
 * again before a save. A partner can be null and is tested before use, while the services are
 * called without a test. What the show and hide commands bring back depends on skinLoaded_,
 * playListVisible_, hidden_ and hiddenAll_ together.
 */
#include "ui/main/MainController.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LogU.h"
#include "foundation/StartMarks.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
#include "ui/main/WindowPlaces.h"
#include "ui/video/VideoController.h"

namespace sorvel {

namespace {

// The first start makes the user's settings from the shipped ones; a read-only copy would be
// unwritable, so the copy is made writable for its owner.
void SeedUserIni()
{
    namespace fs = std::filesystem;
    // With an error code these calls report failure instead of throwing, so a copy that fails does
    // not stop the start.
    std::error_code ec;
    const fs::path user = GetUserIniFileName();
    if (fs::exists(user, ec)) return;
    if (!fs::copy_file(GetIniFileName(), user, fs::copy_options::overwrite_existing, ec)) return;
    fs::permissions(user, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                    ec);
}

}  // namespace

TMainController::TMainController(IMainView& view) : view_(view) {}

TMainController::~TMainController() = default;

TPlaybackOptions& TMainController::Playback()
{
    // The answer changes once the partners are made, so a reference taken before that would keep
    // pointing at the fallback options.
    return partners_.Video ? partners_.Video->Options : playbackWithoutVideo_;
}

void TMainController::SetApplicationTitle()
{
    // The caption names the program only on the tray icon: as the application's display name it
    // would be appended to every other window's caption.
    services_.Tray->SetHint(view_.Caption());
}

void TMainController::FormCreate()
{
    // The order matters: the language is read from the file seeded here, and its texts are loaded
    // before the partner windows are made.
    SeedUserIni();
    ChooseLanguage(IniFile(GetUserIniFileName()), view_.SystemLocale());
    LoadLanguageStrings();
    view_.TranslateMainWindow();
    SetApplicationTitle();

    GlobalRegistry = std::make_unique<Registry>(Registry::DefaultStoreFile());
    StartMark("main window made, language chosen");
    // From here on Playback() gives the video window's options, which LoadSettings below fills;
    // loading any earlier would fill the fallback instead.
    partners_ = view_.MakePartners();
    StartMark("playlist and video windows made");
    // Addresses and files dropped on the main window play like those dropped on the video
    // window; on either, a station-data package opens the manual data update with it.
    if (partners_.Video) {
        partners_.Video->OnDataPackage = [this](const std::string& package) {
            // An empty answer means no source was chosen, and no job starts.
            if (const auto source = services_.Updates->AskSource(package))
                services_.Updates->StartJob(*source);
        };
    }
    // The partner is looked up at each drop, not when the handler is registered.
    services_.MainDropTarget->Register([this](const TDroppedData& d) {
        if (partners_.Video) partners_.Video->dropUrlFilesDrop(d);
    });
    // The playlist window's drops are its own: the list takes them where they fall.
    services_.PlayListDropTarget->Register([this](const TDroppedData& d) {
        if (partners_.PlayList) partners_.PlayList->DropData(d);
    });
    LoadSettings();
}

void TMainController::LoadSettings()
{
    const IniFile shipped(GetIniFileName());
    IniFile user(GetUserIniFileName());
    try {
        // Done before Load, so that the settings read below already include the copied keys.
        TMainSettings::CopyUpdateKeys(shipped, user, CurrentLanguage);
    } catch (const std::exception&) {
        // A settings file that cannot be written leaves the update keys to their defaults.
    }
    if (TVideoController* video = partners_.Video) {
        // The player's current values go in first and remain wherever Load sets nothing.
        settings_.Player.Volume = video->Volume();
        settings_.Player.Balance = video->Balance();
    }
    const TBounds frame = view_.FrameBounds();
    settings_.Load(user, view_.PrimaryWorkArea(), frame.Width, frame.Height, Playback());
    try {
        ApplySettings();
    } catch (const std::exception& e) {
        // The program always starts; what was applied before the failure stays.
        LogE("LoadSettings", e);
    }
    StartMark("settings and skin applied");

    const auto& o = settings_.Options;
    IPlayListWindow* list = partners_.PlayList;
    // A result below 2 starts the station data job at once; 2 or more leaves the data as it is.
    if (list &&
        list->ReloadTree(settings_.Player.RootNodeIndex, settings_.Player.SelectNodeIndex) < 2)
        services_.Updates->StartDataJob();
    StartMark("station tree loaded");
    services_.LocalList->LoadMusicList(settings_.Player.SelectItemIndex);
    StartMark("local list loaded");
    // The station, the tree and the lists are all the first sound needs.
    services_.Scheduler->StartAutoPlay();
    // While another copy still holds the hotkeys, registering waits for TakeUpHotkeys.
    if (o.EnabledHotkeys && !hotkeysDeferred_) services_.Hotkeys->RegisterHotkeys();
    if (list) list->SetTreeVisible(settings_.PlayList.TreeVisible);

    // Without a skin nothing can be shown; AutoHide starts in the tray.
    if (skinLoaded_ && !o.AutoHide) {
        view_.SetShown(true);
        if (list) list->SetShown(playListVisible_);
    } else if (list) {
        list->SetShown(false);
    }
    services_.Channels->ShowChannelPage(1);
    services_.Channels->RefreshChannelLabels();
    // The first update check comes about 2 seconds after start.
    services_.Scheduler->Start(NowLocal() - 0.5 + EncodeTime(0, 0, 2));
    // Switched on last, so that no tick reaches the scheduler before it has been started.
    view_.SetCheckTimer(true);
}

void TMainController::ApplySettings()
{
    const auto& o = settings_.Options;
    if (TVideoController* video = partners_.Video) {
        video->CurrentStation = settings_.Player.CurPlayID;
        video->SetUserUrl(settings_.Player.CurUserUrl);
        video->SetVolume(settings_.Player.Volume);
        video->SetBalance(settings_.Player.Balance);
        // Read back from the player, so the label shows the volume it took rather than the one
        // asked for.
        VolumeChanged(video->Volume(), video->Mute());
        video->Sounds().SetSoundEnabled(o.EnableSound);
    }
    SetAlwaysOnTop(o.AlwaysOnTop);
    SetShowHint(o.ShowHint);
    services_.Tray->SetAnimateEnabled(o.EnabledAnimate);
    services_.Tray->SetVisible(o.TrayIconVisible);

    std::string loaded;
    skinLoaded_ = services_.Skin->ApplySkin(settings_.SkinName, loaded);
    CurrentSkin = loaded;
    // Comes after the skin, so the frame size used for placing is the one the window has with that
    // skin.
    ApplyWindowPlaces();
    // Only remembered here; LoadSettings shows the playlist once the tree and the local list are
    // filled.
    playListVisible_ = settings_.PlayList.Visible;
    if (IPlayListWindow* list = partners_.PlayList)
        list->SetClickMode(settings_.PlayList.ClickMode);
    // This only reads the combinations. Taking them is left to LoadSettings, which knows whether
    // they are enabled or deferred.
    services_.Hotkeys->LoadHotkeys();
}

void TMainController::ReapplyOptions()
{
    const auto& o = settings_.Options;
    SetShowHint(o.ShowHint);
    if (TVideoController* video = Video()) video->Sounds().SetSoundEnabled(o.EnableSound);
    services_.Tray->SetAnimateEnabled(o.EnabledAnimate);
    services_.Tray->SetVisible(o.TrayIconVisible);
    // The combinations may have changed: released, then taken again while enabled.
    services_.Hotkeys->UnregisterHotkeys();
    if (o.EnabledHotkeys && !hotkeysDeferred_) services_.Hotkeys->RegisterHotkeys();
}

void TMainController::ApplyWindowPlaces()
{
    TWindowPlaceInput in;
    in.WorkArea = view_.PrimaryWorkArea();
    in.Screens = view_.ScreenAreas();
    const TBounds frame = view_.FrameBounds();
    in.MainWidth = frame.Width;
    in.MainHeight = frame.Height;
    in.ListWidth = settings_.PlayList.Bounds.Width;
    in.ListHeight = settings_.PlayList.Bounds.Height;
    in.Frame = view_.FrameMargins();
    // Without a stored place the field stays empty and PlaceMainWindows has to choose one; the
    // list's size is passed in either case.
    if (settings_.MainPlaceStored) in.SavedMain = settings_.MainBounds;
    if (settings_.PlayList.PlaceStored) in.SavedList = settings_.PlayList.Bounds;
    const TWindowPlaces places = PlaceMainWindows(in);
    view_.MoveTo(places.Main.Left, places.Main.Top);
    if (IPlayListWindow* list = partners_.PlayList) list->SetBounds(places.List);
}

TBounds TMainController::VideoWindowPlace(int width, int height) const
{
    const IPlayListWindow* list = partners_.PlayList;
    // A hidden playlist counts as none, so the video window need not keep clear of it.
    const bool listShown = list && list->IsShown();
    // The namespace must be written out: inside this method the plain name finds the member of the
    // same name, which takes only two arguments.
    return sorvel::VideoWindowPlace(width, height, view_.FrameBounds(),
                                    listShown ? std::optional(list->OuterBounds()) : std::nullopt,
                                    listShown ? list->ContentBounds() : TBounds{},
                                    view_.ScreenAreas(), view_.PrimaryWorkArea());
}

// Values whose partner is missing are left as they were loaded, so a save without that window does
// not wipe them.
void TMainController::GatherSettings()
{
    settings_.MainBounds = view_.FrameBounds();
    if (IPlayListWindow* list = partners_.PlayList) {
        settings_.PlayList.Bounds = list->Bounds();
        settings_.PlayList.Visible = list->IsShown();
        settings_.PlayList.TreeVisible = list->IsTreeVisible();
        settings_.PlayList.ClickMode = list->GetClickMode();
        list->GetPlayingNodeIndex(settings_.Player.RootNodeIndex, settings_.Player.SelectNodeIndex);
    }
    settings_.Player.SelectItemIndex = services_.LocalList->GetCurrentListIndex();
    if (TVideoController* video = partners_.Video) {
        settings_.Player.CurPlayID = video->CurrentStation;
        settings_.Player.CurUserUrl = video->GetUserUrl();
        settings_.Player.Volume = video->Volume();
        settings_.Player.Balance = video->Balance();
    }
    // The menu changes these two in the members alone, so they are carried back into the options
    // here.
    settings_.Options.AlwaysOnTop = alwaysOnTop_;
    settings_.Options.ShowHint = showHint_;
    settings_.SkinName = CurrentSkin;
}

void TMainController::SaveSettings()
{
    GatherSettings();
    IniFile user(GetUserIniFileName());
    // The hotkeys are written only after the settings could be saved. SaveHotkeys opens the same
    // file by itself, so it has to come second.
    if (settings_.Save(user, CurrentLanguage, Playback())) services_.Hotkeys->SaveHotkeys();
}

void TMainController::SaveState()
{
    services_.LocalList->SaveMusicList();
    if (partners_.PlayList) partners_.PlayList->SaveTree();
    SaveSettings();
}

void TMainController::TakeUpHotkeys()
{
    // After the close nothing would release the keys again, so a late call must not take them. A
    // call without a deferral has nothing to take up.
    if (!hotkeysDeferred_ || closedDown_) return;
    hotkeysDeferred_ = false;
    if (settings_.Options.EnabledHotkeys) services_.Hotkeys->RegisterHotkeys();
}

void TMainController::CloseDown()
{
    if (closedDown_) return;
    // Set before any of the steps, so that a close triggered by one of them returns at once.
    closedDown_ = true;
    // The clock gives the player back its mute while the player still exists.
    services_.TalkingClock->Stop();
    view_.CloseVideoWindow();
    services_.UpdateResults->CloseDown();
    // Without this, ticks could go on driving the scheduler and the update results while the rest
    // closes.
    view_.SetCheckTimer(false);
    services_.Hotkeys->UnregisterHotkeys();
    services_.MainDropTarget->Unregister();
    services_.PlayListDropTarget->Unregister();
    services_.Recorder->CloseDown();
    services_.StationTools->StopTools();
    // Must come before the windows are hidden: GatherSettings asks the playlist whether it is
    // shown, and hiding it first would store it as not visible.
    SaveState();
    services_.Tray->Shutdown();
    if (partners_.PlayList) partners_.PlayList->SetShown(false);
    view_.SetShown(false);
}

void TMainController::SetAlwaysOnTop(bool value)
{
    alwaysOnTop_ = value;
    view_.SetAlwaysOnTop(value);
}

void TMainController::SetShowHint(bool value)
{
    showHint_ = value;
    view_.SetShowHint(value);
}

void TMainController::SwitchLanguage(const std::string& code)
{
    if (code == CurrentLanguage) return;
    CurrentLanguage = code;
    LoadLanguageStrings();
    view_.TranslateAllWindows();
    SetApplicationTitle();
    // The volume's label and the state are texts of the program, not of the window's design.
    if (partners_.Video) VolumeChanged(partners_.Video->Volume(), partners_.Video->Mute());
    // Before the first ShowState the number is -1, which UIStr.at would reject by throwing.
    if (stateText_ >= 0) ShowState(stateText_, stateSuffix_);
    if (partners_.PlayList && partners_.PlayList->ReloadTree(-1, -1) < 2) {
        // LoadSettings starts its data job before the scheduler runs; here the scheduler is
        // already ticking and has to be told of the job.
        services_.Scheduler->DataJobStarted(NowLocal());
        services_.Updates->StartDataJob();
    }
}

void TMainController::tmrCheckTimer()
{
    services_.Scheduler->Tick();
    services_.UpdateResults->Tick();
}

void TMainController::VolumeChanged(int volume, bool mute)
{
    view_.ShowVolume(volume, UIFormat(26, {int64_t(volume)}));
    view_.ShowMute(mute);
}

void TMainController::ShowState(int textIndex, const std::string& suffix)
{
    // The number is kept, not the finished text, because the text belongs to the language of the
    // moment.
    stateText_ = textIndex;
    stateSuffix_ = suffix;
    view_.ShowStateText(UIStr.at(textIndex) + suffix);
}

void TMainController::nPlayClick()
{
    TVideoController* video = partners_.Video;
    if (!video) return;
    // With neither a station nor an address of the user's there is nothing to pause or resume, so
    // the playlist is asked for the station that follows 0. In any other case the command toggles
    // between play and pause.
    if (video->CurrentStation == 0 && video->GetUserUrl().empty()) {
        if (partners_.PlayList) video->CurrentStation = partners_.PlayList->PlayNext(0);
        video->StartPlay();
    } else {
        video->PlayPause();
    }
}

void TMainController::nPauseClick()
{
    if (partners_.Video) partners_.Video->Pause();
}

void TMainController::nStopClick()
{
    if (partners_.Video) partners_.Video->StopPlay();
}

void TMainController::nPreviewClick()
{
    if (partners_.Video) partners_.Video->PlayPrevious();
}

void TMainController::nNextClick()
{
    if (partners_.Video) partners_.Video->PlayNext(0);
}

void TMainController::nMuteClick()
{
    if (!partners_.Video) return;
    partners_.Video->SetMute(!partners_.Video->Mute());
    // The clock is told what the player now reports, since it holds a mute of its own that Stop
    // gives back; unaware of this command, it could undo the user's choice.
    services_.TalkingClock->MuteCommand(partners_.Video->Mute());
}

void TMainController::nIncVolClick()
{
    // Whole-number division: 40 steps give 100 / 40 = 2 points a press. A step count of zero or
    // less is taken as 1, which avoids dividing by zero.
    ChangeVolume(100 / std::max(1, SkinStepNum));
}

void TMainController::nDecVolClick()
{
    ChangeVolume(-100 / std::max(1, SkinStepNum));
}

void TMainController::nTalkingClockClick()
{
    services_.TalkingClock->TalkingClockCommand();
}

void TMainController::ChangeVolume(int delta)
{
    if (partners_.Video) SetVolume(partners_.Video->Volume() + delta);
}

void TMainController::SetVolume(int volume)
{
    // An equal volume is not set again, so a control that reports back the value just shown to it
    // starts no new round.
    if (partners_.Video && partners_.Video->Volume() != volume) partners_.Video->SetVolume(volume);
}

void TMainController::nShowTreeClick()
{
    if (IPlayListWindow* list = partners_.PlayList) {
        list->SetShown(!list->IsShown());
        // This is the user's own choice. Hiding the main window leaves it untouched, so nShowClick
        // can bring the playlist back as it was.
        playListVisible_ = list->IsShown();
    }
}

void TMainController::nHideClick()
{
    hidden_ = true;
    view_.ShowHiddenState(true);
    services_.Scheduler->TrimWorkingSetIn(1);
    if (partners_.PlayList) partners_.PlayList->SetShown(false);
    // Hidden without an icon to click, the windows could only come back by a second start.
    if (settings_.Options.TrayIconVisible && services_.Tray->IsShown())
        view_.SetShown(false);
    else
        view_.ShowMinimized();
}

void TMainController::nShowClick()
{
    // skinLoaded_ must be up to date before this is called, which is why ApplySkinChoice sets it
    // first.
    if (!skinLoaded_) return;
    // Cleared before the window is shown: if showing it leads to MainWindowRestored, that finds
    // nothing hidden and does not run this a second time.
    hidden_ = false;
    view_.ShowHiddenState(false);
    services_.UpdateResults->MainWindowShown();
    view_.ShowNormal();
    if (partners_.PlayList) partners_.PlayList->SetShown(playListVisible_);
    // Goes straight to the view, as only the window needs the setting again after being shown; the
    // member already holds it.
    if (alwaysOnTop_) view_.SetAlwaysOnTop(true);
    view_.RaiseAndActivate();
}

void TMainController::MainWindowRestored()
{
    // A window that was merely minimised, not hidden by the command, needs nothing more.
    if (hidden_) nShowClick();
}

void TMainController::nHideAllClick()
{
    if (hiddenAll_) {
        // The icon returns only if the option wants it, so a user who keeps it off does not get
        // one.
        services_.Tray->SetVisible(settings_.Options.TrayIconVisible);
        nShowClick();
        hiddenAll_ = false;
        return;
    }
    // The icon must still be there at this point. Were it removed first, nHideClick would find no
    // icon and minimise the window, leaving its taskbar button in sight. With the icon switched
    // off in the options nHideClick does minimise, and the window is then hidden below.
    nHideClick();
    if (settings_.Options.TrayIconVisible)
        services_.Tray->SetVisible(false);
    else
        view_.SetShown(false);
    hiddenAll_ = true;
}

void TMainController::CloseCommand()
{
    TMainOptions& o = settings_.Options;
    if (!o.NotShowCloseForm) {
        // The dialog edits copies, so cancelling leaves both stored choices as they were. Accepted
        // answers go into settings_ and are written with the next save.
        bool notShow = o.NotShowCloseForm, toTray = o.CloseToTray;
        // Cancelled: the stored choice decides.
        if (services_.Dialogs->AskCloseChoice(notShow, toTray)) {
            o.NotShowCloseForm = notShow;
            o.CloseToTray = toTray;
        }
    }
    if (!o.CloseToTray) {
        view_.CloseMainWindow();
        return;
    }
    // Turned on even if the user had it off, and before hiding, because nHideClick hides the
    // window completely only when there is an icon to click.
    SetTrayIconVisible(true);
    nHideClick();  // minimised instead when the desktop has no tray to bring it back
}

void TMainController::SetTrayIconVisible(bool value)
{
    settings_.Options.TrayIconVisible = value;
    services_.Tray->SetVisible(value);
}

void TMainController::ApplySkinChoice(const std::string& name)
{
    std::string loaded;
    skinLoaded_ = services_.Skin->ApplySkin(name, loaded);
    // A skin that does not load reports no name, and CurrentSkin then keeps the last one, which is
    // also the name saved.
    if (!loaded.empty()) CurrentSkin = loaded;
    // skinLoaded_ already has its new value, so nShowClick is free to show the window. A window
    // that is on screen when the skin loads stays as it is.
    if (!skinLoaded_)
        nHideClick();
    else if (!view_.IsShown())
        nShowClick();
}

void TMainController::ToggleRecording()
{
    // The recorder's own state decides, so the button and the hotkey can each stop what the other
    // started.
    IRecorderService& recorder = *services_.Recorder;
    if (recorder.IsRecording())
        recorder.StopRecording();
    else
        recorder.StartRecording({});
}

}  // namespace sorvel
