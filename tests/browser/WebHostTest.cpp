// The browser component against the loopback HTTP server, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <filesystem>
#include <memory>
#include <sstream>

#include "browser/WebHost.h"
#include "support/TempDir.h"
#include "support/net/LoopbackHttpServer.h"
#include "support/qt/QtWait.h"

namespace sorvel {
namespace {

using test::HttpRoute;
using test::LoopbackHttpServer;
using test::WaitFor;

HttpRoute Html(const std::string& body, int status = 200)
{
    HttpRoute r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = body;
    return r;
}

// A port on loopback where nothing listens.
uint16_t RefusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class WebHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<TWebHost>(nullptr);
        host->resize(640, 480);
        host->show();
        host->OnDocumentComplete = [this](TWebHost*, const std::string& url) {
            completed.push_back(url);
        };
        host->OnTitleChange = [this](TWebHost*, const std::string& text) { title = text; };
        host->OnNavigateError = [this](TWebHost*, const std::string& url, int code) {
            errors.emplace_back(url, code);
        };
        host->OnOpenExternal = [this](const std::string& url) { opened.push_back(url); };
    }

    bool Requested(const std::string& path) const
    {
        for (const auto& r : server.Requests())
            if (r.target == path) return true;
        return false;
    }

    // Loads the page and waits until its document has completed.
    bool Load(const std::string& url, int timeoutMs = 15000)
    {
        const size_t before = completed.size();
        host->NavigateUrl(url);
        return WaitFor([&] { return completed.size() > before; }, timeoutMs);
    }

    LoopbackHttpServer server;
    std::unique_ptr<TWebHost> host;
    std::vector<std::string> completed;
    std::string title;
    std::vector<std::pair<std::string, int>> errors;
    std::vector<std::string> opened;
};

TEST_F(WebHostTest, DisabledDialogsAnswerAtOnceAsIfClosed)
{
    struct Case {
        const char* what;
        const char* script;
        const char* title;
    };
    const Case cases[] = {
        {"alert", "alert('hello'); document.title = 'after alert';", "after alert"},
        {"confirm", "document.title = 'confirm ' + confirm('sure?');", "confirm false"},
        {"prompt", "document.title = 'prompt ' + prompt('name?', 'default');", "prompt null"},
        {"permission",
         "Notification.requestPermission().then(function (r) { document.title = 'notify ' + r; });",
         "notify denied"},
    };
    host->DialogBoxes.DisableAll = true;
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "/dialog" + std::to_string(++n);
        server.SetRoute(
            path, Html(std::string("<html><body><script>") + c.script + "</script></body></html>"));
        title.clear();
        host->NavigateUrl(server.Url(path));
        EXPECT_TRUE(WaitFor([&] { return title == c.title; })) << c.what << ": " << title;
    }
}

TEST_F(WebHostTest, AuthenticationIsCancelled)
{
    HttpRoute r = Html("<html><head><title>locked</title></head></html>", 401);
    r.extraHeaders = {{"WWW-Authenticate", "Basic realm=\"station\""}};
    server.SetRoute("/locked", r);
    host->DialogBoxes.DisableAll = true;
    ASSERT_TRUE(Load(server.Url("/locked")));
    for (const auto& req : server.Requests()) EXPECT_EQ(req.headers.count("authorization"), 0u);
}

TEST_F(WebHostTest, NavigateUrlTakesFoldersBlanksAndTypedAddresses)
{
    test::TempDir dir;
    server.SetRoute("/page", Html("<html><head><title>page</title></head></html>"));

    // Blank: nothing happens, and there is nothing to wait for.
    EXPECT_TRUE(host->NavigateUrl(" \t ", 1000));
    EXPECT_EQ(host->LocationURL(), "");
    EXPECT_EQ(host->ReadyState(), 4);

    // Surrounding blanks do not keep the address from loading.
    EXPECT_TRUE(host->NavigateUrl("  " + server.Url("/page") + "  ", 15000));
    EXPECT_TRUE(Requested("/page"));
    EXPECT_TRUE(WaitFor([&] { return title == "page"; }));

    // A folder opens as its file address.
    EXPECT_TRUE(host->NavigateUrl(dir.Path(), 15000));
    const std::string folder = std::filesystem::path(dir.Path()).parent_path().string();
    EXPECT_EQ(host->LocationURL().rfind("file://", 0), 0u) << host->LocationURL();
    EXPECT_NE(host->LocationURL().find(folder), std::string::npos) << host->LocationURL();
}

TEST_F(WebHostTest, WaitWhileBusyEndsAtItsBoundOrWhenCancelled)
{
    HttpRoute stalled = Html("<html><body>never sent</body></html>");
    stalled.stallAfterHeaders = true;
    server.SetRoute("/stalled", stalled);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(host->NavigateUrl(server.Url("/stalled"), 1000));
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(host->ReadyState(), 1);

    // No bound: the busy-wait event cancels it.
    int calls = 0;
    host->OnBusyWait = [&](TWebHost*, qint64, int&, bool& cancel) { cancel = ++calls >= 20; };
    EXPECT_FALSE(host->WaitWhileBusy(0));
    EXPECT_EQ(calls, 20);
}

TEST_F(WebHostTest, NavigationErrorsAreReported)
{
    server.SetRoute("/missing", Html("<html><body>not here</body></html>", 404));
    ASSERT_TRUE(Load(server.Url("/missing")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, 404);

    const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/";
    ASSERT_TRUE(Load(refused));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_LT(errors[1].second, 0);  // no answer: the engine's network error
}

TEST_F(WebHostTest, DownloadOptionsDecideWhetherImagesAreFetched)
{
    server.SetRoute("/pic.png", HttpRoute{});
    server.SetRoute("/pictures", Html("<html><body><img src='/pic.png'></body></html>"));
    struct Case {
        TDownloadControlOptions options;
        bool fetched;
    };
    const Case cases[] = {
        {{}, false},  // the web engine's choice: scripts run, nothing else is fetched
        {{TDownloadControlOption::DownloadImages}, true},
    };
    for (const Case& c : cases) {
        server.ClearRequests();
        host->SetDownloadOptions(c.options);
        host->Page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        ASSERT_TRUE(Load(server.Url("/pictures")));
        EXPECT_EQ(Requested("/pic.png"), c.fetched) << c.options.size();
    }
}

TEST_F(WebHostTest, AttachmentsAreNeverSaved)
{
    test::TempDir dir;
    host->Profile()->setDownloadPath(QString::fromStdString(dir.Path()));
    HttpRoute file;
    file.body = std::string(64 * 1024, 'x');
    file.extraHeaders = {{"Content-Disposition", "attachment; filename=\"song.mp3\""}};
    server.SetRoute("/song.mp3", file);
    host->NavigateUrl(server.Url("/song.mp3"));
    ASSERT_TRUE(WaitFor([&] { return Requested("/song.mp3") && host->ReadyState() == 4; }));
    // Let a download that had slipped through finish before the folder is looked at.
    WaitFor([] { return false; }, 500);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(WebHostTest, NewWindowsOpenOutsideOnlyForTheUser)
{
    server.SetRoute("/popup", Html("<html></html>"));
    server.SetRoute("/opener", Html("<html><body><script>window.open('/popup');"
                                    "document.title = 'tried';</script></body></html>"));
    ASSERT_TRUE(Load(server.Url("/opener")));
    ASSERT_TRUE(WaitFor([&] { return title == "tried"; }));
    // A window would have been asked for while the script ran.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(Requested("/popup"));
}

TEST_F(WebHostTest, ClickedLinkToNewWindowOpensOutside)
{
    server.SetRoute("/clicked", Html("<html></html>"));
    server.SetRoute("/links", Html("<html><body style='margin:0'><a href='/clicked' "
                                   "target='_blank' style='display:block;width:600px;"
                                   "height:400px'>open</a></body></html>"));
    ASSERT_TRUE(Load(server.Url("/links")));
    QWidget* target = host->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPointF at(100, 100);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // The page may take input only once its renderer has laid the link out: click again until
    // a click is taken, within a deadline.
    bool taken = false;
    for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        taken = WaitFor([&] { return !opened.empty(); }, 500);
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(opened[0], server.Url("/clicked"));
    EXPECT_FALSE(Requested("/clicked"));  // the desktop's browser fetches it, not this one
}

TEST_F(WebHostTest, ContextMenusShowOnlyWhereAllowed)
{
    server.SetRoute("/menus", Html("<html><body style='margin:0'><a href='/x' "
                                   "style='display:block;height:200px'>link</a>"
                                   "<p style='height:300px'>text</p></body></html>"));
    ASSERT_TRUE(Load(server.Url("/menus")));
    QWidget* target = host->View()->focusProxy();
    struct Case {
        TIEPopupMenus disabled;
        QPoint at;  // a place of its own: the page's menu request tells which click it answers
        bool shown;
    };
    const Case cases[] = {
        {{}, {50, 250}, true},
        {{TIEPopupMenu::rcmAnchor}, {60, 260}, true},
        {{TIEPopupMenu::rcmAnchor}, {50, 50}, false},
        {{TIEPopupMenu::rcmAll}, {70, 270}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        host->DisabledPopupMenus = c.disabled;
        auto rightClick = [&] {
            const QPointF at(c.at);
            QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at),
                              Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                                Qt::RightButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        };
        auto answered = [&] {
            const QWebEngineContextMenuRequest* r = host->View()->lastContextMenuRequest();
            return r && r->position() == c.at;
        };
        // A page that has just loaded may not take input yet: click until the page answers.
        for (int tries = 0; tries < 10 && !answered(); ++tries) {
            rightClick();
            WaitFor(answered, 1000);
        }
        ASSERT_TRUE(answered()) << "case " << n;
        const bool shown = WaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                                   c.shown ? 5000 : 300);
        EXPECT_EQ(shown, c.shown) << "case " << n;
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

TEST_F(WebHostTest, ScrollBarsFollowTheUserInterfaceOptions)
{
    server.SetRoute("/tall", Html("<html><body><div style='height:5000px'></div><script>"
                                  "document.title = 'bar ' + (window.innerWidth - "
                                  "document.documentElement.clientWidth);</script></body></html>"));
    struct Case {
        TUserInterfaceOptions options;
        bool bar;
    };
    const Case cases[] = {
        {{TUserInterfaceOption::EnablesFormsAutoComplete, TUserInterfaceOption::EnableThemes},
         true},
        {{TUserInterfaceOption::DontUse3DBorders, TUserInterfaceOption::DontUseScrollBars}, false},
    };
    for (const Case& c : cases) {
        host->SetUserInterfaceOptions(c.options);
        title.clear();
        host->NavigateUrl(server.Url("/tall"));
        ASSERT_TRUE(WaitFor([&] { return title.rfind("bar ", 0) == 0; }));
        EXPECT_EQ(title != "bar 0", c.bar) << title;
    }
}

TEST_F(WebHostTest, UserAgentFollowsItsMode)
{
    server.SetRoute("/agent", Html("<html></html>"));
    const std::string own = "SorvelTest/1.0";
    struct Case {
        TUserAgentMode mode;
        bool exact;     // the agent is ours alone
        bool appended;  // ours follows the engine's own
    };
    const Case cases[] = {{TUserAgentMode::uaInternal, true, false},
                          {TUserAgentMode::uaRegistry, false, true},
                          {TUserAgentMode::uaDefault, false, false}};
    for (const Case& c : cases) {
        // As the program's browsers do: the agent is set when the browser is made.
        TWebHost browser(nullptr);
        browser.SetUserAgent(own);
        browser.SetUserAgentMode(c.mode);
        bool done = false;
        browser.OnDocumentComplete = [&](TWebHost*, const std::string&) { done = true; };
        // Each case asks for its own target: a late request of the previous case's browser (its
        // icon, say) must not be read as this one's.
        const std::string target = "/agent?mode=" + std::to_string(static_cast<int>(c.mode));
        browser.NavigateUrl(server.Url(target));
        ASSERT_TRUE(WaitFor([&] { return done; }));
        std::string agent;
        for (const auto& r : server.Requests())
            if (r.target == target) agent = r.headers.at("user-agent");
        ASSERT_FALSE(agent.empty()) << target;
        EXPECT_EQ(agent == own, c.exact) << agent;
        EXPECT_EQ(agent.size() > own.size() && agent.find("(" + own + ")") != std::string::npos,
                  c.appended)
            << agent;
    }
    // Another browser of the program keeps the engine's own agent.
    EXPECT_EQ(host->Profile()->httpUserAgent().toStdString().find(own), std::string::npos);
}

TEST(WebHostOptions, FlagWordsOfTheOptionSets)
{
    using D = TDownloadControlOption;
    using U = TUserInterfaceOption;
    EXPECT_EQ(DownloadFlagWord({D::DownloadImages, D::DownloadVideos, D::DownloadBGSounds}), 0x70u);
    EXPECT_EQ(DownloadFlagWord({}), 0u);
    EXPECT_EQ(DownloadFlagWord({D::WorkOffline, D::ForceOfflineMode}), 0x90000000u);
    EXPECT_EQ(HostFlagWord({U::EnablesFormsAutoComplete, U::EnableThemes}), 0x44000u);
    EXPECT_EQ(HostFlagWord({U::DontUse3DBorders, U::DontUseScrollBars}), 0x0Cu);
    EXPECT_EQ(HostFlagWord({U::ForceUserActivationOnActiveXJava}), 0x20000000u);

    EXPECT_TRUE(PopupMenuDisabled({TIEPopupMenu::rcmAll}, TIEPopupMenu::rcmAnchor));
    EXPECT_TRUE(PopupMenuDisabled({TIEPopupMenu::rcmImage}, TIEPopupMenu::rcmImage));
    EXPECT_FALSE(PopupMenuDisabled({TIEPopupMenu::rcmImage}, TIEPopupMenu::rcmDefault));
}

}  // namespace
}  // namespace sorvel
