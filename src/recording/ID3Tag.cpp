#include "recording/ID3Tag.h"

#include <algorithm>
#include <cstring>

#include "foundation/GlobalUnit.h"
#include "platform/Exception.h"
#include "platform/PascalStr.h"
#include "platform/TextCodec.h"
#include "recording/BinaryFile.h"

namespace sorvel {
namespace {

// Position 0 is "no genre"; position i holds the genre of code i - 1 in the published ID3v1
// numbering, which is what the file stores.
const char* const kGenres[127] = {"",
                                  "Blues",
                                  "Classic Rock",
                                  "Country",
                                  "Dance",
                                  "Disco",
                                  "Funk",
                                  "Grunge",
                                  "Hip-Hop",
                                  "Jazz",
                                  "Metal",
                                  "New Age",
                                  "Oldies",
                                  "Other",
                                  "Pop",
                                  "R&B",
                                  "Rap",
                                  "Reggae",
                                  "Rock",
                                  "Techno",
                                  "Industrial",
                                  "Alternative",
                                  "Ska",
                                  "Death Metal",
                                  "Pranks",
                                  "Soundtrack",
                                  "Euro-Techno",
                                  "Ambient",
                                  "Trip-Hop",
                                  "Vocal",
                                  "Jazz+Funk",
                                  "Fusion",
                                  "Trance",
                                  "Classical",
                                  "Instrumental",
                                  "Acid",
                                  "House",
                                  "Game",
                                  "Sound Clip",
                                  "Gospel",
                                  "Noise",
                                  "AlternRock",
                                  "Bass",
                                  "Soul",
                                  "Punk",
                                  "Space",
                                  "Meditative",
                                  "Instrumental Pop",
                                  "Instrumental Rock",
                                  "Ethnic",
                                  "Gothic",
                                  "Darkwave",
                                  "Techno-Industrial",
                                  "Electronic",
                                  "Pop-Folk",
                                  "Eurodance",
                                  "Dream",
                                  "Southern Rock",
                                  "Comedy",
                                  "Cult",
                                  "Gangsta",
                                  "Top 40",
                                  "Christian Rap",
                                  "Pop/Funk",
                                  "Jungle",
                                  "Native American",
                                  "Cabaret",
                                  "New Wave",
                                  "Psychadelic",
                                  "Rave",
                                  "Showtunes",
                                  "Trailer",
                                  "Lo-Fi",
                                  "Tribal",
                                  "Acid Punk",
                                  "Acid Jazz",
                                  "Polka",
                                  "Retro",
                                  "Musical",
                                  "Rock & Roll",
                                  "Hard Rock",
                                  "Folk",
                                  "Folk-Rock",
                                  "National Folk",
                                  "Swing",
                                  "Fast Fusion",
                                  "Bebob",
                                  "Latin",
                                  "Revival",
                                  "Celtic",
                                  "Bluegrass",
                                  "Avantgarde",
                                  "Gothic Rock",
                                  "Progressive Rock",
                                  "Psychedelic Rock",
                                  "Symphonic Rock",
                                  "Slow Rock",
                                  "Big Band",
                                  "Chorus",
                                  "Easy Listening",
                                  "Acoustic",
                                  "Humour",
                                  "Speech",
                                  "Chanson",
                                  "Opera",
                                  "Chamber Music",
                                  "Sonata",
                                  "Symphony",
                                  "Booty Bass",
                                  "Primus",
                                  "Porn Groove",
                                  "Satire",
                                  "Slow Jam",
                                  "Club",
                                  "Tango",
                                  "Samba",
                                  "Folklore",
                                  "Ballad",
                                  "Power Ballad",
                                  "Rhythmic Soul",
                                  "Freestyle",
                                  "Duet",
                                  "Punk Rock",
                                  "Drum Solo",
                                  "Acapella",
                                  "Euro-House",
                                  "Dance Hall"};
constexpr uint8_t kNoGenre = 255;

// The twelve frames in the order they are written, each with the text it holds.
struct FrameSlot {
    const char* id;
    const char* id22;  // the same frame in the 2.2 layout
    int text;          // index into the V2 texts
};
const FrameSlot kFrames[12] = {{"TRCK", "TRK", 11}, {"TENC", "TEN", 10}, {"WXXX", "WXX", 9},
                               {"TCOP", "TCR", 8},  {"TOPE", "TOA", 7},  {"TCOM", "TCM", 6},
                               {"TCON", "TCO", 5},  {"COMM", "COM", 4},  {"TYER", "TYE", 3},
                               {"TALB", "TAL", 2},  {"TPE1", "TP1", 1},  {"TIT2", "TT2", 0}};

// --- Text encodings

// The code page single-byte texts are read in: Latin-1 as the tag format says, except in the
// languages whose players have always written their own code page there.
std::string SingleByteCodePage()
{
    const std::string cp = CodePageForLanguage(CurrentLanguage);
    return cp == "CP1252" ? "ISO-8859-1" : cp;
}

std::vector<char32_t> CodePoints(std::string_view utf8)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = uint8_t(utf8[i]);
        const int extra = b < 0x80             ? 0
                          : (b & 0xE0) == 0xC0 ? 1
                          : (b & 0xF0) == 0xE0 ? 2
                          : (b & 0xF8) == 0xF0 ? 3
                                               : -1;
        bool ok = extra >= 0 && i + size_t(extra) < utf8.size();
        char32_t c = extra > 0 ? b & (0x3F >> extra) : b;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cb = uint8_t(utf8[i + size_t(k)]);
            ok = (cb & 0xC0) == 0x80;
            c = (c << 6) | (cb & 0x3F);
        }
        out.push_back(ok ? c : 0xFFFD);
        i += ok ? size_t(extra) + 1 : 1;
    }
    return out;
}

void AppendUtf8(std::string& s, char32_t c)
{
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

// A WXXX address, single-byte whatever the frame's encoding: one that Latin-1 cannot hold is
// written in UTF-8 (UrlBody), which is read as it is.
std::string AddressText(std::string_view bytes)
{
    return DecodeText(bytes, SingleByteCodePage());
}

// Whether a text written one byte a character reads back as the same text.
bool FitsSingleByte(std::string_view utf8)
{
    const std::string cp = SingleByteCodePage();
    for (char32_t c : CodePoints(utf8))
        if (c > (cp == "ISO-8859-1" ? 0xFFu : 0x7Fu)) return false;
    return SingleByteTagText(EncodeText(utf8, cp)) == utf8;
}

std::string ToLatin1(std::string_view utf8)
{
    std::string out;
    for (char32_t c : CodePoints(utf8)) out += char(c <= 0xFF ? c : '?');
    return out;
}

// UTF-16 little-endian with its byte order mark.
std::string ToUtf16(std::string_view utf8)
{
    std::string out = "\xFF\xFE";
    auto unit = [&](uint16_t u) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    };
    for (char32_t c : CodePoints(utf8)) {
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(uint16_t(0xD800 | (c >> 10)));
            unit(uint16_t(0xDC00 | (c & 0x3FF)));
        } else {
            unit(uint16_t(c));
        }
    }
    return out;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() >= 2) {
        const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            bytes.remove_prefix(2);
        } else if (b0 == 0xFE && b1 == 0xFF) {
            bigEndian = true;
            bytes.remove_prefix(2);
        }
    }
    std::string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = uint8_t(bytes[i + (bigEndian ? 1 : 0)]);
        const auto hi = uint8_t(bytes[i + (bigEndian ? 0 : 1)]);
        char32_t c = char32_t(hi << 8 | lo);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const auto lo2 = uint8_t(bytes[i + 2 + (bigEndian ? 1 : 0)]);
            const auto hi2 = uint8_t(bytes[i + 2 + (bigEndian ? 0 : 1)]);
            const char32_t c2 = char32_t(hi2 << 8 | lo2);
            if (c2 >= 0xDC00 && c2 < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (c2 - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

// Where a string of the encoding ends: its terminator (one zero byte, or two at an even place
// in UTF-16), or the end of the bytes.
size_t TerminatorAt(std::string_view bytes, uint8_t encoding, size_t& terminatorSize)
{
    if (encoding == 1 || encoding == 2) {
        terminatorSize = 2;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0) return i;
        terminatorSize = 0;
        return bytes.size();
    }
    terminatorSize = 1;
    const size_t z = bytes.find('\0');
    if (z != std::string_view::npos) return z;
    terminatorSize = 0;
    return bytes.size();
}

std::string DecodeString(std::string_view bytes, uint8_t encoding)
{
    switch (encoding) {
        case 1:
            return FromUtf16(bytes, false);
        case 2:
            return FromUtf16(bytes, true);
        case 3:
            return DecodeText(bytes, SingleByteCodePage());  // UTF-8 as it is
        default:
            return SingleByteTagText(bytes);
    }
}

// The first string of the encoding from bytes; bytes loses it and its terminator.
std::string TakeString(std::string_view& bytes, uint8_t encoding)
{
    size_t termSize = 0;
    const size_t end = TerminatorAt(bytes, encoding, termSize);
    std::string s = DecodeString(bytes.substr(0, end), encoding);
    bytes.remove_prefix(std::min(bytes.size(), end + termSize));
    return s;
}

// The value of one of the twelve frames from its body.
std::string FrameValue(const char* id, std::string_view body)
{
    if (body.empty()) return {};
    const auto encoding = uint8_t(body[0]);
    body.remove_prefix(1);
    if (std::strcmp(id, "COMM") == 0) {
        body.remove_prefix(std::min<size_t>(3, body.size()));  // language
        TakeString(body, encoding);                            // description
        return TakeString(body, encoding);
    }
    if (std::strcmp(id, "WXXX") == 0) {
        TakeString(body, encoding);  // description
        size_t termSize = 0;
        return AddressText(body.substr(0, TerminatorAt(body, 0, termSize)));
    }
    return TakeString(body, encoding);
}

// A text frame's body: single-byte text when it reads back the same, else UTF-16.
std::string TextBody(const std::string& text)
{
    if (FitsSingleByte(text)) return std::string(1, '\0') + EncodeText(text, SingleByteCodePage());
    return std::string(1, '\1') + ToUtf16(text);
}

std::string CommentBody(const std::string& text)
{
    if (FitsSingleByte(text))
        return std::string("\0eng\0", 5) + EncodeText(text, SingleByteCodePage());
    return std::string("\1eng\xFF\xFE\0\0", 8) + ToUtf16(text);
}

std::string UrlBody(const std::string& url)
{
    // The address has no encoding byte of its own: Latin-1 where that reads back unchanged, else
    // its UTF-8 bytes.
    const std::string latin1 = ToLatin1(url);
    return std::string("\0\0", 2) + (AddressText(latin1) == url ? latin1 : url);
}

uint32_t SyncSafe(const uint8_t* p)
{
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 |
           uint32_t(p[3] & 0x7F);
}

uint32_t BigEndian(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

void PutBigEndian(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
}

// Undoes the unsynchronisation scheme: a zero byte after 0xFF was inserted by the writer.
std::string Resync(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (uint8_t(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0) ++i;
    }
    return out;
}

using File = TBinaryFile;

// The ID3v1 tag at the end of the file, or "" when it has none.
std::string ReadV1Block(const File& f, int64_t size)
{
    if (size < 128) return {};
    std::string tag = f.ReadAt(size - 128, 128);
    return tag.size() == 128 && tag.compare(0, 3, "TAG") == 0 ? tag : std::string();
}

struct V2Header {
    bool present = false;
    uint8_t major = 3;
    uint8_t flags = 0;
    int64_t size = 0;   // the tag without its header, at most what the file holds
    int64_t total = 0;  // header, tag and footer: where the audio begins
    // The size reaches past the end of the file or into its ID3v1 tag: where the audio begins is
    // not known, so the tag is never rewritten or removed.
    bool damaged = false;
};

V2Header ReadV2Header(const File& f, int64_t fileSize)
{
    V2Header h;
    const std::string head = f.ReadAt(0, 10);
    if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) return h;
    const auto* p = reinterpret_cast<const uint8_t*>(head.data());
    h.present = true;
    h.major = p[3];
    h.flags = p[5];
    const int64_t claimed = SyncSafe(p + 6);
    const bool footer = h.major >= 4 && (h.flags & 0x10);
    const int64_t end = fileSize - (ReadV1Block(f, fileSize).empty() ? 0 : 128);
    h.damaged = 10 + claimed + (footer ? 10 : 0) > end;
    h.size = std::min<int64_t>(claimed, fileSize - 10);
    h.total = std::min<int64_t>(10 + h.size + (footer ? 10 : 0), fileSize);
    return h;
}

// One frame of a tag, its body as a 2.3 tag holds it: a 2.4 frame loses its data length
// indicator and unsynchronisation.
struct Frame {
    std::string id;
    uint16_t flags = 0;   // as stored in a 2.3 tag; 0 for frames of other versions
    bool packed = false;  // compressed or encrypted
    std::string body;
};

// The frames of the tag at the start of the file; complete is false when it could not be read.
std::vector<Frame> ReadFrames(const File& f, const V2Header& h, bool& complete)
{
    std::vector<Frame> frames;
    std::string tag = f.ReadAt(10, size_t(h.size));
    complete = int64_t(tag.size()) == h.size;
    if (!complete) return frames;
    if ((h.flags & 0x80) && h.major < 4) tag = Resync(tag);

    std::string_view rest(tag);
    if (h.flags & 0x40) {  // an extended header, skipped
        if (rest.size() < 4) return frames;
        const auto* p = reinterpret_cast<const uint8_t*>(rest.data());
        const uint64_t ext = h.major >= 4 ? SyncSafe(p) : uint64_t(BigEndian(p, 4)) + 4;
        rest.remove_prefix(size_t(std::min<uint64_t>(ext, rest.size())));
    }
    const bool v22 = h.major == 2;
    const size_t headerSize = v22 ? 6 : 10;
    while (rest.size() >= headerSize && rest[0] != 0) {
        const auto* p = reinterpret_cast<const uint8_t*>(rest.data());
        Frame frame;
        frame.id = std::string(rest.substr(0, v22 ? 3 : 4));
        const uint32_t bodySize = v22            ? BigEndian(p + 3, 3)
                                  : h.major >= 4 ? SyncSafe(p + 4)
                                                 : BigEndian(p + 4, 4);
        const uint8_t format = v22 ? 0 : p[9];
        if (h.major == 3) frame.flags = uint16_t(p[8] << 8 | p[9]);
        rest.remove_prefix(headerSize);
        // A frame that claims more than the tag holds is read as far as the tag goes.
        std::string_view body = rest.substr(0, std::min<size_t>(bodySize, rest.size()));
        rest.remove_prefix(body.size());

        frame.packed = h.major >= 4 ? (format & 0x0C) : (format & 0xC0);
        if (!frame.packed && h.major >= 4 && (format & 0x01))
            body.remove_prefix(std::min<size_t>(4, body.size()));
        frame.body =
            !frame.packed && h.major >= 4 && (format & 0x02) ? Resync(body) : std::string(body);
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool IsFrameId(std::string_view id)
{
    return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

void PutFrame(std::string& frames, std::string_view id, uint16_t flags, std::string_view body)
{
    frames += id;
    PutBigEndian(frames, uint32_t(body.size()));
    frames += char(flags >> 8);
    frames += char(flags & 0xFF);
    frames += body;
}

// Trims characters at or below the blank from both ends of a v1 field.
std::string V1Field(const std::string& tag, size_t offset, size_t length)
{
    std::string_view s(tag.data() + offset, length);
    while (!s.empty() && uint8_t(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && uint8_t(s.back()) <= ' ') s.remove_suffix(1);
    return SingleByteTagText(s);
}

// The text in the tag's code page, cut to whole characters of at most length bytes.
void PutV1Field(std::string& tag, size_t offset, size_t length, const std::string& text)
{
    const std::string cp = SingleByteCodePage();
    std::string bytes;
    for (char32_t c : CodePoints(text)) {
        std::string one;
        AppendUtf8(one, c);
        const std::string enc = EncodeText(one, cp);
        if (bytes.size() + enc.size() > length) break;
        bytes += enc;
    }
    tag.replace(offset, bytes.size(), bytes);
}

}  // namespace

std::vector<std::string> GetGenreList()
{
    return {std::begin(kGenres), std::end(kGenres)};
}

// Never read as UTF-8, even where the bytes would pass for it: Latin-1 "\xC3\xA9" is "Ã©".
std::string SingleByteTagText(std::string_view bytes)
{
    const std::string cp = SingleByteCodePage();
    if (cp != "ISO-8859-1")
        if (std::optional<std::string> text = DecodeExactly(bytes, cp)) return *text;
    std::string out;
    for (char b : bytes) AppendUtf8(out, uint8_t(b));
    return out;
}

namespace {

// Where each ID3v1 text is in the tag: offset and length (the genre is the code at 127).
constexpr size_t kV1Fields[6][2] = {{3, 30}, {33, 30}, {63, 30}, {93, 4}, {97, 30}, {127, 1}};

}  // namespace

bool TID3Tag::ReadID3v1()
{
    for (auto& s : v1_) s.clear();
    for (auto& s : v1Read_) s.clear();
    for (auto& s : v1Bytes_) s.clear();
    v1Changed_ = false;
    File f(fileName_, false);
    const std::string tag = ReadV1Block(f, f.Size());
    if (tag.empty()) return false;
    for (int i = 0; i < 5; ++i) v1_[i] = V1Field(tag, kV1Fields[i][0], kV1Fields[i][1]);
    const auto code = uint8_t(tag[127]);
    v1_[5] = code + 1 < 127 ? kGenres[code + 1] : "";
    for (int i = 0; i < 6; ++i) {
        v1Read_[i] = v1_[i];
        v1Bytes_[i] = tag.substr(kV1Fields[i][0], kV1Fields[i][1]);
    }
    return true;
}

bool TID3Tag::WriteID3v1()
{
    if (!v1Changed_) return false;
    File f(fileName_, true);
    const int64_t size = f.Size();
    if (size < 0) return false;
    // Where the tag goes is decided now, not at the last read: the file may have changed since.
    const int64_t position = ReadV1Block(f, size).empty() ? size : size - 128;
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    for (int i = 0; i < 5; ++i) PutV1Field(tag, kV1Fields[i][0], kV1Fields[i][1], v1_[i]);
    uint8_t code = kNoGenre;
    for (int i = 1; i < 127; ++i)
        if (!v1_[5].empty() && SameText(v1_[5], kGenres[i])) code = uint8_t(i - 1);
    tag[127] = char(code);
    for (int i = 0; i < 6; ++i)
        if (!v1Bytes_[i].empty() && v1_[i] == v1Read_[i])
            tag.replace(kV1Fields[i][0], kV1Fields[i][1], v1Bytes_[i]);
    if (!f.Replace({}, 0, position, tag)) return false;
    for (int i = 0; i < 6; ++i) {
        v1Read_[i] = v1_[i];
        v1Bytes_[i] = tag.substr(kV1Fields[i][0], kV1Fields[i][1]);
    }
    v1Changed_ = false;
    return true;
}

bool TID3Tag::DeleteID3v1()
{
    File f(fileName_, true);
    const int64_t size = f.Size();
    if (ReadV1Block(f, size).empty()) return false;
    return f.Replace({}, 0, size - 128, {});
}

bool TID3Tag::ReadID3v2()
{
    for (auto& s : v2_) s.clear();
    for (auto& s : v2Read_) s.clear();
    for (auto& s : v2Body_) s.clear();
    v2Changed_ = false;
    File f(fileName_, false);
    const V2Header h = ReadV2Header(f, f.Size());
    if (!h.present) return false;
    bool complete = false;
    const std::vector<Frame> frames = ReadFrames(f, h, complete);
    if (!complete) return false;
    for (const Frame& frame : frames) {
        if (frame.packed) continue;  // compressed or encrypted: not ours to read
        for (const FrameSlot& slot : kFrames) {
            if (!SameText(frame.id, h.major == 2 ? slot.id22 : slot.id)) continue;
            v2_[slot.text] = v2Read_[slot.text] = FrameValue(slot.id, frame.body);
            // Bodies in an encoding the written tag's version has go back as they are; UTF-16
            // without a byte order mark and UTF-8 are written anew (they read back the same).
            const bool keepable = !frame.body.empty() && uint8_t(frame.body[0]) <= 1;
            v2Body_[slot.text] = keepable ? frame.body : std::string();
        }
    }
    return true;
}

bool TID3Tag::WriteID3v2()
{
    if (!v2Changed_) return false;
    std::string frames;
    std::string bodies[12];
    for (const FrameSlot& slot : kFrames) {
        const int i = slot.text;
        const std::string& text = v2_[i];
        bodies[i] = !v2Body_[i].empty() && text == v2Read_[i] ? v2Body_[i]
                    : std::strcmp(slot.id, "COMM") == 0       ? CommentBody(text)
                    : std::strcmp(slot.id, "WXXX") == 0       ? UrlBody(text)
                                                              : TextBody(text);
        PutFrame(frames, slot.id, 0, bodies[i]);
    }
    File f(fileName_, true);
    const int64_t fileSize = f.Size();
    if (fileSize < 0) return false;
    const V2Header old = ReadV2Header(f, fileSize);
    if (old.damaged) return false;
    // The frames of the old tag that are not edited here (pictures, lyrics, ...) stay.
    if (old.present && (old.major == 3 || old.major == 4)) {
        bool complete = false;
        for (const Frame& frame : ReadFrames(f, old, complete)) {
            const bool ours =
                std::any_of(std::begin(kFrames), std::end(kFrames),
                            [&](const FrameSlot& s) { return SameText(frame.id, s.id); });
            if (ours || !IsFrameId(frame.id) || (frame.packed && old.major != 3)) continue;
            PutFrame(frames, frame.id, frame.flags, frame.body);
        }
    }
    const int64_t needed = 10 + int64_t(frames.size());
    if (needed >= (int64_t(1) << 28)) return false;  // more than the size field can say
    // The new tag takes the old tag's room when it fits; the rest of the room is zeros.
    const int64_t size = old.present ? std::max(needed, old.size) : needed;
    const int64_t audioStart = old.present ? old.total : 0;

    std::string tag = "ID3";
    tag += '\3';
    tag += '\0';
    tag += '\0';
    for (int shift = 21; shift >= 0; shift -= 7) tag += char((size >> shift) & 0x7F);
    tag += frames;
    tag.resize(size_t(size) + 10, '\0');
    if (!f.Replace(tag, audioStart, fileSize - audioStart, {})) return false;
    for (int i = 0; i < 12; ++i) {
        v2Read_[i] = v2_[i];
        v2Body_[i] = bodies[i];
    }
    v2Changed_ = false;
    return true;
}

bool TID3Tag::DeleteID3v2()
{
    File f(fileName_, true);
    const int64_t fileSize = f.Size();
    const V2Header h = ReadV2Header(f, fileSize);
    if (!h.present || h.damaged) return false;
    return f.Replace({}, h.total, fileSize - h.total, {});
}

}  // namespace sorvel
