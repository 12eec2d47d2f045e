#include "app/EarlyPlay.h"

#include <clocale>
#include <cstring>
#include <exception>
#include <string>

#include "engines/ProxyU.h"
#include "foundation/GlobalUnit.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
#include "platform/media/AsxPlayList.h"
#include "platform/media/MpvEarlyPlayer.h"
#include "stationdb/RadioTextDB.h"
#include "stationdb/StationStore.h"
#include "ui/main/MainSettings.h"

namespace sorvel {
namespace {

// Whether the engine the plan chose hands its address, as it stands, to a media player first
// thing. The Windows Media engine does. The web-page engine does for an address of the automatic
// kind that names no known stream, which is its own page: it asks the address what it is and
// plays media in a media player it made meanwhile (engines/PagePlayer.h). A page of a station's
// own, or one that shows a stream, most likely answers as a page; the other engines open nothing
// of the media player's.
bool MediaPlayerOpensAtOnce(const TOpenPlan& plan)
{
    switch (plan.Engine) {
        case TEngineClass::WindowsMedia:
            return true;
        case TEngineClass::WebPage:
            return plan.Address.PageUrl == plan.Address.StreamUrl;
        default:
            return false;
    }
}

// The application object sets the numbers' locale from the environment while the early player's
// threads run, and libmpv reads and writes numbers only as C does. A locale that writes them
// the same way (a decimal point) changes nothing for it; any other keeps the start as it was.
bool EnvironmentWritesNumbersAsC()
{
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool asC =
        std::setlocale(LC_NUMERIC, "") && std::strcmp(std::localeconv()->decimal_point, ".") == 0;
    std::setlocale(LC_NUMERIC, before.c_str());
    return asC;
}

}  // namespace

std::optional<TStartPlan> PlanEarlyPlay(const IniFile& user, IStationStore& stations,
                                        const TNetSettingsOf& net)
{
    // The settings as the main window reads them, from the video window's starting values.
    TMainSettings settings;
    settings.Player.Volume = kStartVolume;
    settings.Player.Balance = 0;
    TPlaybackOptions playback;
    if (!settings.Load(user, {}, 0, 0, playback) || !settings.Options.AutoPlay) return std::nullopt;
    // A "cf=" address is read from a page first, which the start does not wait for.
    bool fetches = false;
    const UrlTextFetcher noFetch = [&fetches](const std::string&) {
        fetches = true;
        return std::string();
    };
    auto plan = PlanStart(settings.Player.CurPlayID,
                          PlayerSound(settings.Player.Volume, settings.Player.Balance, false),
                          stations, noFetch, net);
    if (!plan || fetches || !MediaPlayerOpensAtOnce(plan->Open)) return std::nullopt;
    // A play list's text is fetched before its entries play.
    const std::string& url = plan->Open.Address.StreamUrl;
    if ((!StartsText("http://", url) && !StartsText("https://", url)) || IsAsxPlayListUrl(url))
        return std::nullopt;
    return plan;
}

std::optional<TStartPlan> StartEarlyPlay(const IniFile& user)
{
    try {
        // The station tables follow the language; the main window chooses the same one again.
        ChooseLanguage(user, SystemLocaleName());
        TRadioTableStationStore stations;
        Registry registry(Registry::DefaultStoreFile());
        auto plan = PlanEarlyPlay(user, stations, [&registry](TEngineClass engine) {
            return PlayerNetSettings(engine, registry);
        });
        if (!plan || !EnvironmentWritesNumbersAsC()) return std::nullopt;
        MpvEarlyPlay play;
        play.url = plan->Open.Address.StreamUrl;
        play.net = plan->Open.Net;
        play.volume = plan->Open.Sound.Volume;
        play.mute = plan->Open.Sound.Mute;
        play.balance = plan->Open.Sound.Balance;
        play.ticket = plan->Ticket;
        if (!StartEarlyPlayer(play)) return std::nullopt;
        return plan;
    } catch (const std::exception&) {
        return std::nullopt;  // the program's own start plays it
    }
}

}  // namespace sorvel
