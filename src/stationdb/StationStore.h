#pragma once
// Station records by id, as the playback controller and the tree read and write them.
#include "stationdb/StationRecord.h"

namespace sorvel {

class IStationStore {
public:
    virtual ~IStationStore() = default;
    // False when the table cannot be opened; an absent id reads as empty fields.
    virtual bool ReadStation(int id, TStationRecord& out) = 0;
    // Only ever called for user stations (ids above 100000); false when not written.
    virtual bool WriteUserStation(int id, const TStationRecord& record) = 0;
};

// The station tables of the program folder: ids up to 100000 from the system table, higher ids
// from the user table. Only user stations are written.
class TRadioTableStationStore final : public IStationStore {
public:
    bool ReadStation(int id, TStationRecord& out) override;
    bool WriteUserStation(int id, const TStationRecord& record) override;
};

}  // namespace sorvel
