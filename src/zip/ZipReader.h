#pragma once
// The ZIP reader: reads an archive's directory (end record, zip64 records, central directory),
// keeps one record per entry, and extracts the entries below a destination folder, decrypting
// and following split parts where the archive asks for it. Only reading: nothing writes an
// archive. One thread uses a reader at a time; readers share nothing.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "zip/ZipCntn.h"
#include "zip/ZipObj.h"
#include "zip/ZipSStrm.h"

namespace sorvel {

SORVEL_EXCEPTION(EZipReaderException, Exception);
SORVEL_EXCEPTION(EBadZipFile, EZipReaderException);
SORVEL_EXCEPTION(EIncompleteZip, EZipReaderException);
SORVEL_EXCEPTION(ENotAZipFile, EZipReaderException);
SORVEL_EXCEPTION(EFatalUnzipError, EZipReaderException);
SORVEL_EXCEPTION(EUserCanceled, EZipReaderException);
SORVEL_EXCEPTION(EBiggerThanUncompressed, EZipReaderException);
SORVEL_EXCEPTION(ECantWriteUCF, EZipReaderException);
SORVEL_EXCEPTION(ECancelledUnzipToBuffer, EZipReaderException);
// An entry whose data cannot be decoded (a broken code, a table that cannot be built, output
// past the run's limit): the entry fails as a CRC failure would, the run goes on.
SORVEL_EXCEPTION(EDamagedEntry, EZipReaderException);
SORVEL_EXCEPTION(EZLibError, Exception);
SORVEL_EXCEPTION(EZCompressionError, EZLibError);

enum class TUZOverwriteMode { Prompt, Always, Never, ifNewer, ifOlder };
enum TSkipReason {
    srBadPassword,
    srNoOverwrite,
    srFileOpenError,
    srCreateError,
    srExcludeList,
    srArchiveBitNotSet,
    srNoFileToFreshen,
    srSkippedInStartZip
};
enum class TSplitPartType { spFirst, spMiddle, spLast };
enum class TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };
enum class TBlockMode { bmStandard, bmClassic };

// Message box answers and button flags as the reader's questions use them.
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
constexpr uint32_t MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4;

// What the reader asks of a user. The default answers every question without asking (No,
// Cancel) and cancels every dialog, so a reader on a worker thread never opens a window; an
// interactive implementation belongs to the windows and must only be installed on the main
// thread.
class IZipReaderUI {
public:
    virtual ~IZipReaderUI() = default;
    virtual int ShowMessage(int messageId, const std::string& text, uint32_t flags,
                            const std::string& caption) = 0;
    virtual bool OpenZipFile(const std::string& title, const std::string& filter,
                             const std::string& initialDir, std::string& fileName) = 0;
    virtual bool SelectFolder(const std::string& startDir, std::string& folder) = 0;
};

class HeadlessZipReaderUI : public IZipReaderUI {
public:
    int ShowMessage(int, const std::string&, uint32_t flags, const std::string&) override;
    bool OpenZipFile(const std::string&, const std::string&, const std::string&,
                     std::string&) override
    {
        return false;
    }
    bool SelectFolder(const std::string&, std::string&) override { return false; }
};

class TZipReader {
public:
    TZipReader();
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Settings and handlers of another reader (not its archive state).
    void Assign(const TZipReader& source);
    // ui must outlive the reader; nullptr restores the headless default.
    void SetUI(IZipReaderUI* ui);

    int ThisVersion() const { return 100; }
    int ThisBuild() const { return 1; }

    const std::string& ZipName() const { return zipName_; }
    void SetZipName(const std::string& name);
    const std::string& DestDir() const { return destDir_; }
    void SetDestDir(const std::string& dir);
    const std::string& RootDir() const { return rootDir_; }
    void SetRootDir(const std::string& dir);
    std::vector<std::string> RelativePathList;
    TZipSortMode SortMode() const { return sortMode_; }

    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = TUZOverwriteMode::Prompt;
    std::vector<std::string> FilesList;  // masks; cleared after every run
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    bool ReplaceReadOnly = false;
    bool FlushFilesOnClose = false;
    TBlockMode BlockMode = TBlockMode::bmStandard;
    TOEMConvert OEMConvert = TOEMConvert::oemAlways;
    bool VerifyVolumeLabels = true;
    std::string Password;
    // The most bytes one extraction run may write in all; past it the entry in work is damaged.
    int64_t MaxTotalBytes = int64_t(1) << 30;

    // Events (a handler not set is not called).
    std::function<void(TZipReader&, int numFiles, int64_t totalBytes, bool& stopNow)>
        OnStartUnZipInfo;
    std::function<void(TZipReader&, int fileIndex, std::string& fName, bool& skip)> OnStartUnZip;
    std::function<void(TZipReader&, int fileIndex, const std::string& fName)> OnEndUnZip;
    std::function<void(TZipReader&, int percent)> OnFilePercentDone;
    std::function<void(TZipReader&, int percent)> OnTotalPercentDone;
    std::function<void(TZipReader&, bool& overWriteIt, int fileIndex, std::string& fName)>
        OnPromptForOverwrite;
    std::function<void(TZipReader&, TSkipReason reason, const std::string& fName, int fileIndex,
                       bool& retry)>
        OnSkippingFile;
    std::function<void(TZipReader&, int fileIndex, std::string& newPassword)> OnBadPassword;
    std::function<void(TZipReader&, uint32_t calcCRC, uint32_t storedCRC, int fileIndex)> OnBadCRC;
    std::function<void(TZipReader&, TIncompleteZipMode& mode)> OnInCompleteZip;
    std::function<void(TZipReader&, int nextDisk, std::string& fName)> OnGetNextDisk;
    std::function<void(TZipReader&, int fileCount)> OnUnZipComplete;
    std::function<void(TZipReader&, unsigned char* buffer, int length, const std::string& password)>
        OnDecrypt;
    std::function<void(TZipReader&, std::string& fName, int partNum, TSplitPartType type)>
        OnFileNameForSplitPart;
    std::function<void(TZipReader&, int messageId, const std::string& msg1, const std::string& msg2,
                       uint32_t flags, int& result)>
        OnHandleMessage;

    void ReadDirectory();
    int ExtractFiles();
    int EntryCount() const;
    std::string GetEntryName(int index) const;
    std::string GetFileName(int index) const;
    const TZipHeaderInfo& Entry(int index) const;
    // False for an entry that is never written: its name reaches outside the destination
    // (a ".." part, an absolute name, a NUL byte) or it is a symbolic link.
    bool IsWritableEntry(int index) const;
    std::string GetZipComment();
    std::string GetFileComment(int index);
    void Sort(TZipSortMode mode);
    int HandleMessage(int messageId, const std::string& msg1, uint32_t flags,
                      const std::string& msg2);
    void ClearArchive();

    int PartMode() const { return partMode_; }
    int NumberOfParts() const { return numParts_; }
    int DirectoryReads() const { return directoryReads_; }

    // Traditional PKWARE decryption.
    void InitKeys(const std::string& password);
    void UpdateKeys(uint8_t b);
    uint8_t DecryptByte() const;
    void DecryptBuffer(unsigned char* buffer, size_t count);
    uint8_t DecryptHeader(const std::string& password, const unsigned char header[12]);

private:
    struct FileDate {
        int64_t sec = 0;
        long nsec = 0;
        int64_t size = -1;
        bool operator==(const FileDate&) const = default;
    };
    class TargetFile;

    TSortedZip* View() const { return view_ ? view_ : entries_.get(); }
    TZipHeaderInfo* ViewAt(int index) const;
    void OpenArchive();
    void CloseArchive();
    void ReadCentralDirectory();
    bool ScanLocalHeaders();
    // How far the records lie behind where the end record places them; 0 when they are in place.
    uint64_t LeadingJunk(TStream* stream) const;
    // True when an entry's data reach into another entry's header.
    bool Overlapping() const;
    void FreeLists();
    FileDate StreamDate() const;
    void SwapDisk(int part);
    std::string DefaultSplitPartName(const std::string& base, int partNum,
                                     TSplitPartType type) const;
    TStream* NextPartStream(TStream* current);

    // Extraction.
    int UnZipEntries();
    void UnZipEntry(int index);
    void SkipEntry();
    void Skip(TSkipReason reason, const std::string& name, int index);
    std::string RelativeFolder(const TZipHeaderInfo& e) const;
    bool PasswordAccepted(int index);
    bool MayReplace(int index, const std::string& fullName, const struct stat& st);
    void Decode();
    void FlushOutput(const unsigned char* data, size_t k);
    void ReadBlock(unsigned char* dest, int64_t n);
    bool ReadInput(uint8_t& b);
    bool RefillInput();
    uint32_t GetBits(int n);
    void PutByte(uint8_t b);
    void CopyMatch(uint64_t distance, int64_t length);
    void FlushWindow();

    // The decoders.
    void UnStore();
    void Inflate();
    void UnShrink();
    void UnReduce(int factor);
    void Explode();

    std::string zipName_, destDir_, rootDir_, baseName_;
    TZipSortMode sortMode_ = TZipSortMode::ByNone;
    IZipReaderUI* ui_;
    std::unique_ptr<TLFNFileStream> stream_;
    TEndCentral endCentral_;
    std::unique_ptr<TSortedZip> entries_;
    std::unique_ptr<TSortedZip> sorted_;
    TSortedZip* view_ = nullptr;
    FileDate dirDate_;
    int partNow_ = 0, numParts_ = 1, partMode_ = 0;
    bool merge_ = false;
    uint64_t junkBytes_ = 0;
    int directoryReads_ = 0;

    // One run.
    int runCount_ = 0, runSelected_ = 0;
    int64_t totalBytes_ = 0, totalDone_ = 0, runWritten_ = 0;
    bool retry_ = false;
    std::vector<unsigned char> inBlock_, window_;

    // One entry.
    TZipHeaderInfo scratch_;
    int outFd_ = -1;
    uint32_t crc_ = 0;
    int64_t declaredSize_ = 0, written_ = 0, inputLeft_ = 0, csLeft_ = 0, outputLeft_ = 0;
    size_t inPos_ = 0, inCount_ = 0, winPos_ = 0;
    uint32_t bitBuf_ = 0;
    int bitCount_ = 0;
    bool inputEnded_ = false;
    uint32_t keys_[3] = {0, 0, 0};
};

}  // namespace sorvel
