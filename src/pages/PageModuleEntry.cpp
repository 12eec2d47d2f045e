// The page engine's side of the module: the web-page engine and the page displays, made for the
// program through IPageModule.
#include "browser/PageModule.h"
#include "engines/WebPlayerU.h"
#include "ui/notices/WebHostPageView.h"

namespace sorvel {

namespace {

class TPageModule final : public IPageModule {
public:
    std::unique_ptr<TPlayer> CreateWebPlayer(QWidget& host, IDispatcher& dispatcher,
                                             const MediaControlOptions& options, int openBoundMs,
                                             char kind) override
    {
        WebPlayerOptions web;
        web.wmp = options;
        web.pageTimeoutMs = openBoundMs;
        auto engine = std::make_unique<TWebPlayer>(&host, dispatcher, std::move(web));
        engine->Kind = kind;
        return engine;
    }
    bool SetPage(TPlayer& engine, const std::string& pageUrl, char kind) override
    {
        auto* web = dynamic_cast<TWebPlayer*>(&engine);
        if (!web) return false;
        web->Kind = kind;  // which page template plays the stream
        web->SetPage(pageUrl);
        return true;
    }
    std::unique_ptr<IPageView> CreatePageView(QWidget* parent, bool noticePane) override
    {
        return (noticePane ? NoticePanePages() : BulletinPages())(parent);
    }
};

}  // namespace

}  // namespace sorvel

extern "C" sorvel::IPageModule* SorvelPageModule()
{
    static sorvel::TPageModule module;
    return &module;
}
