/*
 * Turns a stream kind into an engine: EngineClassOf sorts the kind, and CreateEngine builds the
 * matching player on the host panel with the stored options. FirstMediaAddress sorts by the same
 * classes without building anything, so a change in how an engine begins its open has to be
 * repeated there. The maker delays the construction of the factory until a host and a dispatcher
 * are known.
 */
#include "engines/EngineFactory.h"

#include "engines/FlvPlayerU.h"
#include "engines/PagePlayer.h"
#include "engines/RPlayerU.h"
#include "engines/WMPlayerU.h"

namespace sorvel {

TVideoEngineFactory::TVideoEngineFactory(QWidget& host, IDispatcher& dispatcher,
                                         WmpControlOptions options, TFlashPackRequest* flashPack)
    : host_(host), dispatcher_(dispatcher), options_(std::move(options)), flashPack_(flashPack)
{
}

std::unique_ptr<TPlayer> TVideoEngineFactory::CreateEngine(char kind)
{
    // Each engine reads its own network settings at open (options_ leaves them unset).
    switch (EngineClassOf(kind)) {
        case TEngineClass::Real:
            return std::make_unique<TRPlayer>(&host_, dispatcher_, options_);
        case TEngineClass::Flash: {
            TFlvPlayerOptions flv;
            // A copy, because options_ serves later engines too; what is moved away below is the
            // local struct.
            flv.control = options_;
            flv.flashPack = flashPack_;
            return std::make_unique<TFlvPlayer>(&host_, dispatcher_, std::move(flv));
        }
        case TEngineClass::WebPage:
            // The page engine is loaded only once an address turns out to be a page.
            return std::make_unique<TPagePlayer>(&host_, dispatcher_, options_, PageOpenBoundMs,
                                                 kind);
        case TEngineClass::WindowsMedia:
            break;
    }
    // Stands after the switch, so a class without a case of its own still yields an engine rather
    // than null.
    return std::make_unique<TWMPlayer>(&host_, dispatcher_, options_);
}

void TVideoEngineFactory::SetPage(TPlayer& engine, const std::string& pageUrl, char kind)
{
    if (auto* pages = dynamic_cast<TPagePlayer*>(&engine)) pages->SetPage(pageUrl, kind);
}

std::string FirstMediaAddress(const TPlayAddress& address)
{
    switch (EngineClassOf(address.Kind)) {
        case TEngineClass::WindowsMedia:
            return WmpControl::LoadsAtOnce(address.StreamUrl) ? address.StreamUrl : std::string();
        case TEngineClass::WebPage:
            return TPagePlayer::AskedAddress(address.PageUrl, address.Kind, address.StreamUrl);
        case TEngineClass::Real:
        case TEngineClass::Flash:
            break;
    }
    return {};
}

TEngineFactoryMaker VideoEngineFactoryMaker(WmpControlOptions options, TFlashPackRequest* flashPack)
{
    // The closure holds its own copy of options but just the pointer to flashPack, so the pack
    // request must outlive the factories and engines made from it.
    return [options = std::move(options), flashPack](QWidget& host, IDispatcher& dispatcher) {
        return std::make_unique<TVideoEngineFactory>(host, dispatcher, options, flashPack);
    };
}

}  // namespace sorvel
