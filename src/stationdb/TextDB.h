#pragma once
// A table of text records, one record per line of a data file, reachable by record number or by
// id without reading the file from the top. Two binary files beside the data file carry the
// index:
//   <name>.idp  int32 offset[0..N] (offset[k] = where line k+1 starts; offset[N] = end of data),
//               then the data file's last-write time as a FILETIME (8 bytes, low half first);
//   <name>.idi  N entries {int32 ID, int32 RecNo}, sorted by ID.
// All little-endian, no header. Edits change the data file in place and keep both index files in
// step; nothing is held in memory between operations.
#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

enum class TFileTimeKind { Creation = 0, LastAccess = 1, LastWrite = 2 };

// One of a file's times as a FILETIME (100-ns intervals since 1601-01-01 UTC); 0 when the file
// cannot be found or its file system keeps no such time.
uint64_t GetFileTimeOf(const std::string& fileName, TFileTimeKind kind);

// Reads a file as text: a line ends at LF or CR LF, a CR not followed by LF is dropped, and a
// byte 26 (Ctrl-Z) as the very last byte of the file is not text. onLine returns false to stop.
// False when the file cannot be opened or read.
bool ReadTextLines(const std::string& fileName,
                   const std::function<bool(const std::string& line)>& onLine);

class TTextTable {
public:
    TTextTable();
    virtual ~TTextTable();
    TTextTable(const TTextTable&) = delete;
    TTextTable& operator=(const TTextTable&) = delete;

    // True while both index files are open.
    bool Active() const { return active_; }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // Full path of the data file; the index files are named after it (.idp, .idi).
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name);

    // Check the index against the data file's last-write time before each operation and rebuild
    // it when the file was changed elsewhere. Off for tables whose shipped index must be trusted.
    bool NeedCheckIndex() const { return needCheckIndex_; }
    void SetNeedCheckIndex(bool value) { needCheckIndex_ = value; }

    // A read-only table never creates, rewrites or re-indexes any of its three files: it opens
    // only when the data file and both index files exist, uses the index as it stands and
    // refuses every edit.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

    // Number of records; 0 when the check fails.
    int GetRecordCount();
    int RecordCount() { return GetRecordCount(); }

    // Text of record n (1-based) without its line end; empty when n is out of range or the check
    // or the read fails. Throws EFileError when the data file cannot be opened for reading.
    std::string ReadRecord(int n);
    std::string ReadRecordByID(int id);

    // Record texts must not contain CR or LF; such a text is refused.
    bool ModifyRecord(int n, const std::string& text);
    bool ModifyRecordByID(int id, const std::string& text);
    bool DeleteRecord(int n);
    bool AppendRecord(const std::string& text);
    // Inserts text as record n (1..N+1); record n and the later ones move up by one.
    bool InsertRecord(int n, const std::string& text);

    // Record number of a record with that id; -1 when absent or the check fails.
    int RecNoOfID(int id);
    // The lowest id above start that continues the run of used ids start+1, start+2, ...
    // (ids at or below start never count); -1 when the check fails.
    int NextFreeID(int start);

    // True when the index may be used; rebuilds it first when it is stale.
    bool CheckIndex();
    // Both index files rewritten from the data file (read as text).
    bool RebuildIndex();
    // The data file rewritten with every line ended by CR LF, through a synced temporary file
    // renamed over it; the file is left untouched on failure.
    static bool NormalizeDataFile(const std::string& fileName);

    // The id of a line: the integer before its first TAB (trimmed), 0 when there is no TAB or
    // the text is not a number.
    static int IDOfLine(const std::string& line);

private:
    struct TIndexEntry {
        int32_t ID;
        int32_t RecNo;
    };

    bool EnsureDataFile();
    bool OpenIndexes();
    void CloseIndexes();

    int64_t IdpSize() const;
    int64_t IdiCount() const;
    int StoredCount() const;
    // offset[n-1]; -1 when n <= 0, the table is closed or n > N + 1.
    int64_t GetOffset(int n);
    bool WriteFileTime(int recordCount);
    void InvalidateFileTime();

    bool ReadEntries(int64_t first, int64_t count, TIndexEntry* out) const;
    bool WriteEntries(int64_t first, int64_t count, const TIndexEntry* in) const;
    // Index of the first .idi entry whose ID is above id: just after the entries with that id,
    // or where an entry with that id keeps the order. -1 when the file cannot be read.
    int64_t FindIndexPos(int32_t id) const;
    // Index of the first .idi entry whose ID is at or above id.
    int64_t LowerBound(int32_t id) const;
    // The binary search behind both: past the entries with that id too when pastEqual.
    int64_t IndexBound(int32_t id, bool pastEqual) const;

    // Rewrites offsets [first, last) into the slots `move` (-1, 0 or +1) places away, adding delta.
    bool RewriteOffsets(int64_t first, int64_t last, int move, int64_t delta);
    // The offsets after an edit of record n in a table of count records: record n changed
    // length by delta, was removed (length bytes), or was inserted (length bytes).
    bool ShiftOffsets(int n, int64_t delta, int count);
    bool RemoveOffset(int n, int64_t length, int count);
    bool InsertOffset(int n, int64_t length, int count);
    bool AddIndexEntry(TIndexEntry entry);
    // Records from entry.RecNo on move up by one, then the entry is placed.
    bool InsertIndexEntry(TIndexEntry entry, int count);
    bool RenumberFrom(int n);
    bool MoveIndexEntry(int32_t oldID, TIndexEntry entry);
    bool RemoveIndexEntry(int n);
    // An edit of this text may go ahead: the table is writable and open, the index usable.
    bool Writable(const std::string& text);
    bool InsertAt(int n, const std::string& text);
    bool ModifyAt(int n, const std::string& text);
    bool DeleteAt(int n);

    std::string tableName_;
    std::string idpName_;
    std::string idiName_;
    uint64_t storedTime_ = 0;
    int idp_ = -1;
    int idi_ = -1;
    bool active_ = false;
    bool needCheckIndex_ = true;
    bool readOnly_ = false;
};

}  // namespace sorvel
