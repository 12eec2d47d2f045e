#include "support/media/UndecodableMedia.h"

#include <cstdint>

#include "support/TempDir.h"

namespace sorvel::test {
namespace {

// An ID3v2.3 tag holding a title, padded to a size the header states in 7-bit bytes.
std::string Id3Tag()
{
    std::string body = std::string("TIT2") + std::string("\0\0\0\x0b\0\0\0", 7) + "Bad title!";
    body.resize(100, '\0');
    const auto size = static_cast<uint32_t>(body.size());
    std::string header = std::string("ID3\x03\0\0", 6);
    for (int shift : {21, 14, 7, 0}) header += static_cast<char>((size >> shift) & 0x7f);
    return header + body;
}

// MPEG-1 layer III, 128 kb/s, 44.1 kHz: 417-byte frames.
const std::string kFrameHeader = "\xff\xfb\x90\x64";
constexpr size_t kFrameBody = 413;

std::string Noise(size_t n, uint32_t seed)
{
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

}  // namespace

std::vector<std::string> WriteUndecodableMp3s(const std::string& folder)
{
    std::string unreadableFrames = Id3Tag();
    // A body of alternating bits sets a block type the decoder refuses, in every frame.
    for (int i = 0; i < 100; ++i) unreadableFrames += kFrameHeader + std::string(kFrameBody, 0x55);
    const std::pair<const char*, std::string> files[] = {
        {"random bytes.mp3", Noise(200000, 1)},
        {"empty.mp3", ""},
        {"tag only.mp3", Id3Tag()},
        {"header and noise.mp3", kFrameHeader + Noise(100000, 2)},
        {"cut short.mp3", Id3Tag() + kFrameHeader + Noise(100, 3)},
        {"unreadable frames.mp3", unreadableFrames},
    };
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        WriteBytes(folder + name, bytes);
        names.push_back(folder + name);
    }
    return names;
}

}  // namespace sorvel::test
