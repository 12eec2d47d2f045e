#pragma once
// The engines by stream kind. The video window makes its engines through an IEngineFactory that
// the program hands it (TEngineFactoryMaker), so new engines plug in where the program is wired
// (src/app/PlayerWindows.cpp) without touching the window.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "engines/StreamUrlParserUnit.h"
#include "platform/Dispatch.h"
#include "platform/media/WmpControl.h"

namespace sorvel {

class TPlayer;

// Makes the engine for a stream kind ('1' Real, '3' Flash, '4'-'6' web page, else Windows
// Media). The engine reports its states through the main-thread dispatcher.
class IEngineFactory {
public:
    virtual ~IEngineFactory() = default;
    virtual std::unique_ptr<TPlayer> CreateEngine(char kind) = 0;
    // A web-page engine plays its stream inside a page: the page address and the template kind
    // ('4'-'6'). Other engines ignore it.
    virtual void SetPage(TPlayer& engine, const std::string& pageUrl, char kind) = 0;
};

// Makes the factory once the window's host panel exists; engines are children of host.
using TEngineFactoryMaker =
    std::function<std::unique_ptr<IEngineFactory>(QWidget& host, IDispatcher& dispatcher)>;

class TFlashPackRequest;

// RealPlayer ('1'), Flash ('3') and web-page ('4'-'6') engines for their kinds, the Windows
// Media engine for the automatic and every other kind.
class TVideoEngineFactory final : public IEngineFactory {
public:
    // flashPack: shared by every Flash engine of the run (borrowed; may be null).
    TVideoEngineFactory(QWidget& host, IDispatcher& dispatcher, WmpControlOptions options = {},
                        TFlashPackRequest* flashPack = nullptr);
    std::unique_ptr<TPlayer> CreateEngine(char kind) override;
    void SetPage(TPlayer& engine, const std::string& pageUrl, char kind) override;

    // How long a web-page engine's open may take to play (ms); tests shorten it.
    int PageOpenBoundMs = kPageFetchMs;

private:
    QWidget& host_;
    IDispatcher& dispatcher_;
    WmpControlOptions options_;
    TFlashPackRequest* flashPack_;
};

// The address the engine made for address.Kind hands to its media player first, before it
// fetches or asks anything else, when it opens address; "" when it begins otherwise. The Windows
// Media engine hands over any address but a play list, whose text it fetches first; the page
// engine the address it asks what it answers with, which its media player plays when the answer
// is media; the other engines open nothing in it.
std::string FirstMediaAddress(const TPlayAddress& address);

// The maker of the engines with libmpv's outputs chosen by options.
TEngineFactoryMaker VideoEngineFactoryMaker(WmpControlOptions options = {},
                                            TFlashPackRequest* flashPack = nullptr);

}  // namespace sorvel
