#pragma once
// Media the Flash engine's tests play, made with ffmpeg at test time in a folder of the test: an
// FLV file with sound and a small picture, an HLS list with its segments, and an FLV written as a
// live encoder writes it (no length in its header). Each served by the loopback HTTP server.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/net/LoopbackHttpServer.h"

namespace sorvel::test {

struct MediaFile {
    std::string name;  // file name within the folder
    std::string bytes;
};

// Runs ffmpeg with the arguments in folder; false when it failed.
bool RunFfmpeg(const std::string& folder, const std::string& args);

// seconds of a 440 Hz tone and a 64x48 picture in FLV; live: written to a pipe, so the header
// names no length. Empty when ffmpeg failed.
std::string MakeFlv(const std::string& folder, double seconds, bool live);
// seconds of a 440 Hz tone in Ogg: Vorbis, with video also a 64x48 Theora picture. Empty when
// ffmpeg failed.
std::string MakeOgg(const std::string& folder, double seconds, bool video);
// seconds of a 440 Hz tone in MP3, stereo at 128 kb/s, as a radio encoder sends it: no tag, MPEG
// audio frames from the first byte. Empty when ffmpeg failed.
std::string MakeMp3(const std::string& folder, double seconds);
// seconds of a 440 Hz tone and a 160x120 VP8 picture in WebM, as a live mount sends it to a
// listener who joins while it runs: the stream's header, then its clusters from half a second
// in, whose pictures build on a key frame sent before the listener came (the next is 2 s in).
// Empty when ffmpeg failed.
std::string MakeJoinedWebm(const std::string& folder, double seconds);
// An HLS list "list.m3u8" of one-second segments of a tone, ended; the list first.
std::vector<MediaFile> MakeHls(const std::string& folder, double seconds);

// Serves every file under prefix (prefix + name).
void ServeFiles(LoopbackHttpServer& server, const std::string& prefix,
                const std::vector<MediaFile>& files, const std::string& contentType = {});

// How a live stream of a file's bytes is sent: the first burstBytes at once, then the rest at about
// real-time pace (bytesPerSecond) until endAfterBytes were sent (0: all); then atEnd runs and the
// stream drops: the connection closes, or with stallAtEnd it stays open and silent.
struct LiveBytes {
    std::string contentType;  // "" sends no Content-Type at all
    size_t burstBytes = 0;
    size_t bytesPerSecond = 0;
    size_t endAfterBytes = 0;
    bool stallAtEnd = false;
    std::function<void()> atEnd;
    // As a radio server holds a new listener until its source's next page, the answer's headers
    // come answerAfterMs after the request, and its first bytes firstBytesAfterMs after them.
    int answerAfterMs = 0;
    int firstBytesAfterMs = 0;
};
void ServeLive(HttpExchange& ex, const std::string& media, const LiveBytes& how);

// A live FLV (ServeLive as video/x-flv, closing at its end).
void ServeLiveFlv(HttpExchange& ex, const std::string& flv, size_t burstBytes,
                  size_t bytesPerSecond, size_t endAfterBytes);

}  // namespace sorvel::test
