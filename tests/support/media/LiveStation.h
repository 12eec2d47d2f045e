#pragma once
// An endless station for the loopback HTTP server: a WAV stream of the tone, or an MP3 mount. Like
// a real server it sends a burst on connect (enough for the player to probe the format), then
// keeps about real-time pace until the player goes away or the server stops.
#include <string>

#include "support/net/LoopbackHttpServer.h"

namespace sorvel::test {

struct LiveStation {
    int rate = 48000;
    double burstSeconds = 1.5;
    // Non-empty: ICY headers (this name, a bit rate) and, for a player that asks for metadata,
    // icyTitle every kIcyMetaInt bytes of audio.
    std::string icyName{};
    std::string icyTitle{};
    // >0: the stream drops after this many pieces of a tenth of a second past the burst.
    int endAfterPieces = 0;
    // Non-empty: an MP3 mount (audio/mpeg) sending these frames over and over at mp3Kbps; the
    // burst is burstSeconds of them.
    std::string mp3{};
    int mp3Kbps = 128;
};

inline constexpr size_t kIcyMetaInt = 4000;

void ServeLiveStation(HttpExchange& ex, const LiveStation& station);

}  // namespace sorvel::test
