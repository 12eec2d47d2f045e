#pragma once
// The station table: a text table whose records are station lines of 15 TAB-separated fields.
// Two files use it: the shipped system table (data.dat, everything after the id column
// enciphered) and the user's own stations (datauser.dat, plain text).
#include <string>
#include <vector>

#include "stationdb/StationRecord.h"
#include "stationdb/TextDB.h"

namespace sorvel {

// Ids up to this are system stations (data.dat); higher ids are user stations (datauser.dat).
constexpr int UserStationIdBase = 100000;
// Ids the station tree gives its groups.
constexpr int SubGroupId = -1;
constexpr int ChannelGroupId = -11;
constexpr int UpdateDataNodeId = -96;
constexpr int RecentGroupId = -97;
constexpr int FavoritesGroupId = -99;
constexpr int UserGroupId = -101;

// Several values in one field are joined by "||". An empty text has no values; every piece
// counts, so "a||" is {"a", ""} and "||" is {"", ""}.
std::vector<std::string> StringToList(const std::string& s);
std::string ListToString(const std::vector<std::string>& strings);

class TRadioTable : public TTextTable, public TStationRecord {
public:
    TRadioTable();

    // Lines enciphered after the id column. The enciphered table is only ever read, through its
    // shipped index (the cipher bytes may hold line breaks), so switching this on also makes the
    // table read-only and switches the index check off.
    bool Encry() const { return encry_; }
    void SetEncry(bool value);

    // Points the table at the file that holds a station id: the system table (enciphered) for
    // ids up to UserStationIdBase, else the user table. Open the table after this.
    void SelectTableForId(int id);

    // The station record the table reads and writes; its fields are the table's own.
    TStationRecord& Record() { return *this; }
    const TStationRecord& Record() const { return *this; }

    void ClearFields();
    // The first column is the id and the last two are the schedule and the addresses; the
    // columns between fill the other fields from the left (missing ones stay empty, surplus ones
    // before the schedule are dropped).
    void ParseStationLine(const std::string& line);
    // The 15 fields joined by TAB (never enciphered). A TAB, CR or LF inside a field would break
    // the line into other fields or records, so each becomes a space.
    std::string ComposeStationLine() const;

    // Reads the record of that id into the fields; an absent id leaves them all empty.
    void ReadStationByID(int id);
    bool WriteStationByID(int id);
    // Reads record recNo into the fields and returns its raw text.
    std::string ReadStation(int recNo);
    bool WriteStation(int recNo);
    bool AppendStation();
    bool InsertStation(int recNo);

    // These read the data file as plain text from its first line, without the index and without
    // deciphering. An empty needle never matches.
    // 0 none, 1 a station named name, 2 a station whose addresses contain url, 3 both in one
    // line (case-insensitive). The first hit sets VID, VRadioName and VStreamURL (lower-cased).
    int FindDuplicate(const std::string& name, const std::string& url);
    // Number of the first line after startLine whose name (or addresses) contains text,
    // case-insensitively, parsed into the fields; 0 when there is none.
    int FindNextByName(const std::string& text, int startLine);
    int FindNextByUrl(const std::string& text, int startLine);

private:
    enum class TFindColumn { Name, Url };
    int FindNext(const std::string& text, int startLine, TFindColumn column);

    bool encry_ = false;
    // The last line read by id and its deciphered part, kept for their capacity.
    std::string line_;
    std::string plain_;
};

}  // namespace sorvel
