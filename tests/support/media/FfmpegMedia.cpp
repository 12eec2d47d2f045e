/*
 * Makes media by running ffmpeg through the shell, reads the results into memory and sends them
 * over the loopback HTTP server. The folder passed in has to end with a slash, since file names
 * are appended to it directly. ServeFiles registers complete bodies as routes, while ServeLive
 * writes to one open exchange at a set pace and keeps its thread until the stream ends or the
 * server stops.
 */
#include "support/media/FfmpegMedia.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/TempDir.h"

namespace sorvel::test {

// The folder is quoted, so it may hold spaces but no single quote. The arguments go to the shell
// as they are, which lets MakeFlv redirect ffmpeg's output within them. A folder that cannot be
// entered also gives false, as ffmpeg then does not run.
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
    // To ffmpeg a codec named before an input picks that input's decoder, so -c:v has to follow
    // the last -i.
    if (video) args += " -f lavfi -i color=c=blue:s=64x48:r=10:d=" + d + " -c:v libtheora";
    args += " -c:a libvorbis -shortest -f ogg " + name;
    if (!RunFfmpeg(folder, args)) return {};
    return ReadBytes(folder + name);
}

std::string MakeMp3(const std::string& folder, double seconds)
{
    // Without -write_xing 0 the muxer would put an extra frame describing the whole file in front
    // of the sound.
    const std::string args =
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds) +
        " -ac 2 -c:a libmp3lame -b:a 128k -id3v2_version 0 -write_xing 0 -f mp3 mount.mp3";
    if (!RunFfmpeg(folder, args)) return {};
    return ReadBytes(folder + "mount.mp3");
}

namespace {

// The EBML element at bytes[at]: its id, where its content starts and its content's size (-1:
// unknown, as for a live stream's segment). False when it runs past the end.
bool ReadElement(const std::string& bytes, size_t at, uint32_t& id, size_t& content, int64_t& size)
{
    // The count of leading zero bits in the first byte, plus one, is the number's length in bytes:
    // 0x1A gives 4, 0x42 gives 2. A zero byte or a number cut off by the end gives 0.
    const auto length = [&](size_t i) -> size_t {
        if (i >= bytes.size()) return 0;
        const auto first = static_cast<unsigned char>(bytes[i]);
        for (size_t n = 1; n <= 8; ++n)
            if (first & (0x80 >> (n - 1))) return i + n <= bytes.size() ? n : 0;
        return 0;
    };
    const size_t idLength = length(at);
    const size_t sizeLength = idLength ? length(at + idLength) : 0;
    // Only the id and size fields are checked against the end. Content that reaches beyond it
    // shows when the caller reads the next element there.
    if (!sizeLength) return false;
    id = 0;
    // The id keeps its length marker, as the constants it is compared with do.
    for (size_t i = 0; i < idLength; ++i) id = id << 8 | static_cast<unsigned char>(bytes[at + i]);
    // The size drops its marker: 42 86 reads as 0x0286, 646 bytes. All value bits set means
    // unknown, as in the single byte FF.
    uint64_t value = static_cast<unsigned char>(bytes[at + idLength]) & (0xFF >> sizeLength);
    bool unknown = value == (0xFFu >> sizeLength);
    for (size_t i = 1; i < sizeLength; ++i) {
        const auto b = static_cast<unsigned char>(bytes[at + idLength + i]);
        value = value << 8 | b;
        unknown = unknown && b == 0xFF;
    }
    content = at + idLength + sizeLength;
    size = unknown ? -1 : static_cast<int64_t>(value);
    return true;
}

}  // namespace

std::string MakeJoinedWebm(const std::string& folder, double seconds)
{
    const std::string d = std::to_string(seconds);
    // At 10 pictures a second, -g 20 puts key frames 2 s apart while clusters are held to 500 ms,
    // so the second cluster begins between two key frames.
    const std::string args = "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + d +
                             " -f lavfi -i testsrc=size=160x120:rate=10:duration=" + d +
                             " -c:a libvorbis -c:v libvpx -g 20 -keyint_min 20"
                             " -cluster_time_limit 500 -shortest -f webm file.webm";
    if (!RunFfmpeg(folder, args)) return {};
    const std::string bytes = ReadBytes(folder + "file.webm");
    // The EBML header, then the segment, whose children are the header parts and the clusters.
    constexpr uint32_t kSegment = 0x18538067, kCluster = 0x1F43B675;
    uint32_t id = 0;
    size_t content = 0;
    int64_t size = 0;
    if (!ReadElement(bytes, 0, id, content, size) || size < 0) return {};
    // The segment may have an unknown size, as only the start of its content is used.
    if (!ReadElement(bytes, content + size, id, content, size) || id != kSegment) return {};
    std::vector<size_t> clusters;
    // Walks the segment's children from one to the next. One of unknown size ends the walk, since
    // the place of its successor cannot be worked out. The offsets kept are those of the elements'
    // ids, so a cut there leaves whole elements.
    for (size_t at = content; ReadElement(bytes, at, id, content, size) && size >= 0;
         at = content + size)
        if (id == kCluster) clusters.push_back(at);
    // With three clusters, at least two remain after the first is cut out.
    if (clusters.size() < 3) return {};
    return bytes.substr(0, clusters[0]) + bytes.substr(clusters[1]);
}

std::vector<MediaFile> MakeHls(const std::string& folder, double seconds)
{
    const std::string dir = folder + "hls/";
    std::filesystem::create_directories(dir);
    const std::string args =
        "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + std::to_string(seconds) +
        " -c:a aac -b:a 48k -f hls -hls_time 1 -hls_list_size 0 "
        "-hls_segment_filename seg%d.ts list.m3u8";
    // ffmpeg runs inside hls/, so the list names its segments without a folder and they resolve
    // next to it under the prefix of ServeFiles.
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
        // A given type applies to every file; otherwise the name's ending decides, and other
        // endings keep the route's default.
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
    // Sleeps in short steps so that a stopping server is not held up for the whole delay.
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
    // No length is announced: in HTTP/1.0 the body then lasts until the connection closes.
    if (!ex.Write("HTTP/1.0 200 OK\r\n" + type + "\r\n")) return;
    hold(how.firstBytesAfterMs);
    size_t at = std::min(how.burstBytes, end);
    if (!ex.Write(media.substr(0, at))) return;
    // A tenth of a second's bytes, 1600 for 16000 a second. At least 1, or a rate below 10 would
    // never reach the end.
    const size_t piece = std::max<size_t>(1, how.bytesPerSecond / 10);
    while (at < end && !ex.Stopping()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t n = std::min(piece, end - at);
        // A failed write leaves without calling atEnd; a stopping server still gets there.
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
    // The values follow the order of LiveBytes' fields, so reordering those changes this call.
    // Both delays stay 0.
    ServeLive(ex, flv, {"video/x-flv", burstBytes, bytesPerSecond, endAfterBytes, false, {}});
}

}  // namespace sorvel::test
