#pragma once
// ID3 tags as bytes, made and taken apart by hand, so a test sees exactly what a file holds: an
// ID3v2.3 tag of frames, an ID3v1 tag of fields, and the body of one frame of a tag.
#include <cstdint>
#include <map>
#include <string>

namespace sorvel::test {

// An ID3v2.3 tag (header and frames, no padding) of the frames' bodies, in the ids' order; tags
// up to 16383 bytes.
inline std::string Id3v2Tag(const std::map<std::string, std::string>& bodies)
{
    std::string frames;
    for (const auto& [id, body] : bodies)
        frames += id + std::string(3, '\0') + char(body.size()) + std::string(2, '\0') + body;
    return std::string("ID3\3\0\0\0\0", 8) + char(frames.size() >> 7) + char(frames.size() & 0x7F) +
           frames;
}

// An ID3v1 tag of the texts at their offsets (3 title, 33 artist, 63 album, 93 year, 97
// comment) and the genre code.
inline std::string Id3v1Tag(const std::map<size_t, std::string>& fields, uint8_t genre = 12)
{
    std::string tag = "TAG" + std::string(125, '\0');
    for (const auto& [at, text] : fields) tag.replace(at, text.size(), text);
    tag[127] = char(genre);
    return tag;
}

// The body of the first frame of the id in the ID3v2.3 tag the bytes begin with.
inline std::string Id3v2FrameBody(const std::string& bytes, const std::string& id)
{
    const auto u8 = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const size_t end =
        10 + (size_t(u8(6)) << 21 | size_t(u8(7)) << 14 | size_t(u8(8)) << 7 | u8(9));
    for (size_t at = 10; at + 10 <= end && bytes[at] != 0;) {
        const size_t size = size_t(u8(at + 4)) << 24 | size_t(u8(at + 5)) << 16 |
                            size_t(u8(at + 6)) << 8 | u8(at + 7);
        if (bytes.compare(at, 4, id) == 0) return bytes.substr(at + 10, size);
        at += 10 + size;
    }
    return "(no " + id + ")";
}

}  // namespace sorvel::test
