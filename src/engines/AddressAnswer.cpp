#include "engines/AddressAnswer.h"

#include <array>
#include <cstdint>

#include "platform/PascalStr.h"

namespace sorvel {
namespace {

uint8_t At(std::string_view b, size_t i)
{
    return static_cast<uint8_t>(b[i]);
}

// The length of the MPEG audio frame (layers I-III) whose header starts at p; 0 when the four
// bytes there are no such header.
size_t MpegFrameLength(std::string_view b, size_t p)
{
    if (p + 4 > b.size() || At(b, p) != 0xFF || (At(b, p + 1) & 0xE0) != 0xE0) return 0;
    const int version = (At(b, p + 1) >> 3) & 3;  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    const int layer = (At(b, p + 1) >> 1) & 3;    // 1 III, 2 II, 3 I
    const int rateIndex = At(b, p + 2) >> 4;
    const int sampleIndex = (At(b, p + 2) >> 2) & 3;
    const int padding = (At(b, p + 2) >> 1) & 1;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return 0;
    static constexpr std::array<std::array<int, 15>, 5> kKbps{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2, II-III
    }};
    static constexpr std::array<int, 3> kRates{44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : layer == 3 ? 3 : 4;
    const int bitRate = kKbps[table][rateIndex] * 1000;
    const int sampleRate = kRates[sampleIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3) return static_cast<size_t>((12 * bitRate / sampleRate + padding) * 4);
    const int perFrame = layer == 1 && !mpeg1 ? 72 : 144;
    return static_cast<size_t>(perFrame * bitRate / sampleRate + padding);
}

// The length of the ADTS (AAC) frame whose header starts at p; 0 when there is none.
size_t AdtsFrameLength(std::string_view b, size_t p)
{
    if (p + 7 > b.size() || At(b, p) != 0xFF || (At(b, p + 1) & 0xF6) != 0xF0) return 0;
    if (((At(b, p + 2) >> 2) & 0xF) > 12) return 0;  // no such sampling rate
    const size_t length = ((At(b, p + 3) & 3u) << 11) | (At(b, p + 4) << 3) | (At(b, p + 5) >> 5);
    return length >= 7 ? length : 0;
}

// Two frames in a row: a stream joined at any byte finds its next frame within the first bytes.
TAddressAnswer SniffFrames(std::string_view b)
{
    bool tooFew = false;
    for (size_t p = 0; p + 4 <= b.size(); ++p)
        for (auto frameLength : {&MpegFrameLength, &AdtsFrameLength}) {
            const size_t length = frameLength(b, p);
            if (length == 0) continue;
            if (p + length + 4 > b.size())
                tooFew = true;
            else if (frameLength(b, p + length) != 0)
                return TAddressAnswer::Media;
        }
    return tooFew ? TAddressAnswer::NeedBytes : TAddressAnswer::Page;
}

std::string_view SkipToText(std::string_view b)
{
    if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
    while (!b.empty() && static_cast<unsigned char>(b.front()) <= ' ') b.remove_prefix(1);
    return b;
}

// The play lists the players read, by their first line.
bool IsPlayList(std::string_view text)
{
    for (const char* start : {"#extm3u", "[playlist]", "<asx", "[reference]", "http://", "https://",
                              "mms://", "rtsp://"})
        if (StartsText(start, text)) return true;
    return false;
}

// The tags a page begins with, each followed by a blank or ">" (as browsers tell HTML).
bool IsHtml(std::string_view text)
{
    for (const char* tag :
         {"<!doctype html", "<html", "<head",     "<script", "<iframe", "<h1",   "<div", "<font",
          "<table",         "<a",    "<style",    "<title",  "<b",      "<body", "<br",  "<p",
          "<!--",           "<meta", "<frameset", "<object"}) {
        const std::string_view t(tag);
        if (!StartsText(t, text)) continue;
        if (text.size() == t.size()) return true;
        const char next = text[t.size()];
        if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n') return true;
    }
    return false;
}

bool LooksLikeText(std::string_view b)
{
    for (const char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != '\f') return false;
    }
    return true;
}

}  // namespace

bool IsMediaContentType(const std::string& contentType)
{
    const std::string type = LowerCase(Trim(contentType.substr(0, contentType.find(';'))));
    if (type.starts_with("audio/") || type.starts_with("video/")) return true;
    // Ogg and the play lists the players read, under the application types servers give them.
    for (const char* other :
         {"application/ogg", "application/x-ogg", "application/x-mpegurl",
          "application/vnd.apple.mpegurl", "application/pls+xml", "application/x-scpls"})
        if (type == other) return true;
    return false;
}

TAddressAnswer SniffBody(std::string_view b)
{
    if (b.starts_with("ID3") || b.starts_with("OggS") || b.starts_with("FLV\x01"))
        return TAddressAnswer::Media;
    if (b.size() >= 8 && b.substr(4, 4) == "ftyp") return TAddressAnswer::Media;
    if (!b.empty() && At(b, 0) == 0x47) {  // MPEG-TS: a sync byte every 188 bytes
        if (b.size() < 377) return TAddressAnswer::NeedBytes;
        if (At(b, 188) == 0x47 && At(b, 376) == 0x47) return TAddressAnswer::Media;
    }
    const std::string_view text = SkipToText(b);
    if (IsPlayList(text)) return TAddressAnswer::Media;
    if (IsHtml(text)) return TAddressAnswer::Page;
    const TAddressAnswer frames = SniffFrames(b);
    if (frames == TAddressAnswer::Media) return frames;
    if (b.size() < kSniffBytes) return TAddressAnswer::NeedBytes;
    // Bytes of no format known here: the players try what is not text.
    return LooksLikeText(b) ? TAddressAnswer::Page : TAddressAnswer::Media;
}

TAddressAnswer ClassifyAnswer(int status, const std::string& contentType, std::string_view bytes,
                              bool complete)
{
    if (status >= 300) return TAddressAnswer::Failed;
    if (IsMediaContentType(contentType)) return TAddressAnswer::Media;
    const std::string type = LowerCase(Trim(contentType.substr(0, contentType.find(';'))));
    // Many servers send media as octet-stream, or with no type at all: the bytes tell.
    if (!type.empty() && type != "application/octet-stream") return TAddressAnswer::Page;
    const TAddressAnswer sniffed = SniffBody(bytes);
    if (sniffed != TAddressAnswer::NeedBytes || !complete) return sniffed;
    return bytes.empty() || LooksLikeText(bytes) ? TAddressAnswer::Page : TAddressAnswer::Media;
}

}  // namespace sorvel
