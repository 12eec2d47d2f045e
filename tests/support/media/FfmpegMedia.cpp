#include "support/media/FfmpegMedia.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/TempDir.h"

namespace sorvel::test {

bool RunFfmpeg(const std::string& folder, const std::string& args)
{
    const std::string command = "cd '" + folder +
                                "' && ffmpeg -nostdin -hide_banner -loglevel error -y " + args +
                                " </dev/null 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::string MakeFlv(const std::string& folder, double seconds, bool live)
{
    const std::string d = std::to_string(seconds);
    const std::string name = live ? "live.flv" : "file.flv";
    const std::string inputs = "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + d +
                               " -f lavfi -i color=c=blue:s=64x48:r=10:d=" + d;
    const std::string codecs = " -c:a aac -b:a 48k -c:v flv1 -shortest -f flv ";
    // Through a pipe the muxer cannot go back to write the length, as with a live encoder.
    const std::string out = live ? "pipe:1 > " + name : name;
    if (!RunFfmpeg(folder, inputs + codecs + out)) return {};
    return ReadBytes(folder + name);
}

std::string MakeOgg(const std::string& folder, double seconds, bool video)
{
    const std::string d = std::to_string(seconds);
    const std::string name = video ? "file.ogv" : "file.ogg";
    std::string args = "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + d;
    if (video) args += " -f lavfi -i color=c=blue:s=64x48:r=10:d=" + d + " -c:v libtheora";
    args += " -c:a libvorbis -shortest -f ogg " + name;
    if (!RunFfmpeg(folder, args)) return {};
    return ReadBytes(folder + name);
}

std::string MakeMp3(const std::string& folder, double seconds)
{
    const std::string args =
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds) +
        " -ac 2 -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0 -f mp3 mount.mp3";
    if (!RunFfmpeg(folder, args)) return {};
    return ReadBytes(folder + "mount.mp3");
}

std::vector<MediaFile> MakeHls(const std::string& folder, double seconds)
{
    const std::string dir = folder + "hls/";
    std::filesystem::create_directories(dir);
    const std::string args =
        "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds) +
        " -c:a aac -b:a 48k -f hls -hls_time 1 -hls_list_size 0 "
        "-hls_segment_filename seg%d.ts list.m3u8";
    if (!RunFfmpeg(dir, args)) return {};
    std::vector<MediaFile> files{{"list.m3u8", ReadBytes(dir + "list.m3u8")}};
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".ts")
            files.push_back({entry.path().filename().string(), ReadBytes(entry.path().string())});
    return files;
}

void ServeFiles(LoopbackHttpServer& server, const std::string& prefix,
                const std::vector<MediaFile>& files, const std::string& contentType)
{
    for (const MediaFile& f : files) {
        HttpRoute route;
        route.body = f.bytes;
        if (!contentType.empty())
            route.contentType = contentType;
        else if (f.name.ends_with(".m3u8"))
            route.contentType = "application/vnd.apple.mpegurl";
        else if (f.name.ends_with(".ts"))
            route.contentType = "video/mp2t";
        else if (f.name.ends_with(".flv"))
            route.contentType = "video/x-flv";
        route.extraHeaders.emplace_back("Accept-Ranges", "bytes");
        server.SetRoute(prefix + f.name, route);
    }
}

void ServeLive(HttpExchange& ex, const std::string& media, const LiveBytes& how)
{
    const auto hold = [&ex](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until && !ex.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    hold(how.answerAfterMs);
    const size_t end =
        how.endAfterBytes == 0 ? media.size() : std::min(how.endAfterBytes, media.size());
    const std::string type =
        how.contentType.empty() ? "" : "Content-Type: " + how.contentType + "\r\n";
    if (!ex.Write("HTTP/1.0 200 OK\r\n" + type + "\r\n")) return;
    hold(how.firstBytesAfterMs);
    size_t at = std::min(how.burstBytes, end);
    if (!ex.Write(media.substr(0, at))) return;
    const size_t piece = std::max<size_t>(1, how.bytesPerSecond / 10);
    while (at < end && !ex.Stopping()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t n = std::min(piece, end - at);
        if (!ex.Write(media.substr(at, n))) return;
        at += n;
    }
    if (how.atEnd) how.atEnd();
    while (how.stallAtEnd && !ex.Stopping())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void ServeLiveFlv(HttpExchange& ex, const std::string& flv, size_t burstBytes,
                  size_t bytesPerSecond, size_t endAfterBytes)
{
    ServeLive(ex, flv, {"video/x-flv", burstBytes, bytesPerSecond, endAfterBytes, false, {}});
}

}  // namespace sorvel::test
