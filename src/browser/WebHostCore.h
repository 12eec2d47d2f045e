#pragma once
// The host layer under TWebHost: the answers the page engine asks its host for (what a page may
// fetch, how it looks, which context menus show, what dialogs, script errors, downloads, new
// windows and log-ins do), kept as the option sets the program writes, and the page engine's
// view and page that apply them. Each host has a private in-memory profile, so its user agent
// and settings stay its own and nothing a page stores reaches the disk.
//
// Where the classic host answers live here: log-ins, permissions, file choosers and script
// dialogs in the page class; new windows in NewWindowRequested (the page engine tells whether the
// user asked for one); downloads are cancelled by the profile; the download-control and host
// flags become page settings and a request filter; the user agent is the profile's; context
// menus are filtered by the view. Wheel and focus need no fixes: the toolkit sends the wheel to
// the widget under the cursor and focus to the view through the host's focus proxy.
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace sorvel {

enum class TDownloadControlOption {
    DownloadImages,
    DownloadVideos,
    DownloadBGSounds,
    DontExecuteScripts,
    DontExecuteJava,
    DontExecuteActiveX,
    DontDownloadActiveX,
    DownloadButDontDisplay,
    DontDownloadFrame,
    CheckPageResynchronize,
    DownloadAndIgnoreCache,
    DontDownloadBehaviors,
    SuppressedMetaCharset,
    DisableUrlIfEncodingUTF8,
    EnableUrlIfEncodingUTF8,
    ForceOfflineMode,
    DontPerformClientPull,
    DownloadInSilentMode,
    WorkOffline
};
enum class TUserInterfaceOption {
    DisableTextSelect,
    DisableHelpMenu,
    DontUse3DBorders,
    DontUseScrollBars,
    PostponeScriptUntilActive,
    ForceOpenNewWindow,
    Reserved_OFFSCREEN,
    ForceFlatScrollBars,
    InsertDivTagOnEditMode,
    ActivateUIOnlyOnDocClick,
    ConsultBeforeRetrievingBehavior,
    CheckFontSupportsCodePage,
    DisableSubmitUrlInUTF8,
    EnableSubmitUrlInUTF8,
    EnablesFormsAutoComplete,
    ForceSameWindowNavigation,
    EnableImeLocalLanguages,
    EnableThemes,
    DisableThemes,
    DisablePicsRatings,
    DisableFrameSetBorder,
    DisablesAutoNameSpaceCorrection,
    DisableLocalFileAccess,
    DisableUntrustedProtocol,
    CheckNavigationDelegatedToHost,
    EnableRedirectNotification,
    EnableDomWindlessControls,
    EnableWindowedControls,
    ForceUserActivationOnActiveXJava
};
enum class TIEPopupMenu {
    rcmDefault,
    rcmImage,
    rcmControl,
    rcmTable,
    rcmSelText,
    rcmAnchor,
    rcmUnKnown,
    rcmImageArt,
    rcmImgDynSrc,
    rcmDebug,
    rcmAll
};
enum class TIEPopupMenuItem {
    rcsBack,
    rcsForward,
    rcsSavePageBkg,
    rcsSetAsBkg,
    rcsCopyBkg,
    rcsSetAsDeskT,
    rcsSelectAll,
    rcsPaste,
    rcsCreateSC,
    rcsAddToFav,
    rcsEncoding,
    rcsRefresh,
    rcsViewSource,
    rcsProperties,
    rcsPrint,
    rcsOpenNWindow,
    rcsOpenLink
};

using TDownloadControlOptions = std::set<TDownloadControlOption>;
using TUserInterfaceOptions = std::set<TUserInterfaceOption>;
using TIEPopupMenus = std::set<TIEPopupMenu>;
using TIEPopupMenuItems = std::set<TIEPopupMenuItem>;

// The classic flag words of the two option sets (download control and host flags).
uint32_t DownloadFlagWord(const TDownloadControlOptions& options);
uint32_t HostFlagWord(const TUserInterfaceOptions& options);
// Whether a context menu of this kind is suppressed.
bool PopupMenuDisabled(const TIEPopupMenus& disabled, TIEPopupMenu menu);

class TCustomWebHost : public QWidget {
public:
    explicit TCustomWebHost(QWidget* parent);
    ~TCustomWebHost() override;

    const TDownloadControlOptions& DownloadOptions() const { return downloadOptions_; }
    void SetDownloadOptions(const TDownloadControlOptions& value);
    const TUserInterfaceOptions& UserInterfaceOptions() const { return uiOptions_; }
    void SetUserInterfaceOptions(const TUserInterfaceOptions& value);
    int ZoomPercent() const { return zoomPercent_; }
    void SetZoomPercent(int value);  // clamped to what the page engine allows

    TIEPopupMenus DisabledPopupMenus;
    TIEPopupMenuItems DisabledPopupMenuItems;

    QWebEnginePage* Page() const;
    QWebEngineProfile* Profile() const;
    QWebEngineView* View() const;

protected:
    // The answers that TWebHost's options decide.
    virtual bool DialogsDisabled() const { return false; }
    // A page asks for a new window; only a user's click gets one, in the desktop's browser.
    virtual void NewWindowRequested(const std::string& url, bool userInitiated);

private:
    class Page_;
    class View_;
    class Interceptor_;
    void ApplyDownloadOptions();

    TDownloadControlOptions downloadOptions_{TDownloadControlOption::DownloadImages,
                                             TDownloadControlOption::DownloadVideos,
                                             TDownloadControlOption::DownloadBGSounds};
    TUserInterfaceOptions uiOptions_{TUserInterfaceOption::EnablesFormsAutoComplete,
                                     TUserInterfaceOption::EnableThemes};
    int zoomPercent_ = 100;
    // Read by the request filter, which the page engine may call off the main thread.
    std::shared_ptr<std::atomic<uint32_t>> downloadWord_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<Interceptor_> interceptor_;
    std::unique_ptr<Page_> page_;
    std::unique_ptr<View_> view_;
};

}  // namespace sorvel
