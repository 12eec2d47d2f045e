#pragma once
// The page engine and the embedded browser live in a module of their own (sorvel-pages.so),
// loaded the first time a page is needed: most sessions never open one, and the first sound
// must not wait for the page engine's libraries. This header and its loader need no page engine.
#include <memory>
#include <string>

class QWidget;

namespace sorvel {

class IDispatcher;
class IPageView;
class TPlayer;
struct MediaControlOptions;

// What the module makes for the rest of the program.
class IPageModule {
public:
    virtual ~IPageModule() = default;
    // The engine of kinds '4'-'6': the stream played inside a page (template `kind`); an open
    // that has not reached playing within openBoundMs ends in an error.
    virtual std::unique_ptr<TPlayer> CreateWebPlayer(QWidget& host, IDispatcher& dispatcher,
                                                     const MediaControlOptions& options,
                                                     int openBoundMs, char kind) = 0;
    // Gives a web-page engine its page and template kind; false for any other engine.
    virtual bool SetPage(TPlayer& engine, const std::string& pageUrl, char kind) = 0;
    // The page display of the notice pane (noticePane) or of the bulletin window.
    virtual std::unique_ptr<IPageView> CreatePageView(QWidget* parent, bool noticePane) = 0;
};

// The module, loaded on the first call: one linked into the executable, else sorvel-pages.so
// beside the executable, else the one of the build tree. Null (and the reason logged once) when
// it cannot be loaded.
IPageModule* PageModule();
// The module when it is loaded already; never loads it.
IPageModule* LoadedPageModule();

}  // namespace sorvel

// The module's one entry point.
extern "C" sorvel::IPageModule* SorvelPageModule();
