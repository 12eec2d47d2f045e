#include "app/EarlyPlay.h"

#include <clocale>
#include <cstring>
#include <exception>
#include <string>

#include "engines/EngineFactory.h"
#include "engines/ProxyU.h"
#include "foundation/GlobalUnit.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
#include "platform/media/MpvEarlyPlayer.h"
#include "stationdb/RadioTextDB.h"
#include "stationdb/StationStore.h"
#include "ui/main/MainSettings.h"

namespace sorvel {
namespace {

// What the start plays at once: what the planned engine hands its media player first. For the
// page engine that stands on a guess that the address answers with media, taken only for an
// address of the automatic kind that names no known stream, whose page is the address itself; a
// page the station stores as such, or the page a stream is shown on, most likely answers as a page.
std::string EarlyAddress(const TOpenPlan& plan)
{
    if (plan.Engine == TEngineClass::WebPage && plan.Address.PageUrl != plan.Address.StreamUrl)
        return {};
    return FirstMediaAddress(plan.Address);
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
    if (!plan || fetches) return std::nullopt;
    // Only a stream from the network is worth opening before the windows.
    const std::string url = EarlyAddress(plan->Open);
    if (!StartsText("http://", url) && !StartsText("https://", url)) return std::nullopt;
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
        play.url = EarlyAddress(plan->Open);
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
