#include "app/EarlyPlay.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "engines/ProxyU.h"
#include "engines/StreamUrlParserUnit.h"
#include "foundation/GlobalUnit.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/PascalStr.h"
#include "platform/Registry.h"
#include "platform/media/AsxPlayList.h"
#include "stationdb/RadioTextDB.h"
#include "stationdb/StationStore.h"
#include "ui/main/MainSettings.h"
#include "ui/video/VideoController.h"

namespace sorvel {
namespace {

// Whether the stream's player gets the resolved address as it stands, first thing. The media
// player does; an address of the automatic kind that names no known stream goes to the page
// engine, which asks the address what it is and, for media, plays it in a media player it made
// at once (PagePlayer.h). The other engines, and a page of a station's own, open nothing of
// the media player's first.
bool MediaPlayerOpensAtOnce(StreamKind stationKind, const TPlayAddress& resolved)
{
    if (resolved.Kind == skWebPage)
        return stationKind == skAuto && resolved.PageUrl == resolved.StreamUrl;
    return std::string_view("13456").find(resolved.Kind) == std::string_view::npos &&
           resolved.PageUrl.empty();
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

std::optional<MpvEarlyPlay> PlanEarlyPlay(const IniFile& user, IStationStore& stations,
                                          const std::function<MpvNetSettings()>& netSettings)
{
    // The settings as the main window reads them, from the video window's starting values.
    TMainSettings settings;
    settings.Player.Volume = kStartVolume;
    settings.Player.Balance = 0;
    TPlaybackOptions playback;
    if (!settings.Load(user, {}, 0, 0, playback) || !settings.Options.AutoPlay) return std::nullopt;
    // AutoPlay plays the current station; an address of the user's or a list entry plays later.
    const int id = settings.Player.CurPlayID;
    TStationRecord record;
    if (id <= 0 || !stations.ReadStation(id, record)) return std::nullopt;
    const std::vector<std::string> urls = StringToList(record.VStreamURL);
    if (urls.empty()) return std::nullopt;
    const std::string& address = urls.front();
    if (!StartsText("http://", address) && !StartsText("https://", address)) return std::nullopt;
    bool fetches = false;
    const StreamKind kind = record.VFormat.empty() ? skAuto : record.VFormat[0];
    const TPlayAddress resolved =
        ResolvePlayAddress(address, kind, false, [&fetches](const std::string&) {
            fetches = true;
            return std::string();
        });
    if (fetches || !MediaPlayerOpensAtOnce(kind, resolved) || resolved.StreamUrl.empty() ||
        IsAsxPlayListUrl(resolved.StreamUrl))
        return std::nullopt;
    MpvEarlyPlay play;
    play.url = resolved.StreamUrl;
    play.net = netSettings();
    play.volume = std::clamp(settings.Player.Volume, 0, 100);
    play.balance = settings.Player.Balance;
    return play;
}

bool StartEarlyPlay(const IniFile& user)
{
    try {
        // The station tables follow the language; the main window chooses the same one again.
        ChooseLanguage(user, SystemLocaleName());
        TRadioTableStationStore stations;
        const auto plan = PlanEarlyPlay(user, stations, [] {
            Registry registry(Registry::DefaultStoreFile());
            return ReadWmpNetSettings(registry);
        });
        return plan && EnvironmentWritesNumbersAsC() && StartEarlyPlayer(*plan);
    } catch (const std::exception&) {
        return false;  // the program's own start plays it
    }
}

}  // namespace sorvel
