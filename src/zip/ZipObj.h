#pragma once
// The records of a ZIP archive as the reader takes them: one entry (from its central or local
// header), the end of central directory record with its zip64 companions, and the entry list in
// one of eight orders.
#include <cstdint>
#include <functional>
#include <string>

#include "zip/ZipCntn.h"
#include "zip/ZipSStrm.h"

namespace sorvel {

constexpr uint32_t CentralFileHeaderSig = 0x02014B50;
constexpr uint32_t LocalFileHeaderSig = 0x04034B50;
constexpr uint32_t EndCentralDirSig = 0x06054B50;
constexpr uint32_t Zip64EndCentralDirSig = 0x06064B50;
constexpr uint32_t Zip64EndCentralLocatorSig = 0x07064B50;

constexpr uint32_t Zip64Marker32 = 0xFFFFFFFF;
constexpr uint16_t Zip64Marker16 = 0xFFFF;

enum class TOEMConvert { oemAlways, oemNever, oemFlexible };

// Little-endian field access over a byte block.
uint16_t GetLE16(const unsigned char* p);
uint32_t GetLE32(const unsigned char* p);
uint64_t GetLE64(const unsigned char* p);

// Names from MS-DOS hosts are in the DOS code page; the program's strings are UTF-8.
std::string OemToUtf8(const std::string& name);

class TZipHeaderInfo {
public:
    TZipHeaderInfo() { Clear(); }
    explicit TZipHeaderInfo(TOEMConvert oem) : TZipHeaderInfo() { OEMConvert = oem; }

    void Clear();
    // Copies every field except the OEM mode and where the central extra field lay.
    void Assign(const TZipHeaderInfo& source);

    uint16_t VersionMadeBy = 45, VersionNeeded = 20, Flag = 0, CompressionMethod = 8;
    uint32_t DateTime = 0;  // DOS: time in the low word, date in the high word
    uint32_t CRC32 = 0xFFFFFFFF;
    uint32_t CompressedSize32 = 0, UncompressedSize32 = 0;
    uint16_t FileNameLength = 0, CentralExtraLength = 0, LocalExtraLength = 0, CommentLength = 0;
    uint16_t DiskStart16 = 0, InternalAttributes = 1;
    uint32_t ExternalAttributes = 0x20;
    uint32_t RelativeOffset32 = 0;
    int64_t CentralPosition = 0;
    bool Selected = false;
    TOEMConvert OEMConvert = TOEMConvert::oemNever;
    int64_t CentralExtraPosition = 0;
    bool HasNulInName = false;  // the stored name held a NUL byte (cut there)

    // The zip64 values, used where the 32-bit (16-bit) field holds the marker.
    bool HasZip64 = false;
    uint64_t Zip64Uncompressed = 0, Zip64Compressed = 0, Zip64Offset = 0;
    uint32_t Zip64Disk = 0;

    // 64-bit accessors: the zip64 value when the field holds the marker.
    uint64_t CompressedSize() const;
    uint64_t UncompressedSize() const;
    uint64_t RelativeOffset() const;
    uint32_t DiskStart() const;
    void SetCompressedSize(uint64_t v);
    void SetUncompressedSize(uint64_t v);
    void SetRelativeOffset(uint64_t v);
    void SetDiskStart(uint32_t v);

    bool Encrypted() const { return Flag & 1; }
    bool HasDataDescriptor() const { return Flag & 8; }
    uint8_t HostSystem() const { return static_cast<uint8_t>(VersionMadeBy >> 8); }

    // The name without its path (empty for a folder) and the path with "/" separators and a
    // trailing "/" (empty at the top).
    const std::string& FileName() const { return fileName_; }
    const std::string& Directory() const { return directory_; }
    void SetFileName(const std::string& name);
    void SetDirectory(const std::string& dir);
    void SetName(std::string fullName);  // split at the last "/"

    std::string Comment;
    bool CommentRead = false;

    using NextPartHandler = std::function<TStream*(TStream*)>;
    // One central header; false (stream where it was) when none is there. The stream then stands
    // at the start of the extra field. nextPart may hand over the next part for a short read.
    bool ReadCentral(TStream*& stream, const NextPartHandler& nextPart = nullptr);
    // One local header; the stream then stands at the start of the local extra field.
    bool ReadLocal(TStream* stream);
    // Reads the zip64 block from an extra field (any block of id 1), taking only the fields
    // whose header values hold the marker, and only as far as the block's bytes reach.
    void ParseZip64Extra(const unsigned char* extra, size_t length, bool central);

private:
    void UpdateNameLength();
    std::string fileName_, directory_;
};

class TEndCentral {
public:
    TEndCentral() = default;
    void Clear();

    uint32_t Signature = EndCentralDirSig;
    uint16_t ThisDisk16 = 0, CentralStartDisk16 = 0, EntriesThisDisk16 = 0, TotalEntries16 = 0;
    uint32_t CentralSize32 = 0, CentralOffset32 = 0;
    uint16_t CommentLength = 0;
    std::string Comment;
    bool CommentRead = false;
    int64_t EndPosition = 0;  // just after the 22-byte record, where the comment begins
    bool Modified = false;

    bool HasZip64 = false;
    uint32_t LocatorDisk = 0, LocatorTotalDisks = 1;
    uint64_t LocatorOffset = 0;
    uint32_t Z64ThisDisk = 0, Z64CentralStartDisk = 0;
    uint64_t Z64EntriesThisDisk = 0, Z64TotalEntries = 0, Z64CentralSize = 0, Z64CentralOffset = 0;

    uint32_t ThisDisk() const;
    uint32_t CentralStartDisk() const;
    uint64_t TotalEntries() const;
    uint64_t CentralOffset() const;

    // Finds the end record in the last 65557 bytes of stream, nearest the end; an empty stream is
    // an empty archive.
    bool FindEndRecord(TStream* stream);
};

enum class TZipSortMode {
    ByName,
    ByFileName,
    ByDirectoryName,
    ByDate,
    ByCompressedSize,
    ByUnCompressedSize,
    ByRate,
    ByNone
};

class TSortedZip : public TSortedObjectList<TZipHeaderInfo> {
public:
    explicit TSortedZip(TDuplicates duplicates, TZipSortMode mode = TZipSortMode::ByNone)
        : TSortedObjectList(duplicates), SortMode(mode)
    {
    }
    int Compare(const TZipHeaderInfo* a, const TZipHeaderInfo* b) const override;
    TZipSortMode SortMode;
};

}  // namespace sorvel
