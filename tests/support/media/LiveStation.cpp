/*
 * Streams a station to one listener: the headers, a burst, then a tenth of a second of sound every
 * 100 ms. AudioSource produces the bytes and IcyInterleaver slips the title blocks in between. One
 * of each serves the whole connection, because both remember where the last piece ended.
 */
#include "support/media/LiveStation.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/media/WavTone.h"

namespace sorvel::test {
namespace {

// Puts an ICY metadata block after every kIcyMetaInt bytes of audio, or passes audio through.
class IcyInterleaver {
public:
    IcyInterleaver(bool withMeta, const std::string& title) : withMeta_(withMeta)
    {
        // The block is zero-padded to a multiple of 16 and led by a byte counting the sixteens.
        // The title "Song" makes 19 characters, padded to 32, with a leading 2. That one byte
        // limits the text to 4080 bytes.
        meta_ = "StreamTitle='" + title + "';";
        meta_.resize((meta_.size() + 15) / 16 * 16, '\0');
        meta_.insert(meta_.begin(), static_cast<char>(meta_.size() / 16));
    }
    std::string Next(std::string audio)
    {
        if (!withMeta_) return audio;
        std::string out;
        size_t at = 0;
        while (at < audio.size()) {
            // The count carries over between calls: after 6000 bytes, one block has gone out and
            // the next is due 2000 bytes into the following piece.
            const size_t n = std::min(untilMeta_, audio.size() - at);
            out.append(audio, at, n);
            at += n;
            untilMeta_ -= n;
            if (untilMeta_ == 0) {
                out += meta_;
                untilMeta_ = kIcyMetaInt;
            }
        }
        return out;
    }

private:
    bool withMeta_;
    std::string meta_;
    size_t untilMeta_ = kIcyMetaInt;
};

// The station's audio, piece by piece: the tone as WAV, or the MP3 mount's frames over and over.
class AudioSource {
public:
    explicit AudioSource(const LiveStation& station) : station_(station), tone_(station.rate) {}
    std::string ContentType() const { return station_.mp3.empty() ? "audio/wav" : "audio/mpeg"; }
    int Kbps() const { return station_.mp3.empty() ? 128 : station_.mp3Kbps; }
    std::string First(double seconds)
    {
        if (!station_.mp3.empty()) return Next(seconds);
        // The WAV header belongs at the very start, so First is called once, before any Next.
        return WavHeader(station_.rate, kWavUnknownLength) + tone_.Seconds(seconds);
    }
    std::string Next(double seconds)
    {
        if (station_.mp3.empty()) return tone_.Seconds(seconds);
        std::string out;
        // One kb/s is 125 bytes a second, so 0.1 s at 128 is 1600 bytes.
        for (size_t n = static_cast<size_t>(seconds * station_.mp3Kbps * 125); n > 0;) {
            const size_t k = std::min(n, station_.mp3.size() - at_);
            out.append(station_.mp3, at_, k);
            // Wraps to the start of the frames; the check above ensures that mp3 is not empty
            // here.
            at_ = (at_ + k) % station_.mp3.size();
            n -= k;
        }
        return out;
    }

private:
    const LiveStation& station_;
    ToneMaker tone_;
    size_t at_ = 0;
};

}  // namespace

void ServeLiveStation(HttpExchange& ex, const LiveStation& station)
{
    const bool icy = !station.icyName.empty();
    // The header's presence counts, whatever its value. Blocks go only to a player that asked, as
    // another would take them for sound.
    const bool withMeta = icy && ex.Request().headers.count("icy-metadata") > 0;
    AudioSource audio(station);
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: " + audio.ContentType() + "\r\n";
    if (icy)
        head +=
            "icy-name: " + station.icyName + "\r\nicy-br: " + std::to_string(audio.Kbps()) + "\r\n";
    if (withMeta) head += "icy-metaint: " + std::to_string(kIcyMetaInt) + "\r\n";
    head += "\r\n";
    if (!ex.Write(head)) return;

    // The interval counts from the body's first byte, so the headers bypass the interleaver.
    IcyInterleaver icyOut(withMeta, station.icyTitle);
    if (!ex.Write(icyOut.Next(audio.First(station.burstSeconds)))) return;
    for (int i = 0; !ex.Stopping() && (station.endAfterPieces == 0 || i < station.endAfterPieces);
         ++i) {
        // server-side pacing, so the player's cache does not swallow a flood
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!ex.Write(icyOut.Next(audio.Next(0.1)))) return;
    }
}

}  // namespace sorvel::test
