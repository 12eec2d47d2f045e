#pragma once
// Station records by id, as the playback controller and the tree read and write them.
#include <string>

#include "stationdb/StationRecord.h"

namespace sorvel {

class IStationStore {
public:
    virtual ~IStationStore() = default;
    // False when the table cannot be opened; an absent id reads as empty fields. table, when
    // given, names the data file the station came from (empty when no table held it).
    virtual bool ReadStation(int id, TStationRecord& out, std::string* table = nullptr) = 0;
    // Writes a user station (ids above 100000) back into table, the data file it was read from,
    // and into no other: the tables follow the language, which may have changed since the read.
    // False when not written.
    virtual bool WriteUserStation(const std::string& table, int id,
                                  const TStationRecord& record) = 0;
};

// The station tables of the program folder: ids up to 100000 from the system table, higher ids
// from the user table, both of the current language. Only user stations are written.
class TRadioTableStationStore final : public IStationStore {
public:
    bool ReadStation(int id, TStationRecord& out, std::string* table = nullptr) override;
    bool WriteUserStation(const std::string& table, int id, const TStationRecord& record) override;
};

}  // namespace sorvel
