#include "stationdb/TextDB.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/Exception.h"
#include "platform/PascalStr.h"

namespace sorvel {

static_assert(std::endian::native == std::endian::little,
              "the index files are little-endian and read by plain copies");

namespace {

// Every block move goes through one buffer of this size.
constexpr int64_t kMoveBlock = 2048;
// Walks over an index file read and write up to this many entries or offsets at a time: few
// system calls for a long index, a small buffer for a short one.
constexpr int64_t kChunk = 8192;
constexpr int64_t kMaxOffset = INT32_MAX;
// FILETIME counts from 1601-01-01; Unix time from 1970-01-01.
constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;

class TFile {
public:
    explicit TFile(int fd) : fd_(fd) {}
    ~TFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool PRead(int fd, void* buf, int64_t n, int64_t at)
{
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, static_cast<size_t>(n), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        at += got;
        n -= got;
    }
    return true;
}

bool PWrite(int fd, const void* buf, int64_t n, int64_t at)
{
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, static_cast<size_t>(n), at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        at += put;
        n -= put;
    }
    return true;
}

int64_t FdSize(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

// Copies [from, end) to from - distance, front to back.
bool MoveBlockDown(int fd, int64_t from, int64_t end, int64_t distance)
{
    char buf[kMoveBlock];
    for (int64_t pos = from; pos < end; pos += kMoveBlock) {
        const int64_t n = std::min(kMoveBlock, end - pos);
        if (!PRead(fd, buf, n, pos) || !PWrite(fd, buf, n, pos - distance)) return false;
    }
    return true;
}

// Copies [from, end) to from + distance, back to front.
bool MoveBlockUp(int fd, int64_t from, int64_t end, int64_t distance)
{
    char buf[kMoveBlock];
    for (int64_t stop = end; stop > from; stop -= kMoveBlock) {
        const int64_t n = std::min(kMoveBlock, stop - from);
        if (!PRead(fd, buf, n, stop - n) || !PWrite(fd, buf, n, stop - n + distance)) return false;
    }
    return true;
}

// The count bytes before `at` disappear.
bool DeleteBytes(int fd, int64_t at, int64_t count)
{
    const int64_t size = FdSize(fd);
    if (size < 0 || count < 0 || at < count || at > size) return false;
    return MoveBlockDown(fd, at, size, count) && ::ftruncate(fd, size - count) == 0;
}

// A gap of count bytes opens at `at`.
bool InsertBytes(int fd, int64_t at, int64_t count)
{
    const int64_t size = FdSize(fd);
    if (size < 0 || count < 0 || at < 0 || at > size) return false;
    return ::ftruncate(fd, size + count) == 0 && MoveBlockUp(fd, at, size, count);
}

// A damaged index may point past the data: such a record is never read, nor room made for it.
bool WithinFile(int fd, int64_t end)
{
    const int64_t size = FdSize(fd);
    return size >= 0 && end <= size;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

uint64_t GetFileTimeOf(const std::string& fileName, TFileTimeKind kind)
{
    int64_t seconds = 0;
    int64_t nanos = 0;
    if (kind == TFileTimeKind::Creation) {
        // Only statx reports the birth time, and only where the file system keeps it.
        struct statx st {};
        if (::statx(AT_FDCWD, fileName.c_str(), 0, STATX_BTIME, &st) != 0 ||
            !(st.stx_mask & STATX_BTIME))
            return 0;
        seconds = st.stx_btime.tv_sec;
        nanos = st.stx_btime.tv_nsec;
    } else {
        struct stat st {};
        if (::stat(fileName.c_str(), &st) != 0) return 0;
        const timespec& t = kind == TFileTimeKind::LastAccess ? st.st_atim : st.st_mtim;
        seconds = t.tv_sec;
        nanos = t.tv_nsec;
    }
    if (seconds + kFileTimeEpochSeconds < 0) return 0;
    return static_cast<uint64_t>(seconds + kFileTimeEpochSeconds) * 10000000ULL +
           static_cast<uint64_t>(nanos / 100);
}

bool ReadTextLines(const std::string& fileName,
                   const std::function<bool(const std::string& line)>& onLine)
{
    TFile file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    const int64_t size = FdSize(file.Fd());
    if (!file.Ok() || size < 0) return false;

    std::vector<char> buf(64 * 1024);
    std::string line;
    bool inLine = false;  // bytes seen since the last line end
    bool pendingCR = false;
    for (int64_t pos = 0; pos < size;) {
        const ssize_t got =
            ::pread(file.Fd(), buf.data(),
                    static_cast<size_t>(std::min<int64_t>(std::ssize(buf), size - pos)), pos);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buf[i];
            // Ctrl-Z marks the end of text only as the file's last byte; elsewhere it is data.
            if (c == 26 && pos + i == size - 1) break;
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n') {
                    if (!onLine(line)) return true;
                    line.clear();
                    inLine = false;
                    continue;
                }
            }
            inLine = true;
            if (c == '\r') {
                pendingCR = true;
            } else if (c == '\n') {
                if (!onLine(line)) return true;
                line.clear();
                inLine = false;
            } else {
                line.push_back(c);
            }
        }
        pos += got;
    }
    if (inLine) onLine(line);
    return true;
}

TTextTable::TTextTable() = default;

TTextTable::~TTextTable()
{
    CloseIndexes();
}

void TTextTable::SetActive(bool value)
{
    if (value == active_) return;
    if (value) {
        active_ = EnsureDataFile() && OpenIndexes();
    } else {
        CloseIndexes();
        active_ = false;
    }
}

void TTextTable::SetTableName(const std::string& name)
{
    if (name == tableName_) return;
    Close();
    tableName_ = name;
    idpName_ = ChangeFileExt(name, ".idp");
    idiName_ = ChangeFileExt(name, ".idi");
}

bool TTextTable::EnsureDataFile()
{
    if (tableName_.empty()) return false;
    if (FileExists(tableName_)) return true;
    if (readOnly_) return false;
    TFile created(::open(tableName_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return created.Ok() && created.Close();
}

bool TTextTable::OpenIndexes()
{
    if (tableName_.empty()) return false;
    const bool hasIdp = FileExists(idpName_);
    const bool hasIdi = FileExists(idiName_);
    if (readOnly_) {
        if (!hasIdp || !hasIdi) return false;
        idp_ = ::open(idpName_.c_str(), O_RDONLY | O_CLOEXEC);
        idi_ = ::open(idiName_.c_str(), O_RDONLY | O_CLOEXEC);
        if (idp_ >= 0 && idi_ >= 0) return true;
        CloseIndexes();
        return false;
    }
    // One index file without the other cannot be trusted; a table whose index must not be
    // rebuilt stays closed rather than losing the file that is left.
    if (hasIdp != hasIdi && !needCheckIndex_) return false;

    idp_ = ::open(idpName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    idi_ = ::open(idiName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (idp_ < 0 || idi_ < 0) {
        CloseIndexes();
        return false;
    }
    if (hasIdp != hasIdi) {
        active_ = true;
        const bool rebuilt = NormalizeDataFile(tableName_) && RebuildIndex();
        active_ = false;
        if (!rebuilt) {
            CloseIndexes();
            return false;
        }
    }
    return true;
}

void TTextTable::CloseIndexes()
{
    if (idp_ >= 0) ::close(idp_);
    if (idi_ >= 0) ::close(idi_);
    idp_ = idi_ = -1;
}

int64_t TTextTable::IdpSize() const
{
    return FdSize(idp_);
}

int64_t TTextTable::IdiCount() const
{
    const int64_t size = FdSize(idi_);
    return size < 0 ? 0 : size / 8;
}

int TTextTable::StoredCount() const
{
    const int64_t n = (IdpSize() - 12) / 4;
    return static_cast<int>(std::clamp<int64_t>(n, 0, INT32_MAX));
}

int64_t TTextTable::GetOffset(int n)
{
    if (!active_ || n <= 0) return -1;
    const int64_t pos = 4 * static_cast<int64_t>(n - 1);
    if (pos + 4 > IdpSize() - 8) return -1;
    int32_t v = 0;
    if (!PRead(idp_, &v, 4, pos)) return -1;
    return v;
}

bool TTextTable::WriteFileTime(int recordCount)
{
    storedTime_ = GetFileTimeOf(tableName_, TFileTimeKind::LastWrite);
    const int64_t at = 4 * (static_cast<int64_t>(recordCount) + 1);
    return ::ftruncate(idp_, at + 8) == 0 && PWrite(idp_, &storedTime_, 8, at);
}

void TTextTable::InvalidateFileTime()
{
    // A zero stamp never matches a real file time, so the next check rebuilds the index.
    const int64_t size = IdpSize();
    const uint64_t zero = 0;
    if (size >= 8) PWrite(idp_, &zero, 8, size - 8);
}

bool TTextTable::CheckIndex()
{
    if (!needCheckIndex_ || readOnly_) return true;
    if (!active_) return false;
    const int64_t size = IdpSize();
    uint64_t stored = 0;
    const bool haveStamp = size >= 8 && PRead(idp_, &stored, 8, size - 8);
    const uint64_t now = GetFileTimeOf(tableName_, TFileTimeKind::LastWrite);
    if (haveStamp && now != 0 && stored == now) {
        storedTime_ = stored;
        return true;
    }
    // Offsets are counted in bytes of CR LF lines; a file whose line ends could not be made so
    // would be indexed wrongly, so the check fails instead.
    return NormalizeDataFile(tableName_) && RebuildIndex();
}

bool TTextTable::RebuildIndex()
{
    if (!active_ || readOnly_) return false;
    std::vector<int32_t> offsets{0};
    std::vector<TIndexEntry> entries;
    int64_t offset = 0;
    bool tooLarge = false;
    const bool read = ReadTextLines(tableName_, [&](const std::string& line) {
        offset += static_cast<int64_t>(line.size()) + 2;
        if (offset > kMaxOffset) {
            tooLarge = true;
            return false;
        }
        entries.push_back({IDOfLine(line), static_cast<int32_t>(entries.size() + 1)});
        offsets.push_back(static_cast<int32_t>(offset));
        return true;
    });
    if (!read || tooLarge) return false;

    std::stable_sort(entries.begin(), entries.end(),
                     [](const TIndexEntry& a, const TIndexEntry& b) { return a.ID < b.ID; });
    const auto count = static_cast<int64_t>(entries.size());
    return ::ftruncate(idp_, 0) == 0 && ::ftruncate(idi_, 0) == 0 &&
           PWrite(idp_, offsets.data(), 4 * std::ssize(offsets), 0) &&
           WriteEntries(0, count, entries.data()) && WriteFileTime(static_cast<int>(count));
}

bool TTextTable::NormalizeDataFile(const std::string& fileName)
{
    const std::string tmpName = fileName + ".tmp";
    struct stat st {};
    const mode_t mode = ::stat(fileName.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    TFile out(::open(tmpName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!out.Ok()) return false;

    std::string buf;
    int64_t written = 0;
    bool writeOk = true;
    const auto flush = [&] {
        writeOk = writeOk && PWrite(out.Fd(), buf.data(), std::ssize(buf), written);
        written += std::ssize(buf);
        buf.clear();
        return writeOk;
    };
    const bool readOk = ReadTextLines(fileName, [&](const std::string& line) {
        buf += line;
        buf += "\r\n";
        return buf.size() < 64 * 1024 || flush();
    });
    const bool ok = readOk && flush() && ::fsync(out.Fd()) == 0 && out.Close() &&
                    ::rename(tmpName.c_str(), fileName.c_str()) == 0;
    if (!ok) ::unlink(tmpName.c_str());
    return ok;
}

int TTextTable::IDOfLine(const std::string& line)
{
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return 0;
    return StrToIntDef(Trim(std::string_view(line).substr(0, tab)), 0);
}

bool TTextTable::ReadEntries(int64_t first, int64_t count, TIndexEntry* out) const
{
    return count == 0 || PRead(idi_, out, 8 * count, 8 * first);
}

bool TTextTable::WriteEntries(int64_t first, int64_t count, const TIndexEntry* in) const
{
    return count == 0 || PWrite(idi_, in, 8 * count, 8 * first);
}

int64_t TTextTable::IndexBound(int32_t id, bool pastEqual) const
{
    int64_t lo = 0, hi = IdiCount();
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        TIndexEntry e{};
        if (!ReadEntries(mid, 1, &e)) return -1;
        if (e.ID < id || (pastEqual && e.ID == id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int64_t TTextTable::FindIndexPos(int32_t id) const
{
    return IndexBound(id, true);
}

int64_t TTextTable::LowerBound(int32_t id) const
{
    return IndexBound(id, false);
}

bool TTextTable::RewriteOffsets(int64_t first, int64_t last, int move, int64_t delta)
{
    std::vector<int32_t> buf(static_cast<size_t>(std::clamp<int64_t>(last - first, 0, kChunk)));
    const auto rewrite = [&](int64_t from, int64_t n) {
        if (!PRead(idp_, buf.data(), 4 * n, 4 * from)) return false;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t v = buf[i] + delta;
            if (v < 0 || v > kMaxOffset) return false;
            buf[i] = static_cast<int32_t>(v);
        }
        return PWrite(idp_, buf.data(), 4 * n, 4 * (from + move));
    };
    if (move > 0) {  // back to front, so no slot is overwritten before it is read
        for (int64_t stop = last; stop > first; stop -= kChunk) {
            const int64_t n = std::min(kChunk, stop - first);
            if (!rewrite(stop - n, n)) return false;
        }
    } else {
        for (int64_t from = first; from < last; from += kChunk)
            if (!rewrite(from, std::min(kChunk, last - from))) return false;
    }
    return true;
}

bool TTextTable::AddIndexEntry(TIndexEntry entry)
{
    const int64_t p = FindIndexPos(entry.ID);
    return p >= 0 && InsertBytes(idi_, 8 * p, 8) && WriteEntries(p, 1, &entry);
}

bool TTextTable::MoveIndexEntry(int32_t oldID, TIndexEntry entry)
{
    if (oldID == entry.ID) return true;
    // Several records may share an id: the entry to move is the one of this record.
    const int64_t count = IdiCount();
    int64_t q = -1;
    // Few records share an id: a small buffer is enough.
    constexpr int64_t kStep = 64;
    TIndexEntry buf[kStep];
    for (int64_t from = LowerBound(oldID); from >= 0 && from < count && q < 0; from += kStep) {
        const int64_t n = std::min(kStep, count - from);
        if (!ReadEntries(from, n, buf)) return false;
        for (int64_t i = 0; i < n; ++i) {
            if (buf[i].ID != oldID) return false;
            if (buf[i].RecNo == entry.RecNo) {
                q = from + i;
                break;
            }
        }
    }
    if (q < 0) return false;

    const int64_t upper = FindIndexPos(entry.ID);
    if (upper < 0) return false;
    const int64_t t = oldID < entry.ID ? upper - 1 : upper;  // position once q is taken out
    if (t < q && !MoveBlockUp(idi_, 8 * t, 8 * q, 8)) return false;
    if (t > q && !MoveBlockDown(idi_, 8 * (q + 1), 8 * (t + 1), 8)) return false;
    return WriteEntries(t, 1, &entry);
}

bool TTextTable::RemoveIndexEntry(int n)
{
    const int64_t count = IdiCount();
    std::vector<TIndexEntry> buf(static_cast<size_t>(std::min(kChunk, count)));
    int64_t kept = 0;
    bool found = false;
    for (int64_t from = 0; from < count; from += kChunk) {
        const int64_t got = std::min(kChunk, count - from);
        if (!ReadEntries(from, got, buf.data())) return false;
        int64_t out = 0;
        for (int64_t i = 0; i < got; ++i) {
            if (!found && buf[i].RecNo == n) {
                found = true;
                continue;
            }
            if (buf[i].RecNo > n) --buf[i].RecNo;
            buf[out++] = buf[i];
        }
        // Written at or before where this chunk was read: nothing unread is overwritten.
        if (!WriteEntries(kept, out, buf.data())) return false;
        kept += out;
    }
    return found && ::ftruncate(idi_, 8 * kept) == 0;
}

bool TTextTable::ShiftOffsets(int n, int64_t delta, int count)
{
    return delta == 0 || RewriteOffsets(n, count + 1, 0, delta);
}

bool TTextTable::RemoveOffset(int n, int64_t length, int count)
{
    return RewriteOffsets(n + 1, count + 1, -1, -length);
}

bool TTextTable::InsertOffset(int n, int64_t length, int count)
{
    // Slot n-1 keeps the start of the new record; everything from there moves up one slot.
    return RewriteOffsets(n - 1, count + 1, +1, length);
}

bool TTextTable::InsertIndexEntry(TIndexEntry entry, int count)
{
    return (entry.RecNo > count || RenumberFrom(entry.RecNo)) && AddIndexEntry(entry);
}

bool TTextTable::RenumberFrom(int n)
{
    const int64_t count = IdiCount();
    std::vector<TIndexEntry> buf(static_cast<size_t>(std::min(kChunk, count)));
    for (int64_t from = 0; from < count; from += kChunk) {
        const int64_t got = std::min(kChunk, count - from);
        if (!ReadEntries(from, got, buf.data())) return false;
        bool changed = false;
        for (int64_t i = 0; i < got; ++i) {
            if (buf[i].RecNo >= n) {
                ++buf[i].RecNo;
                changed = true;
            }
        }
        if (changed && !WriteEntries(from, got, buf.data())) return false;
    }
    return true;
}

int TTextTable::GetRecordCount()
{
    return CheckIndex() && active_ ? StoredCount() : 0;
}

std::string TTextTable::ReadRecord(int n)
{
    if (!CheckIndex() || !active_ || n < 1 || n > StoredCount()) return {};
    const int64_t o1 = GetOffset(n);
    const int64_t o2 = GetOffset(n + 1);
    if (o1 < 0 || o2 < o1 + 2) return {};
    TFile data(::open(tableName_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!data.Ok())
        throw EFileError("Cannot open file \"" + tableName_ + "\". " + std::strerror(errno));
    if (!WithinFile(data.Fd(), o2)) return {};
    std::string text(static_cast<size_t>(o2 - o1 - 2), '\0');
    if (!PRead(data.Fd(), text.data(), std::ssize(text), o1)) return {};
    return text;
}

std::string TTextTable::ReadRecordByID(int id)
{
    const int n = RecNoOfID(id);
    return n < 0 ? std::string() : ReadRecord(n);
}

int TTextTable::RecNoOfID(int id)
{
    if (!CheckIndex() || !active_) return -1;
    const int64_t p = LowerBound(id);
    TIndexEntry e{};
    if (p < 0 || p >= IdiCount() || !ReadEntries(p, 1, &e) || e.ID != id) return -1;
    return e.RecNo;
}

int TTextTable::NextFreeID(int start)
{
    if (!CheckIndex() || !active_) return -1;
    int64_t v = start;
    const int64_t count = IdiCount();
    std::vector<TIndexEntry> buf(static_cast<size_t>(std::min(kChunk, count)));
    bool gap = false;
    for (int64_t from = FindIndexPos(start); from >= 0 && from < count && !gap; from += kChunk) {
        const int64_t n = std::min(kChunk, count - from);
        if (!ReadEntries(from, n, buf.data())) return -1;
        for (int64_t i = 0; i < n && !gap; ++i) {
            if (buf[i].ID == v + 1)
                v = buf[i].ID;
            else if (buf[i].ID > v)
                gap = true;
        }
    }
    return v + 1 > INT32_MAX ? -1 : static_cast<int>(v + 1);
}

bool TTextTable::Writable(const std::string& text)
{
    return !readOnly_ && !HasLineBreak(text) && CheckIndex() && active_;
}

bool TTextTable::ModifyRecord(int n, const std::string& text)
{
    return Writable(text) && ModifyAt(n, text);
}

bool TTextTable::ModifyRecordByID(int id, const std::string& text)
{
    const int n = RecNoOfID(id);
    return n >= 0 && ModifyRecord(n, text);
}

bool TTextTable::DeleteRecord(int n)
{
    return !readOnly_ && CheckIndex() && active_ && DeleteAt(n);
}

bool TTextTable::AppendRecord(const std::string& text)
{
    return Writable(text) && InsertAt(StoredCount() + 1, text);
}

bool TTextTable::InsertRecord(int n, const std::string& text)
{
    return Writable(text) && InsertAt(n, text);
}

bool TTextTable::ModifyAt(int n, const std::string& text)
{
    const int count = StoredCount();
    if (n < 1 || n > count) return false;
    const int64_t o1 = GetOffset(n);
    const int64_t o2 = GetOffset(n + 1);
    const int64_t end = GetOffset(count + 1);
    const std::string line = text + "\r\n";
    const int64_t newLen = std::ssize(line);
    const int64_t oldLen = o2 - o1;
    const int64_t diff = newLen - oldLen;
    if (o1 < 0 || oldLen < 0 || end < o2 || end + diff > kMaxOffset) return false;

    std::string old;
    {
        TFile data(::open(tableName_.c_str(), O_RDWR | O_CLOEXEC));
        if (!data.Ok() || !WithinFile(data.Fd(), end)) return false;
        old.resize(static_cast<size_t>(oldLen));
        if (!PRead(data.Fd(), old.data(), oldLen, o1)) return false;
        bool written;
        if (diff > 0)
            written =
                InsertBytes(data.Fd(), o2, diff) && PWrite(data.Fd(), line.data(), newLen, o1);
        else if (diff < 0)
            written =
                PWrite(data.Fd(), line.data(), newLen, o1) && DeleteBytes(data.Fd(), o2, -diff);
        else
            written = PWrite(data.Fd(), line.data(), newLen, o1);
        if (!data.Close() || !written) {
            InvalidateFileTime();
            return false;
        }
    }
    const bool indexed = ShiftOffsets(n, diff, count) &&
                         MoveIndexEntry(IDOfLine(old), {IDOfLine(text), n}) && WriteFileTime(count);
    if (!indexed) InvalidateFileTime();
    return indexed;
}

bool TTextTable::DeleteAt(int n)
{
    const int count = StoredCount();
    if (n < 1 || n > count) return false;
    const int64_t o1 = GetOffset(n);
    const int64_t o2 = GetOffset(n + 1);
    if (o1 < 0 || o2 < o1) return false;
    const int64_t len = o2 - o1;
    {
        TFile data(::open(tableName_.c_str(), O_RDWR | O_CLOEXEC));
        if (!data.Ok()) return false;
        const bool removed = DeleteBytes(data.Fd(), o2, len);
        if (!data.Close() || !removed) {
            InvalidateFileTime();
            return false;
        }
    }
    const bool indexed =
        RemoveOffset(n, len, count) && RemoveIndexEntry(n) && WriteFileTime(count - 1);
    if (!indexed) InvalidateFileTime();
    return indexed;
}

bool TTextTable::InsertAt(int n, const std::string& text)
{
    const int count = StoredCount();
    if (n < 1 || n > count + 1 || count == INT32_MAX) return false;
    const int64_t at = GetOffset(n);
    const int64_t end = GetOffset(count + 1);
    const std::string line = text + "\r\n";
    const int64_t len = std::ssize(line);
    if (at < 0 || end < at || end + len > kMaxOffset) return false;
    {
        TFile data(::open(tableName_.c_str(), O_RDWR | O_CLOEXEC));
        if (!data.Ok()) return false;
        const bool written =
            InsertBytes(data.Fd(), at, len) && PWrite(data.Fd(), line.data(), len, at);
        if (!data.Close() || !written) {
            InvalidateFileTime();
            return false;
        }
    }
    const bool indexed = InsertOffset(n, len, count) &&
                         InsertIndexEntry({IDOfLine(text), n}, count) && WriteFileTime(count + 1);
    if (!indexed) InvalidateFileTime();
    return indexed;
}

}  // namespace sorvel
