/*
 * Turns an address or a station into a plan made of plain values; no engine is created or opened
 * here. PlanStart loads the station and passes its first address to PlanOpen, which the controller
 * also calls for its own openings, so the two plans can be compared for equality.
 */
#include "ui/video/StartPlan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>

#include "foundation/LogU.h"
#include "stationdb/RadioTextDB.h"
#include "stationdb/StationStore.h"

namespace sorvel {

TPlayerSound PlayerSound(int volume, int balance, bool mute)
{
    return {std::clamp(volume, 0, 100), std::clamp(balance, -100, 100), mute};
}

TOpenPlan PlanOpen(const std::string& address, StreamKind kind, bool isLocalFile,
                   const UrlTextFetcher& fetch, const TPlayerSound& sound,
                   const TNetSettingsOf& net)
{
    TOpenPlan plan;
    // The engine class and network settings follow the resolved kind, since the stored one may be
    // automatic.
    plan.Address = ResolvePlayAddress(address, kind, isLocalFile, fetch);
    plan.Engine = EngineClassOf(plan.Address.Kind);
    plan.Sound = PlayerSound(sound.Volume, sound.Balance, sound.Mute);
    if (net) plan.Net = net(plan.Engine);
    return plan;
}

StreamKind StationKind(const TStationRecord& record)
{
    return record.VFormat.empty() ? skAuto : record.VFormat[0];
}

bool IsExistingFile(const std::string& name)
{
    if (name.empty()) return false;
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(name), ec);
}

bool LoadStation(IStationStore& store, int id, TStationRecord& record,
                 std::vector<std::string>& urls, std::string* table)
{
    try {
        record = {};
        if (!store.ReadStation(id, record, table)) return false;
        urls = StringToList(record.VStreamURL);
        // By now record and urls are overwritten even if the answer is false, so callers pass
        // temporaries.
        return !urls.empty();
    } catch (const std::exception& e) {
        LogE("TfrmVideo.LoadStation", e);
        return false;
    }
}

std::optional<TStartPlan> PlanStart(int station, const TPlayerSound& sound, IStationStore& store,
                                    const UrlTextFetcher& fetch, const TNetSettingsOf& net)
{
    static std::atomic<TStartTicket> lastTicket{0};
    TStationRecord record;
    std::vector<std::string> urls;
    // The order matters: front() is valid only after LoadStation has returned true.
    if (station <= 0 || !LoadStation(store, station, record, urls) || urls.front().empty())
        return std::nullopt;
    const std::string& first = urls.front();
    TStartPlan plan;
    plan.Station = station;
    plan.Open = PlanOpen(first, StationKind(record), IsExistingFile(first), fetch, sound, net);
    // Incremented before use, so tickets start at 1 and 0 can mean no ticket.
    plan.Ticket = ++lastTicket;
    return plan;
}

}  // namespace sorvel
