#include "engines/EngineFactory.h"

#include "engines/NullPlayerU.h"
#include "engines/WMPlayerU.h"

namespace sorvel {

TVideoEngineFactory::TVideoEngineFactory(QWidget& host, IDispatcher& dispatcher,
                                         WmpControlOptions options)
    : host_(host), dispatcher_(dispatcher), options_(std::move(options))
{
}

std::unique_ptr<TPlayer> TVideoEngineFactory::CreateEngine(char kind)
{
    switch (kind) {
        case '1':
        case '3':
        case '4':
        case '5':
        case '6':
            return std::make_unique<TNullPlayer>(&host_, dispatcher_, false);
        default:
            return std::make_unique<TWMPlayer>(&host_, dispatcher_, options_);
    }
}

void TVideoEngineFactory::SetPage(TPlayer&, const std::string&, char) {}

TEngineFactoryMaker VideoEngineFactoryMaker(WmpControlOptions options)
{
    return [options = std::move(options)](QWidget& host, IDispatcher& dispatcher) {
        return std::make_unique<TVideoEngineFactory>(host, dispatcher, options);
    };
}

}  // namespace sorvel
