/*
 * Turns the bytes of ZIP headers into entry and end-of-directory records and defines the orders in
 * which entries can be listed. ReadCentral and ReadLocal fill an entry from a stream, keeping the
 * 16-bit and 32-bit fields as stored, and ParseZip64Extra puts the wide values beside them. The
 * accessors choose between the two by looking for the marker, so other code should read sizes and
 * offsets through them. FindEndRecord does the same job for the end record, and
 * TSortedZip::Compare relies on the entry accessors.
 */
#include "zip/ZipObj.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/DateTime.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"
#include "zip/ZipLib.h"

namespace sorvel {

// Built from single bytes, so neither the alignment of p nor the byte order of the machine
// matters: 50 4B gives 0x4B50.
uint16_t GetLE16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would otherwise
// run into the sign bit of int.
uint32_t GetLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t GetLE64(const unsigned char* p)
{
    return static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32);
}

std::string OemToUtf8(const std::string& name)
{
    return DecodeText(name, "CP437");
}

// Resets the OEM mode as well, which is why the constructor taking a mode sets it after this has
// run.
void TZipHeaderInfo::Clear()
{
    VersionMadeBy = 45;
    VersionNeeded = 20;
    Flag = 0;
    CompressionMethod = 8;
    DateTime = 0;
    CRC32 = 0xFFFFFFFF;
    CompressedSize32 = UncompressedSize32 = 0;
    FileNameLength = CentralExtraLength = LocalExtraLength = CommentLength = 0;
    DiskStart16 = 0;
    InternalAttributes = 1;
    ExternalAttributes = 0x20;
    RelativeOffset32 = 0;
    CentralPosition = 0;
    Selected = false;
    OEMConvert = TOEMConvert::oemNever;
    CentralExtraPosition = 0;
    HasNulInName = false;
    HasZip64 = false;
    Zip64Uncompressed = Zip64Compressed = Zip64Offset = 0;
    Zip64Disk = 0;
    fileName_.clear();
    directory_.clear();
    Comment.clear();
    CommentRead = false;
}

// The three saved members describe this object and not the source, so they are put back after the
// whole-object copy. The extra field's length is kept together with its position.
void TZipHeaderInfo::Assign(const TZipHeaderInfo& s)
{
    const TOEMConvert oem = OEMConvert;
    const int64_t extraPos = CentralExtraPosition;
    const uint16_t extraLen = CentralExtraLength;
    *this = s;
    OEMConvert = oem;
    CentralExtraPosition = extraPos;
    CentralExtraLength = extraLen;
}

// If the field holds the marker but no zip64 block supplied a value, the result is what
// Zip64Compressed already held, which is 0 after Clear.
uint64_t TZipHeaderInfo::CompressedSize() const
{
    return CompressedSize32 == Zip64Marker32 ? Zip64Compressed : CompressedSize32;
}
uint64_t TZipHeaderInfo::UncompressedSize() const
{
    return UncompressedSize32 == Zip64Marker32 ? Zip64Uncompressed : UncompressedSize32;
}
uint64_t TZipHeaderInfo::RelativeOffset() const
{
    return RelativeOffset32 == Zip64Marker32 ? Zip64Offset : RelativeOffset32;
}
uint32_t TZipHeaderInfo::DiskStart() const
{
    return DiskStart16 == Zip64Marker16 ? Zip64Disk : DiskStart16;
}
// The marker value itself must go to the wide field, because in 32 bits it would read as "look
// elsewhere": 0xFFFFFFFE stays narrow, 0xFFFFFFFF does not. A later small value leaves HasZip64
// set.
void TZipHeaderInfo::SetCompressedSize(uint64_t v)
{
    if (v >= Zip64Marker32) {
        HasZip64 = true;
        Zip64Compressed = v;
        CompressedSize32 = Zip64Marker32;
    } else {
        CompressedSize32 = static_cast<uint32_t>(v);
    }
}
void TZipHeaderInfo::SetUncompressedSize(uint64_t v)
{
    if (v >= Zip64Marker32) {
        HasZip64 = true;
        Zip64Uncompressed = v;
        UncompressedSize32 = Zip64Marker32;
    } else {
        UncompressedSize32 = static_cast<uint32_t>(v);
    }
}
void TZipHeaderInfo::SetRelativeOffset(uint64_t v)
{
    if (v >= Zip64Marker32) {
        HasZip64 = true;
        Zip64Offset = v;
        RelativeOffset32 = Zip64Marker32;
    } else {
        RelativeOffset32 = static_cast<uint32_t>(v);
    }
}
// Same rule at 16 bits: disk 65534 is stored directly, disk 65535 goes to Zip64Disk.
void TZipHeaderInfo::SetDiskStart(uint32_t v)
{
    if (v > 0xFFFE) {
        HasZip64 = true;
        Zip64Disk = v;
        DiskStart16 = Zip64Marker16;
    } else {
        DiskStart16 = static_cast<uint16_t>(v);
    }
}

// Counts the bytes of the name as held in memory, which can differ from the length in the archive
// after conversion to UTF-8. The cap keeps a longer name from wrapping round to a small number.
void TZipHeaderInfo::UpdateNameLength()
{
    FileNameLength =
        static_cast<uint16_t>(std::min<size_t>(0xFFFF, directory_.size() + fileName_.size()));
}

void TZipHeaderInfo::SetFileName(const std::string& name)
{
    fileName_ = name;
    UpdateNameLength();
}

// The added slash lets Directory() + FileName() be joined without a separator.
void TZipHeaderInfo::SetDirectory(const std::string& dir)
{
    directory_ = dir;
    if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
    UpdateNameLength();
}

// The NUL cut comes first so that nothing behind it can affect the split. "a\b\c.txt" becomes
// "a/b/" and "c.txt"; "a/b/" leaves the file name empty, which marks a folder. HasNulInName is
// only ever set here, so the readers clear it before they call.
void TZipHeaderInfo::SetName(std::string fullName)
{
    const auto cut = fullName.find('\0');
    if (cut != std::string::npos) {
        HasNulInName = true;
        fullName.resize(cut);
    }
    BackslashToSlash(fullName);
    const auto slash = fullName.rfind('/');
    if (slash == std::string::npos) {
        directory_.clear();
        fileName_ = fullName;
    } else {
        directory_ = fullName.substr(0, slash + 1);
        fileName_ = fullName.substr(slash + 1);
    }
    UpdateNameLength();
}

// The extra field is a chain of blocks, each with a 2-byte id, a 2-byte size and its data. The
// values in block 1 have no labels: which ones are present follows from the markers in the header,
// so the 32-bit fields must be filled in before this is called.
void TZipHeaderInfo::ParseZip64Extra(const unsigned char* extra, size_t length, bool central)
{
    size_t off = 0;
    while (off + 4 <= length) {
        const uint16_t id = GetLE16(extra + off);
        const size_t size = GetLE16(extra + off + 2);
        // The end is cut to the buffer, so a block that claims more bytes than remain is read only
        // as far as they go.
        const size_t begin = off + 4, end = std::min(begin + size, length);
        if (id == 1) {
            size_t pos = begin;
            // The position advances even when the value does not fit, so a later field is not read
            // from bytes belonging to an earlier one.
            auto take64 = [&](uint64_t& out) {
                if (pos + 8 <= end) out = GetLE64(extra + pos);
                pos += 8;
            };
            HasZip64 = true;
            if (UncompressedSize32 == Zip64Marker32) take64(Zip64Uncompressed);
            if (CompressedSize32 == Zip64Marker32) take64(Zip64Compressed);
            // ReadLocal has already set the offset from the stream position, and passing central
            // as false keeps this block from replacing it.
            if (central && RelativeOffset32 == Zip64Marker32) take64(Zip64Offset);
            if (central && DiskStart16 == Zip64Marker16 && pos + 4 <= end)
                Zip64Disk = GetLE32(extra + pos);
            return;
        }
        // Steps by the declared size and not the cut one; an oversized block therefore ends the
        // loop.
        off = begin + size;
    }
}

namespace {

// The flexible mode leaves a name alone when all bits of 0x0B00 are set in the version: 0x0B14 is
// not converted, 0x0014 is.
bool ShouldConvert(TOEMConvert mode, uint16_t versionMadeBy)
{
    if (mode == TOEMConvert::oemAlways) return true;
    if (mode == TOEMConvert::oemFlexible) return (versionMadeBy & 0x0B00) != 0x0B00;
    return false;
}

}  // namespace

// The header and name are read before any member is assigned, so a failed call leaves the record's
// fields as they were. The stream pointer is a reference because the header may continue in the
// next part, and the caller must go on reading there.
bool TZipHeaderInfo::ReadCentral(TStream*& stream, const NextPartHandler& nextPart)
{
    const int64_t p = stream->Position();
    unsigned char h[46];
    int64_t got = stream->Read(h, 46);
    // Another part is requested only if nothing was read or the bytes start like a central header.
    // With 20 bytes left in one part, the other 26 are read from the next and appended.
    if (got < 46 && nextPart && (got <= 0 || (got >= 4 && GetLE32(h) == CentralFileHeaderSig))) {
        if (got < 0) got = 0;
        TStream* next = nextPart(stream);
        if (next) {
            stream = next;
            const int64_t more = stream->Read(h + got, 46 - got);
            if (more > 0) got += more;
        }
    }
    if (got < 46 || GetLE32(h) != CentralFileHeaderSig) {
        stream->Seek(p, soFromBeginning);
        return false;
    }
    const uint16_t nameLength = GetLE16(h + 28);
    std::string name(nameLength, '\0');
    if (nameLength && stream->Read(name.data(), nameLength) < nameLength) {
        stream->Seek(p, soFromBeginning);
        return false;
    }
    VersionMadeBy = GetLE16(h + 4);
    VersionNeeded = GetLE16(h + 6);
    Flag = GetLE16(h + 8);
    CompressionMethod = GetLE16(h + 10);
    DateTime = ClampDosDateTime(GetLE32(h + 12));
    CRC32 = GetLE32(h + 16);
    CompressedSize32 = GetLE32(h + 20);
    UncompressedSize32 = GetLE32(h + 24);
    CentralExtraLength = GetLE16(h + 30);
    CommentLength = GetLE16(h + 32);
    DiskStart16 = GetLE16(h + 34);
    InternalAttributes = GetLE16(h + 36);
    ExternalAttributes = GetLE32(h + 38);
    RelativeOffset32 = GetLE32(h + 42);
    LocalExtraLength = 0;
    HasNulInName = false;
    // Only the text before a NUL is converted; the tail is put back so that SetName still finds
    // the NUL and flags the entry.
    if (HostSystem() == 0 && ShouldConvert(OEMConvert, VersionMadeBy)) {
        const auto cut = name.find('\0');
        const std::string head = name.substr(0, cut);
        name = OemToUtf8(head) + (cut == std::string::npos ? "" : name.substr(cut));
    }
    SetName(std::move(name));
    Comment.clear();
    CommentRead = false;
    Selected = false;
    CentralPosition = p;
    if (CentralExtraLength > 0) {
        CentralExtraPosition = stream->Position();
        std::vector<unsigned char> extra(CentralExtraLength);
        stream->ReadExact(extra.data(), CentralExtraLength);
        ParseZip64Extra(extra.data(), extra.size(), true);
        // Goes back to the start of the extra field, because the caller skips the extra field and
        // the comment together.
        stream->Seek(CentralExtraPosition, soFromBeginning);
    }
    return true;
}

bool TZipHeaderInfo::ReadLocal(TStream* stream)
{
    const int64_t p = stream->Position();
    unsigned char h[30];
    if (stream->Read(h, 30) < 30 || GetLE32(h) != LocalFileHeaderSig) {
        stream->Seek(p, soFromBeginning);
        return false;
    }
    const uint16_t nameLength = GetLE16(h + 26);
    std::string name(nameLength, '\0');
    if (nameLength && stream->Read(name.data(), nameLength) < nameLength) {
        stream->Seek(p, soFromBeginning);
        return false;
    }
    // A local header has no creator version, disk number or attributes, so these become 0. With
    // version 0 the flexible mode does convert the name.
    VersionMadeBy = 0;
    VersionNeeded = GetLE16(h + 4);
    Flag = GetLE16(h + 6);
    CompressionMethod = GetLE16(h + 8);
    DateTime = ClampDosDateTime(GetLE32(h + 10));
    CRC32 = GetLE32(h + 14);
    CompressedSize32 = GetLE32(h + 18);
    UncompressedSize32 = GetLE32(h + 22);
    LocalExtraLength = GetLE16(h + 28);
    CentralExtraLength = CommentLength = 0;
    DiskStart16 = 0;
    InternalAttributes = 0;
    ExternalAttributes = 0;
    if (ShouldConvert(OEMConvert, VersionMadeBy)) {
        const auto cut = name.find('\0');
        name = OemToUtf8(name.substr(0, cut)) + (cut == std::string::npos ? "" : name.substr(cut));
    }
    SetName(std::move(name));
    // The offset is where the header was actually found, which is what a scan without a directory
    // needs.
    SetRelativeOffset(static_cast<uint64_t>(p));
    if (LocalExtraLength > 0) {
        const int64_t extraPos = stream->Position();
        std::vector<unsigned char> extra(LocalExtraLength);
        stream->ReadExact(extra.data(), LocalExtraLength);
        ParseZip64Extra(extra.data(), extra.size(), false);
        stream->Seek(extraPos, soFromBeginning);
    }
    return true;
}

void TEndCentral::Clear()
{
    *this = TEndCentral();
}

// Unlike the entry accessors this also asks for HasZip64: without a zip64 record, 65535 counts as
// a real value.
uint32_t TEndCentral::ThisDisk() const
{
    return ThisDisk16 == Zip64Marker16 && HasZip64 ? Z64ThisDisk : ThisDisk16;
}
uint32_t TEndCentral::CentralStartDisk() const
{
    return CentralStartDisk16 == Zip64Marker16 && HasZip64 ? Z64CentralStartDisk
                                                           : CentralStartDisk16;
}
uint64_t TEndCentral::TotalEntries() const
{
    return TotalEntries16 == Zip64Marker16 && HasZip64 ? Z64TotalEntries : TotalEntries16;
}
uint64_t TEndCentral::CentralOffset() const
{
    return CentralOffset32 == Zip64Marker32 && HasZip64 ? Z64CentralOffset : CentralOffset32;
}

// A return of true with the fields cleared stands for an archive without entries. The search
// covers 65557 bytes because the record takes 22 and its comment at most 65535.
bool TEndCentral::FindEndRecord(TStream* stream)
{
    Clear();
    const int64_t size = stream->Size();
    if (size < 22) return size == 0;
    const int64_t n = std::min<int64_t>(size, 65557);
    std::vector<unsigned char> buf(static_cast<size_t>(n));
    stream->Seek(size - n, soFromBeginning);
    if (stream->Read(buf.data(), n) < n) return false;
    int64_t match = -1;
    // Starting 22 bytes before the end keeps the whole record inside the buffer, and going
    // backwards makes the hit nearest the end win.
    for (int64_t i = n - 22; i >= 0; --i) {
        if (buf[static_cast<size_t>(i)] == 0x50 &&
            GetLE32(&buf[static_cast<size_t>(i)]) == EndCentralDirSig) {
            match = i;
            break;
        }
    }
    if (match < 0) return false;
    const unsigned char* r = &buf[static_cast<size_t>(match)];
    ThisDisk16 = GetLE16(r + 4);
    CentralStartDisk16 = GetLE16(r + 6);
    EntriesThisDisk16 = GetLE16(r + 8);
    TotalEntries16 = GetLE16(r + 10);
    CentralSize32 = GetLE32(r + 12);
    CentralOffset32 = GetLE32(r + 16);
    CommentLength = GetLE16(r + 20);
    // Turns a buffer index into a file position: size 100000, n 65557 and match 65535 give 34443 +
    // 65535 + 22 = 100000, so no comment follows.
    EndPosition = (size - n) + match + 22;
    // The locator takes the 20 bytes right before the end record; the first test keeps the read
    // inside the buffer.
    if (match >= 20 && GetLE32(r - 20) == Zip64EndCentralLocatorSig) {
        const unsigned char* l = r - 20;
        LocatorDisk = GetLE32(l + 4);
        LocatorOffset = GetLE64(l + 8);
        LocatorTotalDisks = GetLE32(l + 16);
        // A locator pointing outside the file names no record: the 16/32-bit fields stand.
        if (LocatorOffset < static_cast<uint64_t>(size)) {
            unsigned char z[56];
            stream->Seek(static_cast<int64_t>(LocatorOffset), soFromBeginning);
            stream->ReadExact(z, 56);
            HasZip64 = true;
            Z64ThisDisk = GetLE32(z + 16);
            Z64CentralStartDisk = GetLE32(z + 20);
            Z64EntriesThisDisk = GetLE64(z + 24);
            Z64TotalEntries = GetLE64(z + 32);
            Z64CentralSize = GetLE64(z + 40);
            Z64CentralOffset = GetLE64(z + 48);
        }
    }
    return true;
}

namespace {

int CompareText(const std::string& a, const std::string& b)
{
    const std::string la = LowerCase(a), lb = LowerCase(b);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

// The date packs the year since 1980 in 7 bits, the month in 4 and the day in 5, so 0x5821 is 1
// January 2024. Seconds are stored halved. An impossible date yields 0, so sorting never fails on
// it.
double EntryDate(const TZipHeaderInfo* e)
{
    const uint32_t t = e->DateTime & 0xFFFF, d = e->DateTime >> 16;
    DateTimeParts parts;
    parts.year = static_cast<int>(d >> 9) + 1980;
    parts.month = static_cast<int>((d >> 5) & 15);
    parts.day = static_cast<int>(d & 31);
    parts.hour = static_cast<int>(t >> 11);
    parts.minute = static_cast<int>((t >> 5) & 63);
    parts.second = static_cast<int>(t & 31) * 2;
    TDateTime out = 0;
    return TryEncodeDateTime(parts, out) ? out : 0;
}

// Orders with "never equal": a new item goes after the ones already there.
int NeverEqual(int c)
{
    return c == 0 ? -1 : c;
}

}  // namespace

// Names sort upwards without regard to case; dates, sizes and rates put the largest first.
int TSortedZip::Compare(const TZipHeaderInfo* a, const TZipHeaderInfo* b) const
{
    switch (SortMode) {
        case TZipSortMode::ByName:
            return CompareText(a->Directory() + a->FileName(), b->Directory() + b->FileName());
        case TZipSortMode::ByFileName:
            return CompareText(a->FileName(), b->FileName());
        case TZipSortMode::ByDirectoryName:
            return CompareText(a->Directory(), b->Directory());
        case TZipSortMode::ByDate: {
            const double da = EntryDate(a), db = EntryDate(b);
            // A tie gives -1 whichever argument comes first, so a lookup in this order must not
            // wait for a 0.
            return NeverEqual(da > db ? -1 : da < db ? 1 : 0);
        }
        case TZipSortMode::ByCompressedSize: {
            const uint64_t x = a->CompressedSize(), y = b->CompressedSize();
            return NeverEqual(x > y ? -1 : x < y ? 1 : 0);
        }
        case TZipSortMode::ByUnCompressedSize: {
            const uint64_t x = a->UncompressedSize(), y = b->UncompressedSize();
            return NeverEqual(x > y ? -1 : x < y ? 1 : 0);
        }
        case TZipSortMode::ByRate: {
            // The rate is the compressed size as a percentage of the full size: 50 of 200 bytes
            // gives 25. Poorly packed entries come first, and here ties do compare as 0.
            const int x = Percent(static_cast<int64_t>(a->UncompressedSize()),
                                  static_cast<int64_t>(a->CompressedSize()));
            const int y = Percent(static_cast<int64_t>(b->UncompressedSize()),
                                  static_cast<int64_t>(b->CompressedSize()));
            return x > y ? -1 : x < y ? 1 : 0;
        }
        case TZipSortMode::ByNone:
        default: {
            // This is the order of the headers in the archive. Two records with the same disk and
            // offset compare as 0, which lets the reader notice duplicates and pair a central
            // record with a scanned one.
            if (a->DiskStart() != b->DiskStart()) return a->DiskStart() < b->DiskStart() ? -1 : 1;
            const uint64_t x = a->RelativeOffset(), y = b->RelativeOffset();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    }
}

}  // namespace sorvel
