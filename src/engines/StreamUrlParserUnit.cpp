#include "engines/StreamUrlParserUnit.h"

#include <chrono>

#include "network/DownloaderUnit.h"
#include "platform/PascalStr.h"
#include "platform/media/AsxPlayList.h"

namespace sorvel {
namespace {

// Each entry between dots; the first list wins for extensions in both.
constexpr std::string_view kWindowsMediaExts =
    ".asf.wm.wma.wmv.wmd.avi.wav.snd.au.aif.aifc.aiff.mp3.asx.wax.m3u.wpl.wvx.wmx.mpeg.mpg.m1v.mp2."
    "mpa.mpe.ifo.vob.dvr-ms.mid.rmi.midi.tta.wmz.cda.mpv2.mp2v.";
constexpr std::string_view kRealExts =
    ".ra.rax.rm.rmvb.mp3.rmx.rmj.rms.wav.au.aiff.acp.m4a.m4p.rv.ram.rmm.rvx.rp.rtx.rt.mp2.mpa.mp1."
    "mpga.mpg.mpeg.smi.smil.m3u.pls.xpl.rmp.avi.aif.sdp.rv.rm33j.rjs.";

// A page or a play list is some kilobytes; a fast server sending far more within the time allowed
// is a stream or a file under a page's name, and holding it all would fill memory.
constexpr size_t kPageTextLimit = 4 << 20;

bool IsTokenDelimiter(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '\'';
}

// Applies a "cf=" directive: removes it, and takes the address from the page the rest names
// when that page holds a token around the directive's value that is a network address.
void ApplyPageDirective(std::string& url, const UrlTextFetcher& fetch)
{
    int p = Pos("&cf=", url);
    if (p == 0) p = Pos("?cf=", url);
    if (p == 0) return;
    const size_t valueStart = static_cast<size_t>(p) - 1 + 4;
    size_t valueEnd = valueStart < url.size() ? url.find(' ', valueStart + 1) : std::string::npos;
    if (valueEnd == std::string::npos) valueEnd = url.size();
    const std::string value =
        url.substr(std::min(valueStart, url.size()), valueEnd - std::min(valueStart, valueEnd));
    url.erase(static_cast<size_t>(p) - 1, valueEnd - (static_cast<size_t>(p) - 1));
    const std::string text = fetch ? fetch(url) : std::string();
    if (text.empty()) return;
    const std::string token = ExtractToken(text, value);
    // The page is remote: it may name a stream, never a file of this machine.
    if (Contains(token, ":") && IsNetworkStreamAddress(token)) url = token;
}

// The extension with a dot on each side. Only "\" and ":" end the search, so an address whose
// last dot is in its host name yields text such as ".com/live." that names no extension.
std::string DottedExtension(const std::string& lower)
{
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos || lower.find_first_of("\\:", dot) != std::string::npos)
        return ".";
    return lower.substr(dot) + ".";
}

}  // namespace

TEngineClass EngineClassOf(StreamKind kind)
{
    switch (kind) {
        case skReal:
            return TEngineClass::Real;
        case skFlash:
            return TEngineClass::Flash;
        case skWebReal:
        case skWebMedia:
        case skWebPage:
            return TEngineClass::WebPage;
        default:
            return TEngineClass::WindowsMedia;
    }
}

std::string ExtractToken(std::string_view text, std::string_view sub)
{
    const int p = Pos(sub, text);
    if (p == 0) return {};
    // 1-based positions, as the scan is described.
    int start = 1;
    for (int i = p; i >= 1; --i)
        if (IsTokenDelimiter(text[i - 1])) {
            start = i + 1;
            break;
        }
    int stop = static_cast<int>(text.size());
    for (int j = p + static_cast<int>(sub.size()); j <= static_cast<int>(text.size()); ++j)
        if (IsTokenDelimiter(text[j - 1])) {
            stop = j - 1;
            break;
        }
    if (stop < start) return {};
    return std::string(text.substr(start - 1, stop - start + 1));
}

StreamKind ParseStreamUrl(std::string& url, const UrlTextFetcher& fetch)
{
    ApplyPageDirective(url, fetch);
    const std::string l = LowerCase(Trim(url));
    if (l.starts_with("rtsp:") || l.starts_with("pnm:")) return skReal;
    if (l.starts_with("mms:") || l.starts_with("mmst:")) return skWindowsMedia;
    if (l.starts_with("rtmp:") || Contains(l, ".flv") || Contains(l, ".f4m") || Contains(l, "m3u8"))
        return skFlash;
    const std::string ext = DottedExtension(l);
    if (ext == ".") return skAuto;
    if (Contains(kWindowsMediaExts, ext)) return skWindowsMedia;
    if (Contains(kRealExts, ext)) return skReal;
    return skAuto;
}

UrlTextFetcher TimedUrlTextFetcher(int timeoutMs, std::function<void()> idle)
{
    return [timeoutMs, idle = std::move(idle)](const std::string& url) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        TDownloader downloader;
        std::string text;  // grows as the transfer goes
        downloader.SetIdleHook([&] {
            if (idle) idle();
            if (std::chrono::steady_clock::now() > deadline || text.size() > kPageTextLimit)
                downloader.Stop();
        });
        downloader.DownLoadText(url, true, text);
        return text;
    };
}

UrlTextFetcher DefaultUrlTextFetcher()
{
    return TimedUrlTextFetcher();
}

StreamKind ParseStreamUrl(std::string& url)
{
    return ParseStreamUrl(url, DefaultUrlTextFetcher());
}

TPlayAddress ResolvePlayAddress(const std::string& address, StreamKind kind, bool isLocalFile,
                                const UrlTextFetcher& fetch)
{
    TPlayAddress r;
    std::string a = StringReplaceAll(address, "?novideo&", "?");
    a = StringReplaceAll(a, "?novideo", "");
    a = StringReplaceAll(a, "&novideo", "");
    r.VideoAllowed = a.size() == address.size();
    r.Kind = kind;

    const int p = Pos("->", a);
    if (p > 0) {
        r.PageUrl = a.substr(static_cast<size_t>(p) + 1);
        r.StreamUrl = a.substr(0, static_cast<size_t>(p) - 1);
        if (r.Kind == skAuto && !r.StreamUrl.empty()) r.Kind = ParseStreamUrl(r.StreamUrl, fetch);
        if (r.Kind == skAuto)
            r.Kind = skWebPage;
        else if (r.Kind == skReal)
            r.Kind = skWebReal;
        else if (r.Kind == skWindowsMedia)
            r.Kind = skWebMedia;
        return r;
    }
    r.StreamUrl = a;
    if (r.Kind == skAuto) r.Kind = ParseStreamUrl(r.StreamUrl, fetch);
    if (r.Kind == skAuto && !isLocalFile) {
        r.PageUrl = r.StreamUrl;
        r.Kind = skWebPage;
    }
    return r;
}

TPlayAddress ResolvePlayAddress(const std::string& address, StreamKind kind, bool isLocalFile)
{
    return ResolvePlayAddress(address, kind, isLocalFile, DefaultUrlTextFetcher());
}

}  // namespace sorvel
