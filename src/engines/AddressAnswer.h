#pragma once
// What an address answers with, told from the answer's status, its Content-Type and, where the
// type says nothing (application/octet-stream, or no type at all), its first bytes: media that a
// player control plays, or a page for the page engine. Plain logic, no network.
#include <string>
#include <string_view>

namespace sorvel {

enum class TAddressAnswer {
    Media,     // a stream, a media file or a play list
    Page,      // a web page
    Failed,    // no answer worth playing (an HTTP error)
    NeedBytes  // the type leaves it open: the first bytes decide
};

// Whether an answer of this Content-Type is media (a stream, a file or a play list) rather than a
// page; parameters after ";" and case do not count.
bool IsMediaContentType(const std::string& contentType);

// What the first bytes of a body are: Media for the formats the players read (MPEG audio frames
// or an ID3 tag, Ogg, ADTS, FLV, an MPEG transport stream, MP4, a play list), Page for HTML,
// NeedBytes while too few bytes have come to tell.
TAddressAnswer SniffBody(std::string_view bytes);

// The answer of status and contentType whose body began with bytes; complete: the body has ended
// (or no more bytes will be read), so what is still open is decided now.
TAddressAnswer ClassifyAnswer(int status, const std::string& contentType, std::string_view bytes,
                              bool complete);

// How many bytes of a body SniffBody is given at most.
inline constexpr size_t kSniffBytes = 4096;

}  // namespace sorvel
