#include "stationdb/StationStore.h"

#include <exception>

#include "stationdb/RadioTextDB.h"

namespace sorvel {

bool TRadioTableStationStore::ReadStation(int id, TStationRecord& out)
{
    TRadioTable table;
    table.SelectTableForId(id);
    table.ClearFields();
    table.Open();
    if (!table.Active()) return false;
    table.ReadStationByID(id);
    table.Close();
    out = table.Record();
    return true;
}

bool TRadioTableStationStore::WriteUserStation(int id, const TStationRecord& record)
{
    if (id <= UserStationIdBase) return false;
    try {
        TRadioTable table;
        table.SelectTableForId(id);
        table.Record() = record;
        table.Open();
        const bool written = table.Active() && table.WriteStationByID(id);
        table.Close();
        return written;
    } catch (const std::exception&) {
        // Statistics are a courtesy: a table that cannot be written is left as it is.
        return false;
    }
}

}  // namespace sorvel
