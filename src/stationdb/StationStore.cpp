#include "stationdb/StationStore.h"

#include <exception>
#include <filesystem>

#include "stationdb/RadioTextDB.h"

namespace sorvel {

bool TRadioTableStationStore::ReadStation(int id, TStationRecord& out, std::string* table)
{
    if (table) table->clear();
    TRadioTable t;
    t.SelectTableForId(id);
    t.ClearFields();
    t.Open();
    if (!t.Active()) return false;
    t.ReadStationByID(id);
    if (table) *table = t.LastReadTable();  // before Close, which forgets it
    t.Close();
    out = t.Record();
    return true;
}

bool TRadioTableStationStore::WriteUserStation(const std::string& table, int id,
                                               const TStationRecord& record)
{
    std::error_code ec;
    // A table removed since the read is not made again.
    if (id <= UserStationIdBase || table.empty() || !std::filesystem::is_regular_file(table, ec))
        return false;
    try {
        TRadioTable t;
        t.SelectTableForId(id);
        // The user table of the language the station was read in, wherever the language is now.
        t.SetTableName(table);
        t.Record() = record;
        t.Open();
        const bool written = t.Active() && t.WriteStationByID(id);
        t.Close();
        return written;
    } catch (const std::exception&) {
        // Statistics are a courtesy: a table that cannot be written is left as it is.
        return false;
    }
}

}  // namespace sorvel
