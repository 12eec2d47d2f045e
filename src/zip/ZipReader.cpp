/*
 * Loads the directory of a ZIP archive, whole or split into parts, and unpacks chosen entries into
 * a folder. OpenArchive opens the stream and calls ReadCentralDirectory if no entries are loaded
 * or the file has changed; when the directory is unusable, ScanLocalHeaders can rebuild the list
 * from the entries themselves. entries_ owns the records and sorted_ is a second order over the
 * same objects. ExtractFiles runs UnZipEntries, which selects entries and calls UnZipEntry for
 * them one at a time. Stream, open part, cipher keys and counters are shared members, so the steps
 * of one run cannot be interleaved with another on the same reader.
 */
#include "zip/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/PascalStr.h"
#include "platform/PathResolver.h"
#include "zip/ZipLib.h"
#include "zip/ZipMatch.h"

namespace sorvel {

namespace {

HeadlessZipReaderUI headlessUI;

const char* const kNotAZip = "Not a valid zip file!";
const char* const kPremature = "Premature end of file reached";

// Keeps the final slash: "a/b.zip" gives "a/", and a bare name gives an empty string, which
// callers must read as the current folder.
std::string FolderOf(const std::string& name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string BaseOf(const std::string& name)
{
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool FileExists(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Only for host 3, Unix, do the upper 16 attribute bits hold a file mode that can mark a link.
bool IsLink(const TZipHeaderInfo& e)
{
    return e.HostSystem() == 3 && ((e.ExternalAttributes >> 16) & S_IFMT) == S_IFLNK;
}

// A folder below an open folder, reached without following any link: a link planted in the
// destination can never carry an entry outside it.
int OpenSubFolder(int dirFd, const std::string& part, bool create)
{
    // The result of mkdirat is ignored because the folder often exists already; the open that
    // follows decides.
    if (create) ::mkdirat(dirFd, part.c_str(), 0777);
    return ::openat(dirFd, part.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
}

// Opens the folder rel (parts separated by "/") below root, creating it when asked.
int OpenRelativeFolder(const std::string& root, const std::string& rel, bool create)
{
    // The root is opened without O_NOFOLLOW, so it may itself be a link; the rule against links
    // begins below it.
    int fd = ::open(root.empty() ? "." : root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (fd < 0 && create) {
        ForceDirs(root);
        fd = ::open(root.empty() ? "." : root.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    }
    for (const std::string& part : SplitString(rel, "/")) {
        if (fd < 0) break;
        if (part.empty() || part == ".") continue;
        // The child is opened relative to its parent before the parent is closed, so one
        // descriptor is left after each step. A failure leaves -1 and ends the walk. The caller
        // must close the descriptor it gets back.
        const int next = OpenSubFolder(fd, part, create);
        ::close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

// Answers with the refusing button wherever there is one, so an unattended run declines a
// question: the overwrite prompt in MayReplace asks with MB_YESNO and gets IDNO.
int HeadlessZipReaderUI::ShowMessage(int, const std::string&, uint32_t flags, const std::string&)
{
    switch (flags & 0x0F) {
        case MB_OKCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        case 3:
            return IDCANCEL;  // Yes, No, Cancel
        default:
            return IDOK;
    }
}

// The output of one entry: a temp file beside the target, renamed over it only once the data
// proved good, so a failed entry leaves an existing file as it was.
class TZipReader::TargetFile {
public:
    // Takes over dirFd and closes it in the destructor, so the caller must not. A value of -1 is
    // accepted and left alone.
    TargetFile(int dirFd, std::string name) : dirFd_(dirFd), name_(std::move(name)) {}
    ~TargetFile()
    {
        // Discard must run first, since unlinkat still needs the folder descriptor.
        Discard();
        if (dirFd_ >= 0) ::close(dirFd_);
    }
    bool Create()
    {
        // Shared by all readers in the process and atomic, so threads unpacking into one folder
        // get different numbers.
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
            // Cutting the name to 100 bytes leaves room for the suffix within the usual limit on
            // file names. "a.txt" turns into something like ".a.txt.part123456-0".
            temp_ = "." + name_.substr(0, 100) + ".part" +
                    std::to_string((static_cast<unsigned long long>(tick) ^ ::getpid()) % 1000000) +
                    "-" + std::to_string(counter++);
            fd_ = ::openat(dirFd_, temp_.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            // Only a name already taken is worth another try; a missing permission or a full disk
            // would fail the same way again.
            if (fd_ < 0 && errno != EEXIST) break;
        }
        return fd_ >= 0;
    }
    int Fd() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Renaming inside one folder replaces the old file in a single step. Clearing temp_ afterwards
    // tells Discard that nothing is left to delete; after a failed rename it stays set, so the
    // temp file is removed later.
    bool Commit()
    {
        Close();
        if (temp_.empty()) return false;
        const bool ok = ::renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) == 0;
        if (ok) temp_.clear();
        return ok;
    }
    // May be called repeatedly, and does nothing after a successful Commit.
    void Discard()
    {
        Close();
        if (!temp_.empty()) ::unlinkat(dirFd_, temp_.c_str(), 0);
        temp_.clear();
    }

private:
    int dirFd_;
    std::string name_, temp_;
    int fd_ = -1;
};

TZipReader::TZipReader() : ui_(&headlessUI)
{
    // Has to be set by hand, because TZipHeaderInfo::Assign never copies the OEM mode into
    // scratch_.
    scratch_.OEMConvert = OEMConvert;
}

TZipReader::~TZipReader()
{
    ClearArchive();
}

void TZipReader::SetUI(IZipReaderUI* ui)
{
    // A null argument brings back the headless UI, so ui_ can be called without a test.
    ui_ = ui ? ui : &headlessUI;
}

// Copies settings and handlers by name, so a new option takes part only when it is added here. The
// open stream, the entry lists and the password are left alone.
void TZipReader::Assign(const TZipReader& s)
{
    zipName_ = s.zipName_;
    destDir_ = s.destDir_;
    rootDir_ = s.rootDir_;
    sortMode_ = s.sortMode_;
    RecreateDirs = s.RecreateDirs;
    OverwriteMode = s.OverwriteMode;
    FilesList = s.FilesList;
    RelativePathList = s.RelativePathList;
    DoAll = s.DoAll;
    IncompleteZipMode = s.IncompleteZipMode;
    KeepZipOpen = s.KeepZipOpen;
    DoProcessMessages = s.DoProcessMessages;
    RetainAttributes = s.RetainAttributes;
    ReplaceReadOnly = s.ReplaceReadOnly;
    OnStartUnZipInfo = s.OnStartUnZipInfo;
    OnStartUnZip = s.OnStartUnZip;
    OnEndUnZip = s.OnEndUnZip;
    OnPromptForOverwrite = s.OnPromptForOverwrite;
    OnFilePercentDone = s.OnFilePercentDone;
    OnTotalPercentDone = s.OnTotalPercentDone;
    OnBadPassword = s.OnBadPassword;
    OnBadCRC = s.OnBadCRC;
    OnInCompleteZip = s.OnInCompleteZip;
    OnSkippingFile = s.OnSkippingFile;
    OnUnZipComplete = s.OnUnZipComplete;
    OnGetNextDisk = s.OnGetNextDisk;
}

void TZipReader::SetZipName(const std::string& name)
{
    // Exact comparison: on this file system names differing in case are different files.
    if (name == zipName_) return;
    std::string chosen = name;
    // A final "?" asks the UI for a file, starting in the folder written before it. Canceling
    // throws before the current archive has been dropped.
    if (!name.empty() && name.back() == '?') {
        const std::string folder = FolderOf(name);
        if (!ui_->OpenZipFile("Open a Zip File",
                              "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files "
                              "(*.JAR)|*.jar|All Files (*.*)|*.*",
                              DirExists(folder) && !folder.empty() ? folder : "/", chosen))
            throw EUserCanceled("User canceled setting zip file name.");
    }
    // Must come before the assignment below, because ClearArchive also empties zipName_.
    ClearArchive();
    zipName_ = chosen;
    // Split parts are named from the archive's name without its last extension.
    const std::string file = BaseOf(chosen);
    const auto dot = file.rfind('.');
    // "/a/x.zip" gives "/a/x". A name whose only dot is its first character, such as ".zip", is
    // kept whole.
    baseName_ = dot == std::string::npos || dot == 0
                    ? chosen
                    : chosen.substr(0, chosen.size() - (file.size() - dot));
}

void TZipReader::SetDestDir(const std::string& dir)
{
    std::string value = dir;
    if (dir == "?") {
        std::string folder;
        if (!ui_->SelectFolder(DirExists(destDir_) ? destDir_ + "/" : "", folder))
            throw EUserCanceled("User canceled Set Destination Directory");
        value = folder;
    }
    // Kept without a trailing slash, since extraction adds its own when it joins the names.
    destDir_ = DropTrailingSlash(value);
}

// The closing slash makes the prefix end at a folder boundary: "docs\old" becomes "docs/old/" and
// so does not match "docs/older/". Setting the root replaces whatever RelativePathList held.
void TZipReader::SetRootDir(const std::string& dir)
{
    rootDir_ = dir;
    BackslashToSlash(rootDir_);
    if (!rootDir_.empty() && rootDir_.back() != '/') rootDir_ += '/';
    RelativePathList.clear();
    if (!rootDir_.empty()) RelativePathList.push_back(rootDir_);
}

// sorted_ and view_ borrow the records of entries_, so they are dropped before their owner.
void TZipReader::FreeLists()
{
    sorted_.reset();
    view_ = nullptr;
    entries_.reset();
}

// Forgets the archive's name too; after a failed load a new SetZipName is needed before another
// attempt.
void TZipReader::ClearArchive()
{
    stream_.reset();
    FreeLists();
    endCentral_.Clear();
    junkBytes_ = 0;
    dirDate_ = FileDate{};
    merge_ = false;
    numParts_ = 1;
    partMode_ = 0;
    zipName_.clear();
}

int TZipReader::EntryCount() const
{
    return entries_ ? entries_->Count() : 0;
}

// The index counts in the current view, so after Sort the same number may mean another entry.
// Anything outside 0 to EntryCount() - 1 raises.
TZipHeaderInfo* TZipReader::ViewAt(int index) const
{
    if (index < 0 || index >= EntryCount()) RaiseIndexError(index);
    return View()->Get(index);
}

const TZipHeaderInfo& TZipReader::Entry(int index) const
{
    return *ViewAt(index);
}

std::string TZipReader::GetEntryName(int index) const
{
    const TZipHeaderInfo* e = ViewAt(index);
    return e->Directory() + e->FileName();
}

std::string TZipReader::GetFileName(int index) const
{
    return ViewAt(index)->FileName();
}

bool TZipReader::IsWritableEntry(int index) const
{
    const TZipHeaderInfo& e = *ViewAt(index);
    // Links and names cut at a NUL are refused whatever their path looks like.
    if (e.HasNulInName || IsLink(e)) return false;
    const std::string stored = e.Directory() + e.FileName();
    if (!stored.empty() && !IsSafeRelativeName(stored)) return false;
    // The name is tested again after the root prefix has been taken off, because that can change
    // its nature: with the prefix "a/", the name "a//x" turns into "/x". An empty rest is
    // accepted, being a folder whose whole path was the prefix.
    const std::string rel = RelativeFolder(e) + e.FileName();
    return rel.empty() || IsSafeRelativeName(rel);
}

int TZipReader::HandleMessage(int messageId, const std::string& msg1, uint32_t flags,
                              const std::string& msg2)
{
    // A handler replaces the UI completely; if it leaves the result alone, the answer is 0.
    if (OnHandleMessage) {
        int result = 0;
        OnHandleMessage(*this, messageId, msg1, msg2, flags, result);
        return result;
    }
    return ui_->ShowMessage(messageId, msg1, flags, msg2);
}

// Asks the open handle and not the path, so the date belongs to the file really being read. With
// no stream the default date comes back.
TZipReader::FileDate TZipReader::StreamDate() const
{
    FileDate d;
    struct stat st {};
    if (stream_ && ::fstat(stream_->Handle(), &st) == 0) {
        d.sec = st.st_mtim.tv_sec;
        d.nsec = st.st_mtim.tv_nsec;
        d.size = st.st_size;
    }
    return d;
}

void TZipReader::OpenArchive()
{
    if (!stream_)
        stream_ = std::make_unique<TLFNFileStream>(zipName_, 8192, false, FileMode::OpenRead);
    // A changed time or size makes the loaded entries stale, so the directory is read again.
    // Records and references obtained earlier are then gone.
    if (!entries_ || StreamDate() != dirDate_) ReadCentralDirectory();
}

void TZipReader::CloseArchive()
{
    // Only the stream goes; the entries stay loaded for listing and later runs.
    if (!KeepZipOpen) stream_.reset();
}

void TZipReader::ReadDirectory()
{
    OpenArchive();
    CloseArchive();
}

// Finds the end record, works out the parts, moves to the directory and reads one record after
// another. If a record is bad in a single-file archive, it scans the local headers once and starts
// the loop again in merge mode, laying what central records it can read over the scanned ones.
void TZipReader::ReadCentralDirectory()
{
    ++directoryReads_;
    dirDate_ = StreamDate();
    FreeLists();
    merge_ = false;
    junkBytes_ = 0;
    TStream* stream = stream_.get();
    std::unique_ptr<TLFNFileStream> zfc;

    // Steps 3-5: the end record, in the archive or in its configuration file beside it.
    bool found = endCentral_.FindEndRecord(stream);
    // A directory cannot start on a part after the last one, so such a record is treated as no end
    // record.
    if (found && endCentral_.CentralStartDisk() > endCentral_.ThisDisk()) found = false;
    if (!found) {
        const std::string file = BaseOf(zipName_);
        const auto dot = file.rfind('.');
        const std::string zfcName =
            (dot == std::string::npos ? zipName_
                                      : zipName_.substr(0, zipName_.size() - (file.size() - dot))) +
            ".zfc";
        // For "x.zip" this is "x.zfc", looked at only when the archive has no usable end record.
        // Its directory is read from offset 0, while stream_ stays on the archive for the data.
        if (FileExists(zfcName)) {
            zfc = std::make_unique<TLFNFileStream>(zfcName, 8192, false, FileMode::OpenRead);
            if (endCentral_.FindEndRecord(zfc.get()))
                found = true, stream = zfc.get();
            else
                zfc.reset();
        }
    }
    bool rebuilt = false;
    if (!found) {
        TIncompleteZipMode mode = IncompleteZipMode;
        // The handler can change the mode for this archive alone. Either of the two modes tested
        // below ends in an exception; otherwise the local headers are scanned.
        if (OnInCompleteZip) OnInCompleteZip(*this, mode);
        if (mode == TIncompleteZipMode::izAssumeNotAZip) throw ENotAZipFile(kNotAZip);
        if (mode == TIncompleteZipMode::izAssumeMulti) throw EIncompleteZip("Incomplete Zip File");
        if (!ScanLocalHeaders()) {
            ClearArchive();
            throw EBadZipFile(kNotAZip);
        }
        rebuilt = true;
    }
    if (!rebuilt) {
        // Steps 6-8.
        const uint32_t thisDisk = endCentral_.ThisDisk();
        // The end record sits on the last part, and partNow_ counts from 0. With ThisDisk 2 there
        // are 3 parts, and the open one is number 2.
        partNow_ = zfc ? 0 : static_cast<int>(thisDisk);
        if (thisDisk > 0 && partMode_ == 0) partMode_ = IsRemovableDrive(zipName_) ? 1 : 2;
        if (thisDisk == 0) partMode_ = 0;
        numParts_ = static_cast<int>(std::min<uint32_t>(thisDisk, 0xFFFF)) + 1;
        if (endCentral_.TotalEntries() > 0) {
            if (!zfc && partMode_ != 0 &&
                endCentral_.CentralStartDisk() != static_cast<uint32_t>(partNow_)) {
                // SwapDisk counts from 1, hence the + 1. It replaces stream_, so the local pointer
                // has to be fetched again.
                SwapDisk(static_cast<int>(endCentral_.CentralStartDisk()) + 1);
                stream = stream_.get();
            }
            uint64_t offset = zfc ? 0 : endCentral_.CentralOffset();
            if (!zfc && partMode_ == 0) offset += (junkBytes_ = LeadingJunk(stream));
            // The limit keeps an absurd stored offset from turning negative in the signed cast;
            // the read after it then simply fails.
            stream->Seek(static_cast<int64_t>(std::min<uint64_t>(offset, INT64_MAX / 2)),
                         soFromBeginning);
        }
    }
    if (!entries_ || entries_->Count() == 0) {
        // Duplicates are errors here, so two records naming the same local header make Add throw.
        // The list filled by a scan is kept instead.
        entries_ = std::make_unique<TSortedZip>(TDuplicates::Error);
        view_ = nullptr;
    }

    // Step 10: the central records.
    TZipHeaderInfo* previous = nullptr;
    uint16_t previousExtra = 0;
    const TZipHeaderInfo::NextPartHandler nextPart = [this](TStream* s) {
        return NextPartStream(s);
    };
    // The bound is asked for on each pass because a scan inside the loop replaces the entry count.
    for (uint64_t i = 0; i < endCentral_.TotalEntries(); ++i) {
        YieldToMessages();
        auto record = std::make_unique<TZipHeaderInfo>(OEMConvert);
        const bool multi = partMode_ != 0 && !merge_;
        bool ok = record->ReadCentral(stream, multi ? nextPart : nullptr);
        // Handles a previous record that declares an extra field but does not store it. The skip
        // went too far by that length, so the stream steps back by it and the read is tried once
        // more.
        if (!ok && previous && previousExtra > 0) {
            previous->CentralExtraLength = 0;
            stream->Seek(-static_cast<int64_t>(previousExtra), soFromCurrent);
            ok = record->ReadCentral(stream, multi ? nextPart : nullptr);
        }
        // Cleared before a scan can free the list that the pointer refers to, which also limits
        // the step back to the record just before.
        previous = nullptr;
        if (!ok) {
            // In merge mode running out of central records is no error: the remaining entries keep
            // what their local headers said.
            if (merge_) break;
            if (partMode_ == 0 && ScanLocalHeaders()) {
                stream = stream_.get();
                i = UINT64_MAX;  // the loop's ++ brings it to 0
                continue;
            }
            ClearArchive();
            throw EBadZipFile(kNotAZip);
        }
        const int64_t skip =
            static_cast<int64_t>(record->CentralExtraLength) + record->CommentLength;
        if (merge_) {
            int index = 0;
            if (entries_->Find(record.get(), index) && index < entries_->Count()) {
                TZipHeaderInfo* scanned = entries_->Get(index);
                // The central record supplies the full details, but the offset found by the scan
                // is kept.
                const uint64_t offset = scanned->RelativeOffset();
                scanned->Assign(*record);
                scanned->SetRelativeOffset(offset);
            }
            stream->Seek(skip, soFromCurrent);
            continue;
        }
        // Entries stored at offset 0 behind 4096 bytes of loader stub move to 4096, where their
        // headers really lie.
        if (junkBytes_ > 0) record->SetRelativeOffset(record->RelativeOffset() + junkBytes_);
        TZipHeaderInfo* added = record.get();
        try {
            // The record is released only after Add has returned, so when Add throws on a
            // duplicate the smart pointer still frees it.
            entries_->Add(record.get());
            record.release();
        } catch (const EListError&) {
            if (partMode_ == 0 && ScanLocalHeaders()) {
                stream = stream_.get();
                i = UINT64_MAX;
                continue;
            }
            ClearArchive();
            throw EBadZipFile(kNotAZip);
        }
        // In a split archive the comment is read at once, while its part is open. A single file
        // leaves it to GetFileComment.
        if (partMode_ != 0 && added->CommentLength > 0) {
            stream->Seek(added->CentralExtraLength, soFromCurrent);
            added->Comment.assign(added->CommentLength, '\0');
            stream->ReadExact(added->Comment.data(), added->CommentLength);
            added->CommentRead = true;
        } else {
            stream->Seek(skip, soFromCurrent);
        }
        previous = added;
        previousExtra = added->CentralExtraLength;
    }

    // Steps 11-12.
    if (partMode_ != 0 && endCentral_.CommentLength > 0 && !zfc && partNow_ == numParts_ - 1) {
        // Reached only while the last part is the open one, because EndPosition is a position in
        // that part.
        stream->Seek(endCentral_.EndPosition, soFromBeginning);
        endCentral_.Comment.assign(endCentral_.CommentLength, '\0');
        stream->ReadExact(endCentral_.Comment.data(), endCentral_.CommentLength);
        endCentral_.CommentRead = true;
    }
    // The part open is the one the stream reads (the directory's part, or a later one when the
    // directory ran on), whatever part the end record sits on.
    if (zfc) partNow_ = 0;
    // FreeLists dropped the sorted view, so it is rebuilt for the new entries.
    Sort(sortMode_);
}

uint64_t TZipReader::LeadingJunk(TStream* stream) const
{
    // Bytes put in front of an archive (a loader stub) move every record without changing the
    // offsets stored: the directory then ends where the end record begins, not where it says.
    if (endCentral_.HasZip64) return 0;
    // Moves the stream, so the caller must seek before it reads on.
    const auto sigAt = [stream](uint64_t at) {
        unsigned char sig[4];
        stream->Seek(static_cast<int64_t>(at), soFromBeginning);
        return stream->Read(sig, 4) == 4 && GetLE32(sig) == CentralFileHeaderSig;
    };
    // With the end record at 10000 and a directory of 1000 bytes, the directory starts at 9000; if
    // 4000 is stated, the shift is 5000.
    const int64_t actual = endCentral_.EndPosition - 22 - endCentral_.CentralSize32;
    const uint64_t stated = endCentral_.CentralOffset32;
    if (actual <= 0 || static_cast<uint64_t>(actual) <= stated || sigAt(stated)) return 0;
    // Both places are probed: a signature at the stated offset means no shift, and without one at
    // the computed offset no shift is assumed either.
    return sigAt(static_cast<uint64_t>(actual)) ? static_cast<uint64_t>(actual) - stated : 0;
}

bool TZipReader::Overlapping() const
{
    // Entries whose data run over another entry's header are made to unpack one kernel again
    // and again; no tool writes them.
    std::vector<std::pair<uint64_t, uint64_t>> spans;  // header start, least end
    for (int i = 0; i < EntryCount(); ++i) {
        const TZipHeaderInfo* e = entries_->Get(i);
        // The end counts just the 30 fixed header bytes and the data, leaving out name and extra
        // field, so it is a lower bound. An entry at 0 with 100 bytes reaches at least 130, and a
        // header at 120 would overlap it.
        spans.emplace_back(
            e->RelativeOffset(),
            e->RelativeOffset() + 30 + std::min<uint64_t>(e->CompressedSize(), UINT64_MAX / 4));
    }
    std::sort(spans.begin(), spans.end());
    // Comparing neighbours is enough once sorted: a span that reaches a later header also reaches
    // the one right after its own.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i - 1].second > spans[i].first) return true;
    return false;
}

bool TZipReader::ScanLocalHeaders()
{
    // One scan per directory read. The flag also switches ReadCentralDirectory to merging and
    // prevents an endless round of restarts.
    if (merge_) return false;
    merge_ = true;
    FreeLists();
    TStream* s = stream_.get();
    const std::string file = BaseOf(zipName_);
    const bool exe = file.size() >= 4 && SameText(file.substr(file.size() - 4), ".exe");
    // In an .exe the search begins 14000 bytes in, past the start of the program.
    s->Seek(exe ? 14000 : 0, soFromBeginning);
    static const unsigned char sig[4] = {0x50, 0x4B, 0x03, 0x04};
    for (;;) {
        int matched = 0;
        unsigned char c = 0;
        int64_t count = 0;
        while (matched < 4) {
            if (s->Read(&c, 1) != 1) return false;
            if (++count % 10240 == 0) YieldToMessages();
            // After a mismatch the same byte may begin a new signature, so 50 50 4B 03 04 is still
            // found.
            if (c == sig[matched])
                ++matched;
            else
                matched = (c == sig[0]) ? 1 : 0;
        }
        unsigned char version[2];
        if (s->Read(version, 2) != 2) return false;
        // A high version byte of 10 or more is taken for a chance match in other data, and the
        // search goes on behind it.
        if (version[1] >= 10) continue;
        // Four signature bytes and two version bytes were read, so this returns to the start of
        // the header.
        s->Seek(-6, soFromCurrent);
        break;
    }
    entries_ = std::make_unique<TSortedZip>(TDuplicates::Error);
    view_ = nullptr;
    const int64_t size = s->Size();
    for (;;) {
        auto record = std::make_unique<TZipHeaderInfo>(OEMConvert);
        // The first thing that is no local header ends the walk. ReadLocal leaves the stream
        // there, which is where the central directory of an intact archive begins and where
        // merging starts to read.
        if (!record->ReadLocal(s)) break;
        // The stream stands before the local extra field. A data descriptor counts as 16 bytes:
        // signature, CRC and two 32-bit sizes.
        const uint64_t skip = record->LocalExtraLength + record->CompressedSize() +
                              (record->HasDataDescriptor() ? 16 : 0);
        try {
            entries_->Add(record.get());
            record.release();
        } catch (const EListError&) {
            break;
        }
        const int64_t here = s->Position();
        // Tested before the sum is formed, so a huge declared size stops the walk and cannot
        // overflow the position.
        if (skip > static_cast<uint64_t>(size)) break;
        s->Seek(here + static_cast<int64_t>(skip), soFromBeginning);
    }
    // Describes the result as a one-part archive. With HasZip64 off, a count of 0xFFFF is read as
    // 65535 and not as a marker.
    endCentral_.ThisDisk16 = 0;
    partNow_ = 0;
    endCentral_.HasZip64 = false;
    const int64_t here = s->Position();
    endCentral_.CentralOffset32 = here >= 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(here);
    endCentral_.TotalEntries16 = static_cast<uint16_t>(std::min(entries_->Count(), 0xFFFF));
    numParts_ = 1;
    return true;
}

std::string TZipReader::GetZipComment()
{
    if (endCentral_.CommentLength == 0) return "";
    if (endCentral_.CommentRead) return endCentral_.Comment;
    const bool wasOpen = stream_ != nullptr;
    if (!stream_)
        stream_ = std::make_unique<TLFNFileStream>(zipName_, 8192, false, FileMode::OpenRead);
    // The position is restored afterwards, so a handler may ask for the comment while an entry is
    // being unpacked.
    const int64_t pos = stream_->Position();
    stream_->Seek(endCentral_.EndPosition, soFromBeginning);
    endCentral_.Comment.assign(endCentral_.CommentLength, '\0');
    stream_->ReadExact(endCentral_.Comment.data(), endCentral_.CommentLength);
    endCentral_.CommentRead = true;
    stream_->Seek(pos, soFromBeginning);
    // Closes the stream only if it was opened here; a split archive keeps its part open.
    if (!wasOpen && partMode_ == 0 && !KeepZipOpen) stream_.reset();
    return endCentral_.Comment;
}

std::string TZipReader::GetFileComment(int index)
{
    TZipHeaderInfo* e = ViewAt(index);
    if (e->CommentLength == 0) return "";
    if (e->CommentRead) return e->Comment;
    const bool wasOpen = stream_ != nullptr;
    if (!stream_)
        stream_ = std::make_unique<TLFNFileStream>(zipName_, 8192, false, FileMode::OpenRead);
    const int64_t pos = stream_->Position();
    unsigned char h[46];
    stream_->Seek(e->CentralPosition, soFromBeginning);
    stream_->ReadExact(h, 46);
    // The lengths come from the header as stored, since FileNameLength may count converted
    // characters. The comment then starts at CentralPosition + 46 + name + extra.
    stream_->Seek(static_cast<int64_t>(GetLE16(h + 28)) + GetLE16(h + 30), soFromCurrent);
    e->Comment.assign(e->CommentLength, '\0');
    stream_->ReadExact(e->Comment.data(), e->CommentLength);
    e->CommentRead = true;
    stream_->Seek(pos, soFromBeginning);
    if (!wasOpen && partMode_ == 0 && !KeepZipOpen) stream_.reset();
    return e->Comment;
}

// ByNone needs no second list because entries_ already has archive order.
void TZipReader::Sort(TZipSortMode mode)
{
    sorted_.reset();
    view_ = nullptr;
    sortMode_ = mode;
    if (mode == TZipSortMode::ByNone || !entries_) return;
    sorted_ = std::make_unique<TSortedZip>(TDuplicates::Accept, mode);
    // The records belong to entries_; if this list owned them too, they would be freed twice.
    // Equal names are allowed here, as two entries may share one.
    sorted_->OwnsObjects = false;
    for (int i = 0; i < entries_->Count(); ++i) sorted_->Add(entries_->Get(i));
    view_ = sorted_.get();
}

// Three parts of "x" are named x.z01, x.z02 and x.zip, or in the classic mode x.001, x.002 and
// x.003.
std::string TZipReader::DefaultSplitPartName(const std::string& base, int partNum,
                                             TSplitPartType type) const
{
    char number[16];
    if (BlockMode == TBlockMode::bmClassic) {
        std::snprintf(number, sizeof number, ".%03d", partNum);
        return base + number;
    }
    if (type == TSplitPartType::spLast) return base + ".zip";
    std::snprintf(number, sizeof number, ".z%02d", partNum);
    return base + number;
}

// part counts from 1, partNow_ from 0. The old stream is closed before anything can fail, so after
// an exception no part is open.
void TZipReader::SwapDisk(int part)
{
    stream_.reset();
    if (part < 1 || part > numParts_) throw EFatalUnzipError(kPremature);
    std::string name;
    if (partMode_ == 2 || partMode_ == 0) {
        const TSplitPartType type = part == numParts_ ? TSplitPartType::spLast
                                    : part == 1       ? TSplitPartType::spFirst
                                                      : TSplitPartType::spMiddle;
        name = baseName_;
        if (OnFileNameForSplitPart)
            OnFileNameForSplitPart(*this, name, part, type);
        else
            name = DefaultSplitPartName(baseName_, part, type);
    } else {
        name = zipName_;
        if (OnGetNextDisk) OnGetNextDisk(*this, part, name);
        if (name.empty()) throw EUserCanceled("User canceled loading new disk.");
    }
    stream_ = std::make_unique<TLFNFileStream>(name, 8192, false, FileMode::OpenRead);
    partNow_ = part - 1;
    // The part's date and name replace the archive's, so OpenArchive does not mistake the change
    // of part for a changed archive and read the directory again. baseName_ stays, since the other
    // parts are named from it.
    dirDate_ = StreamDate();
    zipName_ = name;
}

TStream* TZipReader::NextPartStream(TStream*)
{
    if (partNow_ + 1 >= numParts_) return nullptr;
    // The + 2 goes to the next part and converts to counting from 1: with part 0 open, SwapDisk
    // gets 2.
    SwapDisk(partNow_ + 2);
    return stream_.get();
}

// ---- Traditional PKWARE decryption ----

void TZipReader::InitKeys(const std::string& password)
{
    keys_[0] = 0x12345678;
    keys_[1] = 0x23456789;
    keys_[2] = 0x34567890;
    // The password works only by stirring the three fixed start values, so the keys must be set up
    // afresh for each entry and each attempt.
    for (unsigned char c : password) UpdateKeys(c);
}

// The order of the three lines matters: each key mixes in the new value of the one before. The
// table is zlib's CRC table, and the multiplication is meant to wrap at 32 bits.
void TZipReader::UpdateKeys(uint8_t b)
{
    static const z_crc_t* table = get_crc_table();
    keys_[0] = table[(keys_[0] ^ b) & 0xFF] ^ (keys_[0] >> 8);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = table[(keys_[2] ^ (keys_[1] >> 24)) & 0xFF] ^ (keys_[2] >> 8);
}

uint8_t TZipReader::DecryptByte() const
{
    const uint32_t t = (keys_[2] & 0xFFFF) | 2;
    // t is at most 65535, so the product stays below 2^32 and loses no bits.
    return static_cast<uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
}

void TZipReader::DecryptBuffer(unsigned char* buffer, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = buffer[i] ^ DecryptByte();
        // The keys advance with the decrypted byte, so the data must pass through in order and
        // exactly once.
        UpdateKeys(c);
        buffer[i] = c;
    }
}

// Works on a copy, leaving the caller's bytes unchanged, and leaves the keys ready for the first
// data byte. The last byte is the check value; about one wrong password in 256 passes it and is
// noticed only by the CRC.
uint8_t TZipReader::DecryptHeader(const std::string& password, const unsigned char header[12])
{
    unsigned char h[12];
    std::memcpy(h, header, 12);
    InitKeys(password);
    DecryptBuffer(h, 12);
    return h[11];
}

// ---- Extraction ----

int TZipReader::ExtractFiles()
{
    if (destDir_ == "?") return 0;
    ReadDirectory();
    // ReadDirectory may have closed the stream again, so it is reopened for the run.
    OpenArchive();
    int result = 0;
    try {
        result = UnZipEntries();
    } catch (...) {
        CloseArchive();
        throw;
    }
    CloseArchive();
    return result;
}

// Removes the first listed prefix that fits, ignoring case: "docs/" turns "Docs/api/" into "api/".
// Without RecreateDirs the result is empty and files land directly in the destination.
std::string TZipReader::RelativeFolder(const TZipHeaderInfo& e) const
{
    if (!RecreateDirs || e.Directory().empty()) return "";
    std::string p = e.Directory();
    for (const std::string& line : RelativePathList) {
        if (!line.empty() && p.size() >= line.size() && SameText(p.substr(0, line.size()), line)) {
            p.erase(0, line.size());
            break;
        }
    }
    return p;
}

// Declared sizes are clamped so that any number of entries sums without overflow.
static int64_t ClampedSize(uint64_t size)
{
    return static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX / 4));
}

void TZipReader::SkipEntry()
{
    // Takes the entry out of the totals, so progress is measured against what is still to be
    // written.
    totalBytes_ = std::max<int64_t>(0, totalBytes_ - ClampedSize(scratch_.UncompressedSize()));
    --runSelected_;
}

void TZipReader::Skip(TSkipReason reason, const std::string& name, int index)
{
    // The handler is given retry_, which UnZipEntries looks at after the entry to decide whether
    // to run it again.
    if (OnSkippingFile) OnSkippingFile(*this, reason, name, index, retry_);
    SkipEntry();
}

int TZipReader::UnZipEntries()
{
    const bool keepOpen = KeepZipOpen;
    // Keeps CloseArchive from dropping the stream in the middle of the run, for example when a
    // handler calls ReadDirectory.
    KeepZipOpen = true;
    const TZipSortMode savedSort = sortMode_;
    bool resorted = false;
    runCount_ = 0;
    struct RunEnd {
        TZipReader& r;
        bool keepOpen;
        const TZipSortMode& savedSort;
        const bool& resorted;
        // Runs on every way out, exceptions included. It holds references to savedSort and
        // resorted, so it sees a sort change made later. FilesList is emptied, so masks must be
        // set anew for each run. OnUnZipComplete must not throw, because it is called from a
        // destructor.
        ~RunEnd()
        {
            r.inBlock_ = {};
            r.window_ = {};
            r.FilesList.clear();
            if (resorted) r.Sort(savedSort);
            if (r.OnUnZipComplete) r.OnUnZipComplete(r, r.runCount_);
            r.KeepZipOpen = keepOpen;
        }
    } end{*this, keepOpen, savedSort, resorted};

    if (partMode_ == 0 && !merge_ && Overlapping())
        throw EBadZipFile("Overlapping entries: the archive is damaged");
    inBlock_.assign(32768, 0);
    window_.assign(32768, 0);
    if (!destDir_.empty() && !DirExists(destDir_)) ForceDirs(destDir_);
    // A split archive is unpacked in archive order, so parts are opened in turn and not back and
    // forth. Indexes given to handlers follow that order during the run.
    if (endCentral_.ThisDisk() > 0 && sortMode_ != TZipSortMode::ByNone) {
        Sort(TZipSortMode::ByNone);
        resorted = true;
    }
    totalBytes_ = totalDone_ = runWritten_ = 0;
    // Starts from the full count and is lowered for each entry left out.
    runSelected_ = EntryCount();
    for (int i = 0; i < EntryCount(); ++i) {
        YieldToMessages();
        TZipHeaderInfo* e = ViewAt(i);
        e->Selected = DoAll;
        if (e->FileName().empty() && !RecreateDirs) {
            e->Selected = false;
            --runSelected_;
            continue;
        }
        if (!DoAll) {
            // Masks are compared with the whole stored path, so "*.txt" also finds files in
            // folders.
            const std::string name = LowerCase(e->Directory() + e->FileName());
            for (const std::string& mask : FilesList)
                if (IsMatch(mask, name)) {
                    e->Selected = true;
                    break;
                }
        }
        if (e->Selected)
            totalBytes_ =
                std::min<int64_t>(INT64_MAX / 2, totalBytes_ + ClampedSize(e->UncompressedSize()));
        else
            --runSelected_;
    }
    bool stopNow = false;
    if (OnStartUnZipInfo) OnStartUnZipInfo(*this, runSelected_, totalBytes_, stopNow);
    if (runSelected_ > 0 && !stopNow) {
        for (int i = 0; i < EntryCount(); ++i) {
            if (!DoAll && !ViewAt(i)->Selected) continue;
            // Repeats the same entry while a handler or a new password asks for it.
            do {
                UnZipEntry(i);
            } while (retry_);
        }
    }
    return runCount_;
}

bool TZipReader::PasswordAccepted(int index)
{
    // The check byte is the top byte of the CRC, 0xA1 for 0xA1B2C3D4. With a data descriptor the
    // CRC was not yet known when the header was written, so the top byte of the DOS time serves.
    const uint8_t expected = scratch_.HasDataDescriptor()
                                 ? static_cast<uint8_t>((scratch_.DateTime & 0xFFFF) >> 8)
                                 : static_cast<uint8_t>(scratch_.CRC32 >> 24);
    for (;;) {
        unsigned char header[12];
        if (!stream_->ReadExact(header, 12)) throw EFatalUnzipError(kPremature);
        if (DecryptHeader(Password, header) == expected) return true;
        if (!OnBadPassword) return false;
        std::string newPassword = Password;
        OnBadPassword(*this, index, newPassword);
        // An unchanged password means giving up; without this test the loop would not end.
        if (newPassword == Password) return false;
        Password = newPassword;
        // Steps back over the 12 bytes so the next password is tried on the same header. On
        // success the stream stands at the data.
        stream_->Seek(-12, soFromCurrent);
    }
}

bool TZipReader::MayReplace(int index, const std::string& fullName, const struct stat& st)
{
    auto entryDate = [this]() {
        const uint32_t t = scratch_.DateTime & 0xFFFF, d = scratch_.DateTime >> 16;
        DateTimeParts p;
        p.year = static_cast<int>(d >> 9) + 1980;
        p.month = static_cast<int>((d >> 5) & 15);
        p.day = static_cast<int>(d & 31);
        p.hour = static_cast<int>(t >> 11);
        p.minute = static_cast<int>((t >> 5) & 63);
        p.second = static_cast<int>(t & 31) * 2;
        TDateTime out = 0;
        // Unlike the sort order, an impossible date raises here, since there is nothing sensible
        // to compare.
        if (!TryEncodeDateTime(p, out)) throw EConvertError("Invalid argument to date encode");
        return out;
    };
    switch (OverwriteMode) {
        case TUZOverwriteMode::Always:
            return true;
        case TUZOverwriteMode::Never:
            return false;
        case TUZOverwriteMode::ifNewer:
            // Equal times replace nothing in either mode, as both comparisons are strict.
            return CompareSeconds(entryDate(), UnixToLocalDateTime(st.st_mtime)) > 0;
        case TUZOverwriteMode::ifOlder:
            return CompareSeconds(entryDate(), UnixToLocalDateTime(st.st_mtime)) < 0;
        case TUZOverwriteMode::Prompt:
        default: {
            bool overWrite = false;
            std::string name = fullName;
            if (OnPromptForOverwrite) {
                OnPromptForOverwrite(*this, overWrite, index, name);
                return overWrite;
            }
            return HandleMessage(196, "Replace existing file " + scratch_.FileName() + "?",
                                 MB_YESNO, "File Exists Alert") == IDYES;
        }
    }
}

// Checks come first and writing last: name, local header, password, existing file, size limit.
// Only then is the temp file made, so a refused entry leaves nothing behind except perhaps its
// folder.
void TZipReader::UnZipEntry(int index)
{
    retry_ = false;
    scratch_.Assign(*ViewAt(index));
    TZipHeaderInfo& e = scratch_;
    const std::string storedName = e.Directory() + e.FileName();
    const bool folderEntry = e.FileName().empty();

    // Names that would reach outside the destination, and links, are never written.
    if (!IsWritableEntry(index)) {
        Skip(srCreateError, storedName, index);
        return;
    }
    uint16_t localNameLength = 0, localExtraLength = 0;
    if (!folderEntry) {
        if (partMode_ != 0 && e.DiskStart() != static_cast<uint32_t>(partNow_))
            SwapDisk(static_cast<int>(std::min<uint32_t>(e.DiskStart(), 0xFFFF)) + 1);
        if (e.RelativeOffset() > static_cast<uint64_t>(INT64_MAX / 2))
            throw EFatalUnzipError(kPremature);
        stream_->Seek(static_cast<int64_t>(e.RelativeOffset()), soFromBeginning);
        unsigned char local[30];
        if (!stream_->ReadExact(local, 30)) throw EFatalUnzipError(kPremature);
        // Name and extra lengths are taken from the local header, since its extra field may differ
        // in length from the central one.
        localNameLength = GetLE16(local + 26);
        localExtraLength = GetLE16(local + 28);
        stream_->Seek(localNameLength + localExtraLength, soFromCurrent);
    }
    const std::string root = destDir_.empty() ? "." : destDir_;
    const std::string relFolder = RelativeFolder(e);

    if (folderEntry) {
        if (RecreateDirs && !relFolder.empty()) {
            const int fd = OpenRelativeFolder(root, relFolder, true);
            if (fd >= 0) ::close(fd);
        }
        ++runCount_;
        return;
    }

    std::string fullName = root + "/" + relFolder + e.FileName();
    const std::string plannedName = fullName;
    if (OnStartUnZip) {
        bool skip = false;
        OnStartUnZip(*this, index, fullName, skip);
        // A skip asked for by the handler is silent: neither OnSkippingFile nor the totals are
        // touched.
        if (skip) return;
    }
    int dirFd = -1;
    std::string baseName;
    if (fullName == plannedName) {
        // An unchanged name is reached folder by folder without following links.
        dirFd = OpenRelativeFolder(root, relFolder, true);
        baseName = e.FileName();
    } else {
        // A handler chose the name: it is the caller's own path.
        const std::string folder = FolderOf(fullName);
        ForceDirs(folder);
        dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
        baseName = BaseOf(fullName);
    }
    // Created before the checks so that the folder descriptor is closed on every return from here
    // on.
    TargetFile target(dirFd, baseName);
    if (dirFd < 0 || baseName.empty()) {
        Skip(srCreateError, fullName, index);
        return;
    }

    csLeft_ = static_cast<int64_t>(std::min<uint64_t>(e.CompressedSize(), INT64_MAX / 2));
    if (e.Encrypted()) {
        if (!PasswordAccepted(index)) {
            Skip(srBadPassword, fullName, index);
            return;
        }
        // The encryption header is counted in the compressed size but is not part of the data.
        csLeft_ -= 12;
    }
    inputLeft_ = csLeft_;
    outputLeft_ = static_cast<int64_t>(std::min<uint64_t>(e.UncompressedSize(), INT64_MAX / 2));
    declaredSize_ = outputLeft_;

    struct stat st {};
    // A link in the target's place is examined itself and not followed; the later rename replaces
    // the link and leaves the file it points to alone.
    const bool exists = ::fstatat(dirFd, baseName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && OverwriteMode != TUZOverwriteMode::Always && !MayReplace(index, fullName, st)) {
        Skip(srNoOverwrite, fullName, index);
        return;
    }
    if (exists && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR) && !ReplaceReadOnly) {
        Skip(srCreateError, fullName, index);
        return;
    }
    // An entry that says it is larger than the run may still write is refused before anything
    // is written.
    if (declaredSize_ > MaxTotalBytes - runWritten_) {
        // Reports 0 as the computed CRC because nothing was decoded.
        if (OnBadCRC) OnBadCRC(*this, 0, e.CRC32, index);
        return;
    }
    if ((exists && S_ISDIR(st.st_mode)) || !target.Create()) {
        Skip(srCreateError, fullName, index);
        return;
    }

    // Decode into the temp file.
    outFd_ = target.Fd();
    // The decoder state lives in members, so it must be reset here. Clearing the window keeps data
    // of the previous entry from being copied into this one.
    crc_ = 0;
    written_ = 0;
    inPos_ = inCount_ = winPos_ = 0;
    bitBuf_ = 0;
    bitCount_ = 0;
    inputEnded_ = false;
    std::fill(window_.begin(), window_.end(), 0);
    bool decoded = false;
    try {
        // For a header at 1000 with a 5-byte name, no extra field and encryption, the data begin
        // at 1000 + 30 + 5 + 12 = 1047.
        const int64_t dataStart = static_cast<int64_t>(e.RelativeOffset()) + 30 + localNameLength +
                                  localExtraLength + (e.Encrypted() ? 12 : 0);
        stream_->Seek(dataStart, soFromBeginning);
        if (e.Encrypted()) {
            // The keys stand ready after the header check; re-run it for this position.
            unsigned char header[12];
            stream_->Seek(-12, soFromCurrent);
            stream_->ReadExact(header, 12);
            // Sets the keys back to their state before the first data byte.
            DecryptHeader(Password, header);
        }
        Decode();
        decoded = true;
    } catch (const EBiggerThanUncompressed&) {
    } catch (const EDamagedEntry&) {
    } catch (const std::bad_alloc&) {
    } catch (const EZCompressionError&) {
        // With encryption a decoding error may just mean a wrong password that passed the one-byte
        // check, so it leads to another prompt. Without it the error ends the run, and the
        // destructor of target removes the temp file.
        if (!e.Encrypted()) throw;
    } catch (const EFatalUnzipError&) {
        if (!e.Encrypted()) throw;
    }
    outFd_ = -1;
    const uint32_t calcCRC = crc_;
    // The length is compared as well as the CRC, so output of the wrong size is refused.
    const bool good = decoded && calcCRC == e.CRC32 && written_ == declaredSize_;
    if (good) {
        int64_t unixTime = 0;
        if (DosDateTimeToUnix(e.DateTime, unixTime) || unixTime != -1) {
            // Only the modification time is set; UTIME_OMIT leaves the access time. This works on
            // the temp file, so the final name appears with its date in place.
            const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixTime), 0}};
            ::futimens(target.Fd(), times);
        }
        if (RetainAttributes) {
            const uint32_t unixMode = e.ExternalAttributes >> 16;
            if (e.HostSystem() == 3 && unixMode != 0)
                ::fchmod(target.Fd(), unixMode & 0777);  // never setuid, setgid or sticky
            else if (e.ExternalAttributes & 1) {
                struct stat own {};
                // The DOS read-only bit takes away the write bits: 0644 becomes 0444.
                if (::fstat(target.Fd(), &own) == 0) ::fchmod(target.Fd(), own.st_mode & 0555);
            }
        }
        // Flushed before the rename, so the new name does not replace the old file ahead of its
        // data.
        if (FlushFilesOnClose) ::fsync(target.Fd());
    }
    if (!good) {
        // Removes the partial file before a handler is told of the failure.
        target.Discard();
        if (e.Encrypted()) {
            if (OnBadPassword) {
                std::string newPassword = Password;
                OnBadPassword(*this, index, newPassword);
                if (newPassword != Password) {
                    Password = newPassword;
                    // UnZipEntries now runs the entry again from the start with the new password.
                    retry_ = true;
                }
            }
            if (!retry_ && OnSkippingFile)
                OnSkippingFile(*this, srBadPassword, storedName, index, retry_);
        } else if (OnBadCRC) {
            OnBadCRC(*this, calcCRC, e.CRC32, index);
        }
        return;
    }
    if (!target.Commit()) {
        Skip(srCreateError, fullName, index);
        return;
    }
    // Called after the rename, so the handler finds the finished file under its final name.
    if (OnEndUnZip) OnEndUnZip(*this, index, fullName);
    ++runCount_;
}

}  // namespace sorvel
