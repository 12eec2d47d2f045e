#include "stationdb/TextDB.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/PascalStr.h"

namespace sorvel {

static_assert(std::endian::native == std::endian::little,
              "the index files are little-endian and read by plain copies");

namespace {

// Copies between files that the kernel cannot do by itself go through a buffer of this size.
constexpr int64_t kCopyBlock = 1 << 20;

// How long a read trusts the folder's watch after it was last found quiet: a change made
// elsewhere is seen by the reads that come more than this after it.
constexpr std::chrono::milliseconds kWatchQuietFor{1};
// A table read this many times by system calls since its data file was opened is read through a
// view of the file from then on: a run of reads then costs a copy each. Mapping a small table costs
// about as much as this many reads; a single read (a station looked up in a table opened for it)
// never pays for it. Larger files stay on plain reads, so a view never reads in much more than
// a run is likely to touch.
constexpr int kReadsBeforeView = 16;
constexpr int64_t kMaxViewSize = 64 << 20;
// The stamp of an .idp while an append is written in place: the top bit, which no real file time
// has, and the data file's end before the append.
constexpr uint64_t kAppendMark = 1ULL << 63;
constexpr int64_t kMaxOffset = INT32_MAX;
// The head of an edit's journal: the data file it belongs to, where the saved bytes go back and
// the file's size before the edit; the saved bytes follow.
struct TJournalHead {
    char Magic[8];
    uint64_t Dev, Ino;
    int64_t At, Size, Length;
};
constexpr char kJournalMagic[8] = {'S', 'V', 'J', 'N', 'L', '0', '0', '1'};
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
    int Release() { return std::exchange(fd_, -1); }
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

// Copies n bytes at `from` of one file to `to` of another, in the kernel where it can.
bool CopyRange(int in, int64_t from, int out, int64_t to, int64_t n)
{
    while (n > 0) {
        off_t inPos = from, outPos = to;
        const ssize_t got = ::copy_file_range(in, &inPos, out, &outPos, static_cast<size_t>(n), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        from += got;
        to += got;
        n -= got;
    }
    if (n == 0) return true;
    // Not every file system copies by itself; the rest goes through memory.
    std::vector<char> buf(static_cast<size_t>(std::min(kCopyBlock, n)));
    while (n > 0) {
        const int64_t step = std::min<int64_t>(std::ssize(buf), n);
        if (!PRead(in, buf.data(), step, from) || !PWrite(out, buf.data(), step, to)) return false;
        from += step;
        to += step;
        n -= step;
    }
    return true;
}

// The whole file as items of T, read straight into place (a last partial item is dropped, and
// whole tells whether there was none); false when it exists but cannot be read (a missing file
// reads as empty).
template <typename T>
bool ReadItems(const std::string& name, std::vector<T>& out, bool* whole = nullptr)
{
    out.clear();
    if (whole) *whole = true;
    TFile f(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!f.Ok()) return errno == ENOENT;
    const int64_t size = FdSize(f.Fd());
    if (size < 0) return false;
    if (whole) *whole = size % static_cast<int64_t>(sizeof(T)) == 0;
    out.resize(static_cast<size_t>(size) / sizeof(T));
    const auto bytes = static_cast<int64_t>(out.size() * sizeof(T));
    return bytes == 0 || PRead(f.Fd(), out.data(), bytes, 0);
}

bool WriteNewFile(const std::string& name, const std::string& bytes)
{
    TFile f(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return f.Ok() && PWrite(f.Fd(), bytes.data(), std::ssize(bytes), 0) && f.Close();
}

uint64_t FileTimeOf(int64_t seconds, int64_t nanos)
{
    if (seconds + kFileTimeEpochSeconds < 0) return 0;
    return static_cast<uint64_t>(seconds + kFileTimeEpochSeconds) * 10000000ULL +
           static_cast<uint64_t>(nanos / 100);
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
    return FileTimeOf(seconds, nanos);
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
    Unload();
}

TTextTable::TFileId TTextTable::FileIdOf(const std::string& name)
{
    struct stat st {};
    TFileId id;
    if (::stat(name.c_str(), &st) != 0) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

TTextTable::TFileId TTextTable::FileIdOf(int fd)
{
    struct stat st {};
    TFileId id;
    if (fd < 0 || ::fstat(fd, &st) != 0) return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    return id;
}

void TTextTable::SetActive(bool value)
{
    if (value == active_) return;
    Unload();
    if (!value) {
        active_ = false;
        return;
    }
    const bool oneIndexMissing = FileExists(idpName_) != FileExists(idiName_);
    active_ = EnsureDataFile() && (readOnly_ || RollBack()) && PrepareIndexFiles();
    // What an edit killed before its renames left beside the table.
    if (active_ && !readOnly_)
        for (const std::string* name : {&tableName_, &idpName_, &idiName_})
            ::unlink((*name + ".tmp").c_str());
    // An index file without its partner is made again at once, as the table opens.
    if (active_ && Checked() && oneIndexMissing) active_ = Load();
}

void TTextTable::SetTableName(const std::string& name)
{
    if (name == tableName_) return;
    Close();
    tableName_ = name;
    journalName_ = name + ".jnl";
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

bool TTextTable::PrepareIndexFiles()
{
    const bool hasIdp = FileExists(idpName_);
    const bool hasIdi = FileExists(idiName_);
    if (readOnly_)
        return hasIdp && hasIdi && ::access(idpName_.c_str(), R_OK) == 0 &&
               ::access(idiName_.c_str(), R_OK) == 0;
    // One index file without the other cannot be trusted; a table whose index must not be
    // rebuilt stays closed rather than losing the file that is left.
    if (hasIdp != hasIdi && !needCheckIndex_) return false;
    for (const std::string* name : {&idpName_, &idiName_}) {
        TFile f(::open(name->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (!f.Ok()) return false;
    }
    return true;
}

void TTextTable::Unload()
{
    CloseFolderWatch();
    ReplaceData(-1);
    loaded_ = false;
    state_ = TState{};
    lastReadTable_.clear();
}

void TTextTable::ReplaceData(int fd)
{
    dataView_.Unmap();
    readsByCall_ = 0;
    if (data_ >= 0) ::close(data_);
    data_ = fd;
}

bool TTextTable::OpenData()
{
    ReplaceData(::open(tableName_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC));
    dataErrno_ = data_ < 0 ? errno : 0;
    dataId_ = data_ >= 0 ? FileIdOf(data_) : FileIdOf(tableName_);
    return data_ >= 0;
}

bool TTextTable::Load()
{
    loaded_ = false;
    loaded_ = Checked() ? LoadChecked() : LoadTrusted();
    return loaded_;
}

bool TTextTable::LoadTrusted()
{
    idpId_ = FileIdOf(idpName_);
    idiId_ = FileIdOf(idiName_);
    if (readOnly_ && (!idpId_.exists || !idiId_.exists)) return false;
    if (!ReadItems(idpName_, state_.offsets) || !ReadItems(idiName_, state_.entries)) return false;
    // Without its stamp an .idp holds no offsets.
    state_.offsets.resize(state_.offsets.size() >= 3 ? state_.offsets.size() - 2 : 0);
    // A missing data file is reported by the read that needs it.
    if (!OpenData()) return true;
    // A shipped index must still describe the data file beside it: one generation's index read
    // against another's data gives garbage for every record. Such an index is built again here,
    // in memory, from the records themselves.
    if (!DescribesData(state_)) state_ = IndexOfRecords();
    return true;
}

bool TTextTable::DescribesData(const TState& state) const
{
    const auto& offsets = state.offsets;
    if (offsets.empty() || offsets.front() != 0 || offsets.back() != dataId_.size ||
        state.entries.size() + 1 != offsets.size() ||
        !std::is_sorted(offsets.begin(), offsets.end()))
        return false;
    const auto count = static_cast<int32_t>(state.entries.size());
    return std::all_of(state.entries.begin(), state.entries.end(),
                       [count](const TIndexEntry& e) { return e.RecNo >= 1 && e.RecNo <= count; });
}

TTextTable::TState TTextTable::IndexOfRecords() const
{
    // A stored record may hold enciphered bytes, CR LF among them, so a record ends only at a
    // CR LF followed by the end or by the next record's id and TAB.
    TState next;
    if (dataId_.size <= 0 || dataId_.size > INT32_MAX) return next;
    std::string data(static_cast<size_t>(dataId_.size), '\0');
    if (!PRead(data_, data.data(), dataId_.size, 0)) return next;
    auto startsRecord = [&data](size_t at) {
        size_t digits = at;
        while (digits < data.size() && data[digits] >= '0' && data[digits] <= '9') ++digits;
        return at == data.size() || (digits > at && digits < data.size() && data[digits] == '\t');
    };
    next.offsets.push_back(0);
    size_t start = 0;
    for (size_t at = data.find("\r\n"); at != std::string::npos; at = data.find("\r\n", at + 1)) {
        if (!startsRecord(at + 2)) continue;
        next.entries.push_back({IDOfLine(data.substr(start, at - start)),
                                static_cast<int32_t>(next.entries.size() + 1)});
        next.offsets.push_back(static_cast<int32_t>(at + 2));
        start = at + 2;
    }
    if (start != data.size()) return TState{};
    std::stable_sort(next.entries.begin(), next.entries.end(),
                     [](const TIndexEntry& a, const TIndexEntry& b) { return a.ID < b.ID; });
    return next;
}

bool TTextTable::LoadChecked()
{
    std::vector<int32_t> idp;  // offsets, then the stamp's two halves
    std::vector<TIndexEntry> idi;
    bool idpWhole = false, idiWhole = false;
    if (!OpenData() || !ReadItems(idpName_, idp, &idpWhole) || !ReadItems(idiName_, idi, &idiWhole))
        return false;
    const uint64_t now = FileTimeOf(dataId_.mtimeSec, dataId_.mtimeNsec);
    if (idp.size() >= 3 && idpWhole) {
        const uint64_t stamp = static_cast<uint32_t>(idp[idp.size() - 2]) |
                               (uint64_t{static_cast<uint32_t>(idp.back())} << 32);
        idp.resize(idp.size() - 2);
        if (now != 0 && stamp == now && idiWhole && idi.size() + 1 == idp.size() &&
            idp.front() == 0 && idp.back() == dataId_.size) {
            state_.offsets = std::move(idp);
            state_.entries = std::move(idi);
            return true;
        }
        // An append that did not finish: the data file goes back to where it ended before.
        if (stamp == (kAppendMark | static_cast<uint64_t>(idp.back())) &&
            idp.back() <= dataId_.size && ::ftruncate(data_, idp.back()) != 0)
            return false;
    }
    // Offsets are counted in bytes of CR LF lines; a file whose line ends could not be made so
    // would be indexed wrongly, so the check fails instead.
    return NormalizeDataFile(tableName_) && RebuildIndex();
}

int TTextTable::StoredCount() const
{
    return static_cast<int>(std::max<size_t>(state_.offsets.size(), 1) - 1);
}

int64_t TTextTable::GetOffset(int n) const
{
    if (n <= 0 || static_cast<size_t>(n) > state_.offsets.size()) return -1;
    return state_.offsets[static_cast<size_t>(n - 1)];
}

bool TTextTable::CheckIndex()
{
    if (!active_) return false;
    // A checked index carries the data file's stamp, so the data file tells. A trusted one is
    // replaced with its data (the .idi first, the .idp last): data file and .idp tell.
    if (loaded_ && FileIdOf(tableName_) == dataId_ && (Checked() || FileIdOf(idpName_) == idpId_))
        return true;
    return Load();
}

bool TTextTable::RebuildIndex()
{
    if (!active_ || readOnly_) return false;
    loaded_ = false;
    if (!OpenData()) return false;
    TState next;
    next.offsets.push_back(0);
    int64_t offset = 0;
    bool tooLarge = false;
    const bool read = ReadTextLines(tableName_, [&](const std::string& line) {
        offset += static_cast<int64_t>(line.size()) + 2;
        if (offset > kMaxOffset) {
            tooLarge = true;
            return false;
        }
        next.entries.push_back({IDOfLine(line), static_cast<int32_t>(next.entries.size() + 1)});
        next.offsets.push_back(static_cast<int32_t>(offset));
        return true;
    });
    if (!read || tooLarge) return false;
    std::stable_sort(next.entries.begin(), next.entries.end(),
                     [](const TIndexEntry& a, const TIndexEntry& b) { return a.ID < b.ID; });
    // The .idi goes first: until the .idp with the new stamp is in place, the old stamp does not
    // match and the next check builds both again.
    if (!WriteIndexFiles(next, FileTimeOf(dataId_.mtimeSec, dataId_.mtimeNsec), true)) return false;
    Adopt(std::move(next));
    return true;
}

bool TTextTable::WriteIndexFiles(const TState& state, uint64_t stamp, bool replace)
{
    std::string idp(4 * state.offsets.size() + 8, '\0');
    if (!state.offsets.empty()) std::memcpy(idp.data(), state.offsets.data(), idp.size() - 8);
    std::memcpy(idp.data() + idp.size() - 8, &stamp, 8);
    std::string idi(8 * state.entries.size(), '\0');
    if (!idi.empty()) std::memcpy(idi.data(), state.entries.data(), idi.size());
    const std::string idpTmp = idpName_ + ".tmp", idiTmp = idiName_ + ".tmp";
    bool ok = WriteNewFile(idiTmp, idi) && WriteNewFile(idpTmp, idp);
    if (ok && replace)
        ok = ::rename(idiTmp.c_str(), idiName_.c_str()) == 0 &&
             ::rename(idpTmp.c_str(), idpName_.c_str()) == 0;
    if (!ok || replace) {
        ::unlink(idiTmp.c_str());
        ::unlink(idpTmp.c_str());
    }
    return ok;
}

void TTextTable::Adopt(TState next)
{
    state_ = std::move(next);
    dataId_ = FileIdOf(data_);
    idpId_ = FileIdOf(idpName_);
    idiId_ = FileIdOf(idiName_);
    loaded_ = true;
    // The edit's own events are still on the watch: the next read takes them and checks again.
    watchedCheckPassed_ = false;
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

size_t TTextTable::IndexBound(int32_t id, bool pastEqual) const
{
    const auto& e = state_.entries;
    const auto it =
        pastEqual ? std::upper_bound(e.begin(), e.end(), id,
                                     [](int32_t v, const TIndexEntry& x) { return v < x.ID; })
                  : std::lower_bound(e.begin(), e.end(), id,
                                     [](const TIndexEntry& x, int32_t v) { return x.ID < v; });
    return static_cast<size_t>(it - e.begin());
}

int TTextTable::GetRecordCount()
{
    return CheckIndex() ? StoredCount() : 0;
}

std::string TTextTable::ReadRecord(int n)
{
    std::string text;
    lastReadTable_.clear();
    if (ReadyToRead()) ReadAt(n, text);
    return text;
}

bool TTextTable::ReadyToRead()
{
    // Whatever changes the table's files on disk (an edit in place, a new time, a file renamed
    // over one of them) leaves an event on the folder's watch before it returns; while there is
    // none, the index that passed the last check still belongs to the data file. Asking the watch
    // is a system call that costs as much as the read itself, and reads come in runs (a group's
    // stations one after another), so a quiet answer is trusted for a moment.
    if (watchedCheckPassed_ && loaded_ && folderWatch_ >= 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now < watchQuietUntil_) return true;
        char events[4096];
        if (::read(folderWatch_, events, sizeof events) < 0 && errno == EAGAIN) {
            watchQuietUntil_ = now + kWatchQuietFor;
            return true;
        }
    }
    watchedCheckPassed_ = false;
    // Armed (and emptied) before the check, so a change during it is seen by the next read.
    if (folderWatch_ < 0) folderWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch_ >= 0) {
        const std::string folder = tableName_.substr(0, tableName_.find_last_of('/') + 1);
        constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                      IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF;
        char events[4096];
        if (::inotify_add_watch(folderWatch_, folder.empty() ? "." : folder.c_str(), kChanges) < 0)
            CloseFolderWatch();
        else
            while (::read(folderWatch_, events, sizeof events) > 0) {
            }
    }
    watchedCheckPassed_ = CheckIndex();
    watchQuietUntil_ = std::chrono::steady_clock::now() + kWatchQuietFor;
    return watchedCheckPassed_;
}

void TTextTable::CloseFolderWatch()
{
    if (folderWatch_ >= 0) ::close(folderWatch_);
    folderWatch_ = -1;
    watchedCheckPassed_ = false;
}

bool TTextTable::ReadAt(int n, std::string& text)
{
    text.clear();
    if (n < 1 || n > StoredCount()) return false;
    const int64_t o1 = GetOffset(n);
    const int64_t o2 = GetOffset(n + 1);
    if (o1 < 0 || o2 < o1 + 2) return false;
    if (data_ < 0)
        throw EFileError("Cannot open file \"" + tableName_ + "\". " + std::strerror(dataErrno_));
    // A damaged index may point past the data: such a record is never read.
    if (o2 > dataId_.size) return false;
    text.resize(static_cast<size_t>(o2 - o1 - 2));
    if (!dataView_.Copy(o1, std::ssize(text), text.data())) {
        if (!PRead(data_, text.data(), std::ssize(text), o1)) {
            text.clear();
            return false;
        }
        // The view is made of the file as it is now, so an append in place that left it short
        // of the newest records is mapped again too.
        if (++readsByCall_ >= kReadsBeforeView) {
            readsByCall_ = 0;
            if (dataId_.size <= kMaxViewSize) dataView_.Map(data_, dataId_.size);
        }
    }
    lastReadTable_ = tableName_;
    return true;
}

std::string TTextTable::ReadRecordByID(int id)
{
    std::string text;
    ReadRecordByID(id, text);
    return text;
}

bool TTextTable::ReadRecordByID(int id, std::string& text)
{
    text.clear();
    lastReadTable_.clear();
    return ReadyToRead() && ReadAt(FindRecNo(id), text);
}

int TTextTable::RecNoOfID(int id)
{
    return CheckIndex() ? FindRecNo(id) : -1;
}

int TTextTable::FindRecNo(int id) const
{
    // Ids are given out in runs from the table's first, so the entry of an id mostly sits that
    // many places in: one look before the search (the first entry of the id, as the search finds).
    const auto& e = state_.entries;
    if (!e.empty()) {
        const int64_t guess = int64_t{id} - e.front().ID;
        if (guess >= 0 && guess < std::ssize(e) && e[guess].ID == id &&
            (guess == 0 || e[guess - 1].ID < id))
            return e[guess].RecNo;
    }
    const size_t p = IndexBound(id, false);
    if (p >= state_.entries.size() || state_.entries[p].ID != id) return -1;
    return state_.entries[p].RecNo;
}

int TTextTable::NextFreeID(int start)
{
    if (!CheckIndex()) return -1;
    int64_t v = start;
    const auto& e = state_.entries;
    for (size_t i = IndexBound(start, true); i < e.size(); ++i) {
        if (e[i].ID == v + 1)
            v = e[i].ID;
        else if (e[i].ID > v)
            break;
    }
    return v + 1 > INT32_MAX ? -1 : static_cast<int>(v + 1);
}

bool TTextTable::IndexSound() const
{
    // An edit moves every offset after it and renumbers every entry: each must say what the
    // data file holds, or the edit would copy ranges that are not there.
    const auto& o = state_.offsets;
    if (o.empty() || o.front() != 0 || o.back() > dataId_.size) return false;
    for (size_t k = 1; k < o.size(); ++k)
        if (o[k] < int64_t{o[k - 1]} + 2) return false;
    const auto count = static_cast<int32_t>(o.size() - 1);
    return std::all_of(state_.entries.begin(), state_.entries.end(),
                       [&](const TIndexEntry& e) { return e.RecNo >= 1 && e.RecNo <= count; });
}

bool TTextTable::Writable(const std::string& text)
{
    if (readOnly_ || HasLineBreak(text) || !CheckIndex() || data_ < 0) return false;
    // A damaged index of a checked table is built anew from the data file; a trusted one (its
    // records may hold line breaks) cannot be, and is not edited.
    return IndexSound() || (Checked() && RebuildIndex() && IndexSound());
}

bool TTextTable::ModifyRecord(int n, const std::string& text)
{
    return Writable(text) && ModifyAt(n, text);
}

bool TTextTable::ModifyRecordByID(int id, const std::string& text)
{
    // The record is looked up in the index the edit will use, after any rebuild.
    if (!Writable(text)) return false;
    const int n = FindRecNo(id);
    return n >= 0 && ModifyAt(n, text);
}

bool TTextTable::DeleteRecord(int n)
{
    return Writable({}) && DeleteAt(n);
}

bool TTextTable::AppendRecord(const std::string& text)
{
    return Writable(text) && InsertAt(StoredCount() + 1, text);
}

bool TTextTable::InsertRecord(int n, const std::string& text)
{
    return Writable(text) && InsertAt(n, text);
}

bool TTextTable::Commit(int64_t keepEnd, const std::string& line, int64_t resumeAt, TState next)
{
    const int64_t end = state_.offsets.back();
    struct stat st {};
    if (::fstat(data_, &st) != 0 || st.st_size < end) return false;
    // A record that keeps its length (statistics written back, as a rule) is overwritten in
    // place. Moving the rest of the file in place as well would write it twice (journal and
    // file) and sync twice: no faster than writing the file anew.
    if (st.st_size == end && std::ssize(line) == resumeAt - keepEnd)
        return OverwriteInPlace(keepEnd, line, std::move(next));
    const std::string dataTmp = tableName_ + ".tmp";
    const mode_t mode = st.st_mode & 07777;
    TFile out(::open(dataTmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!out.Ok()) return false;
    const int64_t len = std::ssize(line);
    bool ok = ::fchmod(out.Fd(), mode) == 0 && CopyRange(data_, 0, out.Fd(), 0, keepEnd) &&
              PWrite(out.Fd(), line.data(), len, keepEnd) &&
              CopyRange(data_, resumeAt, out.Fd(), keepEnd + len, end - resumeAt) &&
              ::fsync(out.Fd()) == 0;
    const TFileId newId = FileIdOf(out.Fd());
    ok = ok && newId.exists &&
         WriteIndexFiles(next, FileTimeOf(newId.mtimeSec, newId.mtimeNsec), false);
    if (!ok) {
        ::unlink(dataTmp.c_str());
        return false;
    }
    // From here on the old index is never trusted again: its stamp goes first, so whichever
    // rename a crash stops before, the next check rebuilds the index from the data file.
    {
        TFile idp(::open(idpName_.c_str(), O_WRONLY | O_CLOEXEC));
        const int64_t size = FdSize(idp.Fd());
        const uint64_t zero = 0;
        if (size >= 8) PWrite(idp.Fd(), &zero, 8, size - 8);
    }
    loaded_ = false;
    if (::rename((idiName_ + ".tmp").c_str(), idiName_.c_str()) != 0 ||
        ::rename(dataTmp.c_str(), tableName_.c_str()) != 0) {
        ::unlink(dataTmp.c_str());
        ::unlink((idpName_ + ".tmp").c_str());
        ::unlink((idiName_ + ".tmp").c_str());
        return false;
    }
    ReplaceData(out.Release());
    // The edit is in the data file now; an index left unrenamed is rebuilt by the next check.
    if (::rename((idpName_ + ".tmp").c_str(), idpName_.c_str()) != 0) return true;
    Adopt(std::move(next));
    return true;
}

bool TTextTable::OverwriteInPlace(int64_t at, const std::string& line, TState next)
{
    const int64_t len = std::ssize(line);
    const TFileId id = FileIdOf(data_);
    TJournalHead head{};
    std::memcpy(head.Magic, kJournalMagic, sizeof head.Magic);
    head.Dev = id.dev;
    head.Ino = id.ino;
    head.At = at;
    head.Size = state_.offsets.back();
    head.Length = len;
    std::string journal(sizeof head + static_cast<size_t>(len), '\0');
    std::memcpy(journal.data(), &head, sizeof head);
    {
        TFile out(::open(journalName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // The data file is touched only once its old bytes are safely in the journal.
        if (!id.exists || !out.Ok() || !PRead(data_, journal.data() + sizeof head, len, at) ||
            !PWrite(out.Fd(), journal.data(), std::ssize(journal), 0) ||
            ::fdatasync(out.Fd()) != 0 || !out.Close()) {
            ::unlink(journalName_.c_str());
            return false;
        }
    }
    // The old stamp goes first: a check after a crash rebuilds the index from the data file,
    // rolled back or not.
    TFile idp(::open(idpName_.c_str(), O_WRONLY | O_CLOEXEC));
    const int64_t idpSize = FdSize(idp.Fd());
    const uint64_t zero = 0;
    if (idpSize >= 8) PWrite(idp.Fd(), &zero, 8, idpSize - 8);
    loaded_ = false;
    if (!PWrite(data_, line.data(), len, at) || ::fdatasync(data_) != 0) {
        RollBack();
        return false;
    }
    // The edit is in the data file now; an index left without its stamp is rebuilt by the next
    // check.
    ::unlink(journalName_.c_str());
    const TFileId newId = FileIdOf(data_);
    if (!newId.exists) return true;
    const uint64_t stamp = FileTimeOf(newId.mtimeSec, newId.mtimeNsec);
    // The offsets stay as they are; so do the ids, unless the record's id changed.
    const bool sameIds = next.entries == state_.entries;
    if (sameIds ? idpSize == 4 * std::ssize(next.offsets) + 8 &&
                      PWrite(idp.Fd(), &stamp, 8, idpSize - 8)
                : WriteIndexFiles(next, stamp, true))
        Adopt(std::move(next));
    return true;
}

bool TTextTable::RollBack()
{
    TFile journal(::open(journalName_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!journal.Ok()) return errno == ENOENT;
    loaded_ = false;
    TJournalHead head{};
    const int64_t size = FdSize(journal.Fd());
    const auto headSize = static_cast<int64_t>(sizeof head);
    // A journal cut short was being written: the data file was not touched yet.
    if (size >= headSize && PRead(journal.Fd(), &head, headSize, 0) &&
        std::memcmp(head.Magic, kJournalMagic, sizeof head.Magic) == 0 && head.Length >= 0 &&
        head.At >= 0 && size == headSize + head.Length) {
        TFile data(::open(tableName_.c_str(), O_RDWR | O_CLOEXEC));
        const TFileId id = FileIdOf(data.Fd());
        // A journal of a data file since replaced is only removed.
        if (id.exists && id.dev == head.Dev && id.ino == head.Ino) {
            std::vector<char> old(static_cast<size_t>(head.Length));
            if (!PRead(journal.Fd(), old.data(), head.Length, headSize) ||
                !PWrite(data.Fd(), old.data(), head.Length, head.At) ||
                ::ftruncate(data.Fd(), head.Size) != 0 || ::fdatasync(data.Fd()) != 0)
                return false;
        }
    }
    return ::unlink(journalName_.c_str()) == 0;
}

bool TTextTable::CommitAppend(const std::string& line, TState next)
{
    const int64_t end = state_.offsets.back();
    const uint64_t mark = kAppendMark | static_cast<uint64_t>(end);
    TFile idp(::open(idpName_.c_str(), O_WRONLY | O_CLOEXEC));
    // Only over an index that is the one held, and a data file that ends where it says.
    if (FdSize(idp.Fd()) != 4 * std::ssize(state_.offsets) + 8 || FdSize(data_) != end)
        return Commit(end, line, end, std::move(next));
    loaded_ = false;
    // The marker names the old end: a check that finds it cuts off what was appended.
    if (!PWrite(idp.Fd(), &mark, 8, FdSize(idp.Fd()) - 8) ||
        !PWrite(data_, line.data(), std::ssize(line), end) || ::fdatasync(data_) != 0)
        return false;
    const TFileId newId = FileIdOf(data_);
    if (!newId.exists || !WriteIndexFiles(next, FileTimeOf(newId.mtimeSec, newId.mtimeNsec), true))
        return false;
    Adopt(std::move(next));
    return true;
}

bool TTextTable::ModifyAt(int n, const std::string& text)
{
    const int count = StoredCount();
    if (n < 1 || n > count) return false;
    const int64_t o1 = GetOffset(n);
    const int64_t o2 = GetOffset(n + 1);
    const int64_t end = GetOffset(count + 1);
    const std::string line = text + "\r\n";
    const int64_t diff = std::ssize(line) - (o2 - o1);
    if (o1 < 0 || o2 < o1 + 2 || end < o2 || end + diff > kMaxOffset || end > dataId_.size)
        return false;
    std::string old(static_cast<size_t>(o2 - o1 - 2), '\0');
    if (!PRead(data_, old.data(), std::ssize(old), o1)) return false;

    TState next = state_;
    for (size_t k = static_cast<size_t>(n); k < next.offsets.size(); ++k)
        next.offsets[k] = static_cast<int32_t>(next.offsets[k] + diff);
    const int32_t oldID = IDOfLine(old), newID = IDOfLine(text);
    if (oldID != newID) {
        // Several records may share an id: the entry to move is the one of this record.
        auto& e = next.entries;
        size_t q = IndexBound(oldID, false);
        while (q < e.size() && e[q].ID == oldID && e[q].RecNo != n) ++q;
        if (q >= e.size() || e[q].ID != oldID) return false;
        e.erase(e.begin() + static_cast<std::ptrdiff_t>(q));
        const auto at = std::upper_bound(e.begin(), e.end(), newID,
                                         [](int32_t v, const TIndexEntry& x) { return v < x.ID; });
        e.insert(at, {newID, n});
    }
    return Commit(o1, line, o2, std::move(next));
}

bool TTextTable::DeleteAt(int n)
{
    const int count = StoredCount();
    if (n < 1 || n > count) return false;
    const int64_t o1 = GetOffset(n);
    const int64_t o2 = GetOffset(n + 1);
    if (o1 < 0 || o2 < o1) return false;
    const int64_t len = o2 - o1;

    TState next;
    next.offsets.reserve(state_.offsets.size() - 1);
    for (size_t k = 0; k < state_.offsets.size(); ++k) {
        if (k == static_cast<size_t>(n)) continue;
        next.offsets.push_back(
            static_cast<int32_t>(state_.offsets[k] - (k > static_cast<size_t>(n) ? len : 0)));
    }
    next.entries.reserve(state_.entries.size());
    bool found = false;
    for (TIndexEntry e : state_.entries) {
        if (!found && e.RecNo == n) {
            found = true;
            continue;
        }
        if (e.RecNo > n) --e.RecNo;
        next.entries.push_back(e);
    }
    return found && Commit(o1, {}, o2, std::move(next));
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

    TState next = state_;
    // Slot n-1 keeps the start of the new record; everything from there moves up one slot.
    next.offsets.insert(next.offsets.begin() + n, static_cast<int32_t>(at));
    for (size_t k = static_cast<size_t>(n); k < next.offsets.size(); ++k)
        next.offsets[k] = static_cast<int32_t>(next.offsets[k] + len);
    auto& e = next.entries;
    for (TIndexEntry& x : e)
        if (x.RecNo >= n) ++x.RecNo;
    const int32_t id = IDOfLine(text);
    e.insert(std::upper_bound(e.begin(), e.end(), id,
                              [](int32_t v, const TIndexEntry& x) { return v < x.ID; }),
             {id, n});
    if (n == count + 1) return CommitAppend(line, std::move(next));
    return Commit(at, line, at, std::move(next));
}

}  // namespace sorvel
