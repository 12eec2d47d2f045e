// What an address answers with: media or a page, by its status, its type and its first bytes.
#include "engines/AddressAnswer.h"

#include <gtest/gtest.h>

#include <string>

using namespace sorvel;

namespace {

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417-byte frames.
std::string Mp3Frames(int frames, size_t skip = 0)
{
    // These four header bytes describe a frame of 144 * 128000 / 44100 = 417 bytes, rounded down,
    // with no padding byte. The filler 0x11 holds no 0xFF that could pass for another sync.
    std::string one("\xFF\xFB\x90\x64", 4);
    one.resize(417, '\x11');
    std::string all;
    for (int i = 0; i < frames; ++i) all += one;
    // Skipping gives a stream joined mid-frame: 4 frames with skip 250 leave 1418 bytes, with the
    // first header at 417 - 250 = 167. A skip past the end would make substr throw.
    return all.substr(skip);
}

// AAC in ADTS, 100-byte frames.
std::string AdtsFrames(int frames)
{
    // The length in the header must agree with the resize below: the bytes 0x80, 0x0C and 0x9F
    // give 0 * 2048 + 12 * 8 + 4 = 100, which is where the next header starts.
    std::string one("\xFF\xF1\x50\x80\x0C\x9F\xFC", 7);
    one.resize(100, '\x22');
    std::string all;
    for (int i = 0; i < frames; ++i) all += one;
    return all;
}

std::string TransportStream()
{
    // Three packets put the sync byte at 0, 188 and 376, so its spacing shows as well as its
    // value.
    std::string packet(188, '\x33');
    packet[0] = '\x47';
    return packet + packet + packet;
}

const char* Name(TAddressAnswer a)
{
    switch (a) {
        case TAddressAnswer::Media:
            return "media";
        case TAddressAnswer::Page:
            return "page";
        case TAddressAnswer::Failed:
            return "failed";
        default:
            return "need bytes";
    }
}

}  // namespace

TEST(AddressAnswer, MediaTypesAreToldFromPages)
{
    struct Case {
        const char* type;
        bool media;
    };
    // The generic binary type and the empty one count as no media here because the type alone
    // settles nothing; in the next test their bytes decide.
    const Case cases[] = {
        {"audio/mpeg", true},
        {"Audio/OGG; charset=binary", true},
        {"video/ogg", true},
        {"application/ogg", true},
        {"audio/x-scpls", true},
        {"audio/x-mpegurl", true},
        {"application/vnd.apple.mpegurl", true},
        {"video/x-ms-asf", true},
        {"text/html; charset=utf-8", false},
        {"application/xhtml+xml", false},
        {"application/octet-stream", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsMediaContentType(c.type), c.media) << c.type;
}

TEST(AddressAnswer, StatusTypeAndFirstBytesDecide)
{
    // A full sniff buffer that matches no known format: unlike the four-byte row, it must be
    // decided although the body has not ended.
    const std::string binary(kSniffBytes, '\x01');
    struct Case {
        const char* name;
        int status;
        const char* type;
        // A string built with a length keeps NUL bytes, as the 12 of the mp4 row. Its literal is
        // split so that \x18 does not swallow the f of ftyp.
        std::string bytes;
        bool complete;
        TAddressAnswer answer;
    };
    // The rows also fix the precedence: status 500 fails despite an audio type, and an html type
    // stays a page despite MP3 frames in the body.
    const Case cases[] = {
        {"audio type", 200, "audio/mpeg", "", false, TAddressAnswer::Media},
        {"html type", 200, "text/html", Mp3Frames(3), true, TAddressAnswer::Page},
        {"missing", 404, "text/html", "", true, TAddressAnswer::Failed},
        {"server error", 500, "audio/mpeg", "", true, TAddressAnswer::Failed},
        {"octet mp3 frames", 200, "application/octet-stream", Mp3Frames(3), false,
         TAddressAnswer::Media},
        {"octet mp3 joined mid-frame", 200, "application/octet-stream", Mp3Frames(4, 250), false,
         TAddressAnswer::Media},
        {"id3", 200, "application/octet-stream", "ID3\x04\x00", false, TAddressAnswer::Media},
        {"ogg", 200, "", "OggS\x00\x02", false, TAddressAnswer::Media},
        {"adts", 200, "", AdtsFrames(3), false, TAddressAnswer::Media},
        {"flv", 200, "", std::string("FLV\x01\x05", 5), false, TAddressAnswer::Media},
        {"transport stream", 200, "", TransportStream(), false, TAddressAnswer::Media},
        {"mp4", 200, "",
         std::string("\0\0\0\x18"
                     "ftypisom",
                     12),
         false, TAddressAnswer::Media},
        {"m3u", 200, "application/octet-stream", "#EXTM3U\r\n#EXTINF:-1,x\r\nhttp://a/b\r\n", false,
         TAddressAnswer::Media},
        {"pls", 200, "", "\xEF\xBB\xBF[playlist]\nFile1=http://a/b\n", false,
         TAddressAnswer::Media},
        {"asx", 200, "", "  <ASX version=\"3.0\">", false, TAddressAnswer::Media},
        {"html without type", 200, "", "\n<!DOCTYPE html><html>", false, TAddressAnswer::Page},
        {"octet html", 200, "application/octet-stream", "<html><body>", false,
         TAddressAnswer::Page},
        {"too few bytes yet", 200, "", std::string("\xFF\xFB\x90\x64", 4), false,
         TAddressAnswer::NeedBytes},
        {"one frame, body ended", 200, "", Mp3Frames(1), true, TAddressAnswer::Media},
        {"empty body", 200, "", "", true, TAddressAnswer::Page},
        {"plain text", 200, "", "hello there", true, TAddressAnswer::Page},
        {"unknown binary", 200, "application/octet-stream", binary, false, TAddressAnswer::Media},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Name(ClassifyAnswer(c.status, c.type, c.bytes, c.complete)), Name(c.answer))
            << c.name;
}
