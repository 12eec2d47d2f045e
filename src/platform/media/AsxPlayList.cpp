/*
 * Pulls the addresses out of a play list's text and turns them into paths or URLs a player can
 * open. ParseAsxPlayList scans for ref tags first and reads the numbered lines only when no tag
 * gave an address. It then resolves each entry against the list's own address and applies the
 * network rule to the result. The scan is plain text search, not XML parsing, so a list need not
 * be well formed.
 */
#include "platform/media/AsxPlayList.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>

#include "platform/PascalStr.h"

namespace sorvel {
namespace {

bool IsBlank(char c)
{
    // Without the cast, bytes above 127 would be negative where char is signed and would count as
    // blanks, cutting UTF-8 text.
    return static_cast<unsigned char>(c) <= ' ';
}

// The value of attribute `name` inside one tag's text, or "" when absent.
std::string AttributeValue(std::string_view tag, std::string_view name)
{
    // The name is sought in the lower-cased copy, so it must be passed in lower case. The value is
    // cut from the original at the same positions and keeps its case.
    const std::string lower = LowerCase(tag);
    size_t at = 0;
    while ((at = lower.find(name, at)) != std::string::npos) {
        // A blank must come before the name, so "xhref" does not pass for "href", and a name at
        // position 0 is not accepted either.
        const bool startsWord = at > 0 && IsBlank(lower[at - 1]);
        size_t i = at + name.size();
        at = i;
        if (!startsWord) continue;
        while (i < tag.size() && IsBlank(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && IsBlank(tag[i])) ++i;
        if (i >= tag.size()) return {};
        if (tag[i] == '"' || tag[i] == '\'') {
            // A quote that is never closed gives everything up to the end of the tag.
            const size_t close = tag.find(tag[i], i + 1);
            return std::string(tag.substr(
                i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
        }
        size_t end = i;
        while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '>') ++end;
        return std::string(tag.substr(i, end - i));
    }
    return {};
}

std::vector<std::string> XmlRefs(std::string_view text)
{
    std::vector<std::string> refs;
    const std::string lower = LowerCase(text);
    size_t at = 0;
    while ((at = lower.find("<ref", at)) != std::string::npos) {
        const size_t after = at + 4;
        const size_t close = lower.find('>', after);
        if (close == std::string::npos) break;
        // The blank keeps longer tag names such as "<references>" out.
        if (after < lower.size() && IsBlank(lower[after])) {
            // The slice starts at the "f" of "<ref" and stops before ">", so the blank that
            // AttributeValue needs ahead of the name is included.
            std::string href = AttributeValue(text.substr(after - 1, close - after + 1), "href");
            href = StringReplaceAll(href, "&amp;", "&");
            if (!Trim(href).empty()) refs.push_back(Trim(href));
        }
        at = close;
    }
    return refs;
}

std::vector<std::string> ReferenceRefs(std::string_view text)
{
    std::vector<std::string> refs;
    // Turning CR into LF lets one split handle both line endings; the empty pieces this leaves
    // have no "=" and are skipped.
    for (const std::string& raw : SplitString(StringReplaceAll(text, "\r", "\n"), "\n")) {
        const std::string line = Trim(raw);
        const size_t eq = line.find('=');
        // "Ref1=" has its "=" at index 4, the lowest accepted, so "Ref=" without a number is
        // skipped. The digit test below drops lines such as "RefCount=3". Entries keep the order
        // of the lines, whatever their numbers.
        if (eq == std::string::npos || eq < 4 || !StartsText("ref", line)) continue;
        const std::string number = line.substr(3, eq - 3);
        if (!std::all_of(number.begin(), number.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        const std::string value = Trim(line.substr(eq + 1));
        if (!value.empty()) refs.push_back(value);
    }
    return refs;
}

bool IsNetworkScheme(const QString& scheme)
{
    return !scheme.isEmpty() && IsNetworkStreamAddress(scheme.toStdString() + ":");
}

}  // namespace

bool IsNetworkStreamAddress(std::string_view address)
{
    static constexpr std::string_view kSchemes[] = {"http", "https", "mms",   "mmsh", "mmst",
                                                    "rtsp", "rtmp",  "rtmps", "ftp"};
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    for (std::string_view s : kSchemes)
        if (SameText(address.substr(0, colon), s)) return true;
    return false;
}

bool IsAsxPlayListUrl(std::string_view url)
{
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    for (const char* ext : {".asx", ".wax", ".wvx"})
        if (EndsText(ext, path)) return true;
    return false;
}

std::vector<std::string> ParseAsxPlayList(std::string_view text, const std::string& listUrl)
{
    std::vector<std::string> refs = XmlRefs(text);
    if (refs.empty()) refs = ReferenceRefs(text);

    const QUrl given = QUrl(QString::fromStdString(listUrl));
    const bool remote = IsNetworkScheme(given.scheme());
    // A plain path becomes a file URL so that relative entries land beside the list: "b.mp3" in
    // "/m/a.asx" gives "/m/b.mp3".
    const QUrl base = remote || given.scheme().compare("file", Qt::CaseInsensitive) == 0
                          ? given
                          : QUrl::fromLocalFile(QString::fromStdString(listUrl));
    std::vector<std::string> out;
    for (const std::string& ref : refs) {
        const QUrl resolved = base.resolved(QUrl(QString::fromStdString(ref)));
        if (!resolved.isValid()) continue;
        // Tested after resolving, so a relative entry in a network list takes on the list's scheme
        // and passes.
        if (remote && !IsNetworkScheme(resolved.scheme())) continue;
        out.push_back(resolved.isLocalFile() ? resolved.toLocalFile().toStdString()
                                             : resolved.toString().toStdString());
    }
    return out;
}

}  // namespace sorvel
