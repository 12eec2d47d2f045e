#pragma once
// A table of text records, one record per line of a data file, reachable by record number or by
// id without reading the file from the top. Two binary files beside the data file carry the
// index:
//   <name>.idp  int32 offset[0..N] (offset[k] = where line k+1 starts; offset[N] = end of data),
//               then the data file's last-write time as a FILETIME (8 bytes, low half first);
//   <name>.idi  N entries {int32 ID, int32 RecNo}, sorted by ID.
// All little-endian, no header. The index is held in memory once checked and the data file kept
// open; a file replaced on disk is noticed at the next operation. A read asks the file system
// about the files only when something in the table's folder changed since the last check (an
// inotify watch tells, without a path look-up), and the watch only when it was last asked more
// than a millisecond before, so a run of reads is one pread each, and a copy each once the table
// has mapped its data file.
//
// An edit never tears the table, whenever the process dies. A record that keeps its length is
// overwritten in place after its old text was saved in a synced journal (<name>.jnl); opening
// the table puts back what a journal left behind holds. Any other edit writes the new data file
// beside the old one, syncs it and renames it over, and new index files likewise. Either way the
// old stamp is cleared first, so an index that does not belong to the data file beside it is
// rebuilt from it at the next check. An append writes in place behind a marker stamp naming the old
// end, and a check that finds the marker cuts an unfinished append off before rebuilding.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileView.h"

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
    void SetNeedCheckIndex(bool value)
    {
        needCheckIndex_ = value;
        loaded_ = false;
    }

    // A read-only table never creates, rewrites or re-indexes any of its three files: it opens
    // only when the data file and both index files exist, uses the index as it stands and
    // refuses every edit.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value)
    {
        readOnly_ = value;
        loaded_ = false;
    }

    // Number of records; 0 when the check fails.
    int GetRecordCount();
    int RecordCount() { return GetRecordCount(); }

    // Text of record n (1-based) without its line end; empty when n is out of range or the check
    // or the read fails. Throws EFileError when the data file cannot be opened for reading.
    std::string ReadRecord(int n);
    std::string ReadRecordByID(int id);
    // The same into text, whose capacity is kept from read to read; false when nothing was read.
    bool ReadRecordByID(int id, std::string& text);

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

    // The data file the last record read came from (empty before the first read and after a
    // read that found nothing), so a caller can write a record back only into its own table
    // after the table's name has moved on.
    const std::string& LastReadTable() const { return lastReadTable_; }

private:
    struct TIndexEntry {
        int32_t ID;
        int32_t RecNo;
        bool operator==(const TIndexEntry&) const = default;
    };
    // One version of a file: a rename gives a new inode, an edit in place a new time or size.
    struct TFileId {
        bool exists = false;
        uint64_t dev = 0, ino = 0;
        int64_t size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const TFileId&) const = default;
    };
    // The index and data file of one state of the table.
    struct TState {
        std::vector<int32_t> offsets;  // N+1 when N records
        std::vector<TIndexEntry> entries;
    };

    bool Checked() const { return needCheckIndex_ && !readOnly_; }
    bool EnsureDataFile();
    static TFileId FileIdOf(const std::string& name);
    static TFileId FileIdOf(int fd);
    bool PrepareIndexFiles();
    // Reads the index from disk (rebuilding it when it does not belong to the data file) and
    // opens the data file.
    bool Load();
    bool LoadTrusted();
    bool LoadChecked();
    // Whether a trusted index fits the open data file.
    bool DescribesData(const TState& state) const;
    // The index of the open data file, found from its records; empty when they cannot be told.
    TState IndexOfRecords() const;
    void Unload();
    bool OpenData();
    // Closes the data file held (and its view) and holds fd instead.
    void ReplaceData(int fd);
    int StoredCount() const;
    // Without the check: record n's text into text (false and empty when there is none), the
    // record number of id (-1 when absent).
    bool ReadAt(int n, std::string& text);
    // CheckIndex for a read: passes at once while the table's folder stayed quiet since the last
    // check that passed.
    bool ReadyToRead();
    void CloseFolderWatch();
    int FindRecNo(int id) const;
    // offset[n-1]; -1 when n <= 0 or n > N + 1.
    int64_t GetOffset(int n) const;

    // Index of the first entry whose ID is at or above id, or above it when pastEqual.
    size_t IndexBound(int32_t id, bool pastEqual) const;

    // Replaces the table by [0, keepEnd) of the data file, line, [resumeAt, end) and the index
    // next: data file and index files written beside the old ones and renamed over them.
    bool Commit(int64_t keepEnd, const std::string& line, int64_t resumeAt, TState next);
    // Writes line over a record of the same length at `at`: the old record saved in a synced
    // journal first, the index given its new stamp afterwards.
    bool OverwriteInPlace(int64_t at, const std::string& line, TState next);
    // Puts back the bytes of an in-place edit that did not finish and removes its journal; true
    // when there is no journal left.
    bool RollBack();
    // Appends line in place, behind the marker stamp.
    bool CommitAppend(const std::string& line, TState next);
    bool WriteIndexFiles(const TState& state, uint64_t stamp, bool replace);
    void Adopt(TState next);

    // Offsets rising from 0 by a line end at least and ending within the data file; entries
    // numbering records that exist.
    bool IndexSound() const;
    // An edit of this text may go ahead: the table is writable and open, the index usable.
    bool Writable(const std::string& text);
    bool InsertAt(int n, const std::string& text);
    bool ModifyAt(int n, const std::string& text);
    bool DeleteAt(int n);

    std::string tableName_;
    std::string journalName_;  // <name>.jnl while an in-place edit is under way
    std::string idpName_;
    std::string idiName_;
    std::string lastReadTable_;
    TState state_;
    bool loaded_ = false;
    int data_ = -1;
    TFileView dataView_;    // of data_, once a run of reads made it pay
    int readsByCall_ = 0;   // reads of data_ by system call since it was last mapped
    int folderWatch_ = -1;  // inotify on the data file's folder; -1: every read checks
    bool watchedCheckPassed_ = false;
    std::chrono::steady_clock::time_point watchQuietUntil_;
    int dataErrno_ = 0;  // why the data file could not be opened
    TFileId dataId_, idpId_, idiId_;
    bool active_ = false;
    bool needCheckIndex_ = true;
    bool readOnly_ = false;
};

}  // namespace sorvel
