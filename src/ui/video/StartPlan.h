#pragma once
// What the player opens, decided in one place. For every address the playback controller opens:
// the address conventions applied, the engine that plays it, and what that engine is given before
// it opens (mute, volume, balance) and reads when it opens (its network settings). For a start
// that plays at once: the station AutoPlay plays and its first address, planned the same way from
// the settings before any window exists, so that the stream can open while the windows are made
// (app/EarlyPlay.h); the plan carries the ticket by which the controller's own first open takes
// that stream over.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engines/StreamUrlParserUnit.h"
#include "platform/media/MpvCore.h"
#include "stationdb/StationRecord.h"

namespace sorvel {

class IStationStore;

// The volume before the settings set one.
inline constexpr int kStartVolume = 100;

// What an engine is given before it opens, as the engines take it: volume 0..100, balance
// -100 (left) .. 100 (right).
struct TPlayerSound {
    int Volume = kStartVolume;
    int Balance = 0;
    bool Mute = false;
    bool operator==(const TPlayerSound&) const = default;
};
TPlayerSound PlayerSound(int volume, int balance, bool mute);

// The network settings the engine of a class reads when it opens.
using TNetSettingsOf = std::function<MpvNetSettings(TEngineClass engine)>;

struct TOpenPlan {
    TPlayAddress Address;  // what the engine opens, its page, the kind and whether video may show
    TEngineClass Engine = TEngineClass::WindowsMedia;  // the one Address.Kind makes
    TPlayerSound Sound;
    MpvNetSettings Net;
    bool operator==(const TOpenPlan&) const = default;
};

// The plan for opening address, stored with kind; isLocalFile: it names an existing file
// (IsExistingFile); fetch reads the page of a "cf=" address.
TOpenPlan PlanOpen(const std::string& address, StreamKind kind, bool isLocalFile,
                   const UrlTextFetcher& fetch, const TPlayerSound& sound,
                   const TNetSettingsOf& net);

// Whether name is an existing file: such an address is played as a local file.
bool IsExistingFile(const std::string& name);

// The kind a station's record stores: the first character of VFormat, automatic when empty.
StreamKind StationKind(const TStationRecord& record);

// A station's record as the table holds it and its addresses (the "||" entries of its stream
// field); table: the data file it came from. False when it cannot be read or has no address.
bool LoadStation(IStationStore& store, int id, TStationRecord& record,
                 std::vector<std::string>& urls, std::string* table = nullptr);

struct TStartPlan {
    int Station = 0;
    TOpenPlan Open;  // its first address
    TStartTicket Ticket = 0;
};

// What the start plays first when AutoPlay plays station with sound: the station's first address
// as the controller plans it; nothing for no station (an address of the user's or a play-list
// entry plays then), one without addresses, or one whose first entry is empty (which fails at
// once). Every plan gets a ticket of its own.
std::optional<TStartPlan> PlanStart(int station, const TPlayerSound& sound, IStationStore& store,
                                    const UrlTextFetcher& fetch, const TNetSettingsOf& net);

}  // namespace sorvel
