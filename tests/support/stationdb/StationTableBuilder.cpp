/*
 * Builds a station table and its two indexes in memory, then writes them out, data file first. The
 * .idp holds record offsets followed by the data file's time stamp, and the .idi holds pairs of id
 * and record number sorted by id. A separate helper appends single stations through the program's
 * own table class.
 */
#include "support/stationdb/StationTableBuilder.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"
#include "stationdb/TextDB.h"
#include "support/stationdb/Encipher.h"

namespace sorvel {

namespace {

bool WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that an error in the final flush is seen too.
    out.close();
    return !out.fail();
}

// Low byte first whatever the machine: 258 is stored as 02 01 00 00.
void PutInt32(std::string& out, int64_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

std::string StoredStationRecord(const std::string& line, bool encipher)
{
    const size_t tab = line.find('\t');
    if (!encipher || tab == std::string::npos) return line;
    return line.substr(0, tab + 1) + EncryptText(line.substr(tab + 1));
}

bool WriteStationTable(const std::string& dataFile, const std::vector<std::string>& lines,
                       bool encipher)
{
    struct Entry {
        int32_t ID, RecNo;
    };
    std::string data, idp, idi;
    std::vector<Entry> entries;
    // Offsets start at 0 and go on with the end of each record, CR LF included: records of 10 and
    // 20 bytes give 0, 10, 30.
    PutInt32(idp, 0);
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) return false;
        data += StoredStationRecord(line, encipher) + "\r\n";
        // Offsets are stored in 32 bits and must stay within the signed range.
        if (data.size() > INT32_MAX) return false;
        PutInt32(idp, static_cast<int64_t>(data.size()));
        entries.push_back({TTextTable::IDOfLine(line), static_cast<int32_t>(entries.size() + 1)});
    }
    // Stable, so records with the same id keep their file order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.ID < b.ID; });
    for (const Entry& e : entries) {
        PutInt32(idi, e.ID);
        PutInt32(idi, e.RecNo);
    }
    if (!WriteFile(dataFile, data)) return false;
    // Taken only after the data file is closed, since writing it changes the time; the low half is
    // stored first.
    const uint64_t stamp = GetFileTimeOf(dataFile, TFileTimeKind::LastWrite);
    PutInt32(idp, static_cast<int64_t>(stamp & 0xFFFFFFFFu));
    PutInt32(idp, static_cast<int64_t>(stamp >> 32));
    return WriteFile(ChangeFileExt(dataFile, ".idp"), idp) &&
           WriteFile(ChangeFileExt(dataFile, ".idi"), idi);
}

bool AppendTestStation(int id, const std::string& name, const std::string& urls,
                       const std::string& format)
{
    TRadioTable table;
    table.SelectTableForId(id);
    table.ClearFields();
    table.VID = std::to_string(id);
    table.VRadioName = name;
    table.VFormat = format;
    table.VStreamURL = urls;
    table.Open();
    // The result is kept so that the table is closed whether or not the append worked.
    const bool appended = table.AppendStation();
    table.Close();
    return appended;
}

}  // namespace sorvel
