#pragma once
// The browser component of the program's windows: a page engine view with the options the
// program sets (dialogs closed, script errors hidden, what a page may fetch), the navigation
// helpers and the three events the program listens to.
#include <QtGlobal>

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "browser/WebHostCore.h"

namespace sorvel {

struct TDialogBoxes {
    // Every dialog a page asks for is answered at once as if closed: alert does nothing,
    // confirm is refused, prompt cancelled, file choosers return nothing, permissions and
    // log-ins are refused.
    bool DisableAll = false;
};

class TDisableErrors {
public:
    bool EnableDDE = true;  // nothing reads it
    bool ScriptErrorsSuppressed = true;
    bool fpExceptions() const { return fpExceptions_; }
    // False masks every floating-point exception of the process at once; true brings back the
    // state the process started with.
    void SetfpExceptions(bool value);

private:
    bool fpExceptions_ = true;
};

struct TMargins {
    double Left = 0, Right = 0, Top = 0, Bottom = 0;
};
enum class TPrintOrientationOption { poPortrait, poLandScape };
struct TPrintOptions {
    bool Enabled = false;
    std::string Header, Footer;
    std::vector<std::string> HTMLHeader{"<HTML></HTML>"};
    TMargins Margins;
    TPrintOrientationOption Orientation = TPrintOrientationOption::poPortrait;
};

enum class TUserAgentMode { uaDefault, uaInternal, uaRegistry };

class TWebHost : public TCustomWebHost {
public:
    explicit TWebHost(QWidget* parent);
    ~TWebHost() override;

    TDialogBoxes DialogBoxes;
    TDisableErrors DisableErrors;
    TPrintOptions PrintOptions;

    const std::string& UserAgent() const { return userAgent_; }
    void SetUserAgent(const std::string& value);
    TUserAgentMode UserAgentMode() const { return userAgentMode_; }
    void SetUserAgentMode(TUserAgentMode value);
    // Whether a drop on the page reaches the page; off, the drop goes to the window around it.
    bool RegisterAsDropTarget() const;
    void SetRegisterAsDropTarget(bool value);

    // A folder opens as its file address; a blank address does nothing; anything else is
    // navigated to as the user would type it. With timeOut (ms) not 0 it waits for the page;
    // false when that wait was cancelled or ran out.
    bool NavigateUrl(const std::string& url, int timeOut = 0);
    // Shows the stream's whole content as the document (base address about:blank). 0 on success.
    int LoadFromStream(std::istream& stream);
    int LoadFromStrings(const std::vector<std::string>& strings);
    void GoAboutBlank(bool wait);
    void Stop();
    // 4 once the last navigation has completed, 1 while it loads.
    int ReadyState() const;
    // Pumps the event loop until the page has loaded: false when timeOut (ms, 0 none) passed or
    // the wait was cancelled (OnBusyWait or CancelWait), true at once when the program is
    // closing.
    bool WaitWhileBusy(int timeOut);
    void CancelWait() { cancelWait_ = true; }
    std::string LocationURL() const;
    // The page engine makes no navigation sounds; the call stays for the notice pane.
    void DisableNavigationSounds(bool) {}

    // Raised for the top-level document only, when it has loaded or failed to.
    std::function<void(TWebHost* sender, const std::string& url)> OnDocumentComplete;
    std::function<void(TWebHost* sender, const std::string& text)> OnTitleChange;
    // statusCode: the HTTP status of an error answer, or the page engine's negative network
    // error number when no answer came.
    std::function<void(TWebHost* sender, const std::string& url, int statusCode)> OnNavigateError;
    std::function<void(TWebHost* sender, qint64 startTime, int& timeOut, bool& cancel)> OnBusyWait;
    // Where a new window a user asked for goes; unset, the desktop's web browser.
    std::function<void(const std::string& url)> OnOpenExternal;

protected:
    bool DialogsDisabled() const override { return DialogBoxes.DisableAll; }
    void NewWindowRequested(const std::string& url, bool userInitiated) override;

private:
    void ApplyUserAgent();

    std::string userAgent_;
    TUserAgentMode userAgentMode_ = TUserAgentMode::uaDefault;
    std::string defaultUserAgent_;
    bool requested_ = false;  // a load asked for that has not started yet
    bool destroying_ = false;
    bool cancelWait_ = false;
};

}  // namespace sorvel
