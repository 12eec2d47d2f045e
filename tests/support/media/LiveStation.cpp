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

}  // namespace

void ServeLiveStation(HttpExchange& ex, const LiveStation& station)
{
    const bool icy = !station.icyName.empty();
    const bool withMeta = icy && ex.Request().headers.count("icy-metadata") > 0;
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: audio/wav\r\n";
    if (icy) head += "icy-name: " + station.icyName + "\r\nicy-br: 128\r\n";
    if (withMeta) head += "icy-metaint: " + std::to_string(kIcyMetaInt) + "\r\n";
    head += "\r\n";
    if (!ex.Write(head)) return;

    IcyInterleaver icyOut(withMeta, station.icyTitle);
    ToneMaker tone(station.rate);
    if (!ex.Write(icyOut.Next(WavHeader(station.rate, kWavUnknownLength) +
                              tone.Seconds(station.burstSeconds))))
        return;
    for (int i = 0; !ex.Stopping() && (station.endAfterPieces == 0 || i < station.endAfterPieces);
         ++i) {
        // server-side pacing, so the player's cache does not swallow a flood
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!ex.Write(icyOut.Next(tone.Seconds(0.1)))) return;
    }
}

}  // namespace sorvel::test
