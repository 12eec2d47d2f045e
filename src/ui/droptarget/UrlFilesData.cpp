#include "ui/droptarget/UrlFilesData.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <fstream>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

const QString kMozUrl = QStringLiteral("text/x-moz-url");
const QString kUriList = QStringLiteral("text/uri-list");

// Firefox writes UTF-16 (little-endian, with or without a byte order mark); other programs
// UTF-8. A zero among the first two bytes tells UTF-16.
QString DecodeMozUrl(const QByteArray& bytes)
{
    QString text;
    const bool bomLE = bytes.startsWith("\xFF\xFE"), bomBE = bytes.startsWith("\xFE\xFF");
    if (bomBE) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        text = dec(bytes.mid(2));
    } else if (bomLE || (bytes.size() >= 2 && (bytes[0] == 0 || bytes[1] == 0))) {
        QStringDecoder dec(bytes[0] == 0 && !bomLE ? QStringDecoder::Utf16BE
                                                   : QStringDecoder::Utf16LE);
        text = dec(bomLE ? bytes.mid(2) : bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    const int end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

std::string Line(const QStringList& lines, int i)
{
    return i < lines.size() ? Trim(lines[i].toStdString()) : std::string();
}

// An address is one line: the blanks and line ends around it go, and one that still holds a line
// break or another control character is not whole, and is refused (empty).
std::string WholeAddress(std::string_view text)
{
    std::string url = Trim(text);
    const bool broken = std::any_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' || c == '\x7F';
    });
    return broken ? std::string() : url;
}

std::string DecodeEntities(std::string s)
{
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""},
        {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) s = StringReplaceAll(s, from, to);
    return s;
}

// The first anchor of an HTML fragment: its address and its text without markup.
bool FirstHtmlLink(const QMimeData& data, std::string& url, std::string& title)
{
    if (!data.hasHtml()) return false;
    static const QRegularExpression anchor(
        R"re(<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))[^>]*>(.*?)</a\s*>)re",
        QRegularExpression::CaseInsensitiveOption |
            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const auto m = anchor.match(data.html());
    if (!m.hasMatch()) return false;
    QString href = m.captured(1);
    if (href.isEmpty()) href = m.captured(2);
    if (href.isEmpty()) href = m.captured(3);
    url = WholeAddress(DecodeEntities(href.toStdString()));
    QString text = m.captured(4);
    text.remove(tag);
    title = Trim(DecodeEntities(text.simplified().toStdString()));
    return !url.empty();
}

std::vector<std::string> LocalFiles(const QList<QUrl>& urls)
{
    std::vector<std::string> files;
    // A file: address without a full path names no file: it would be taken from wherever the
    // program happens to run.
    for (const QUrl& u : urls)
        if (u.isLocalFile() && u.toLocalFile().startsWith(QLatin1Char('/')))
            files.push_back(u.toLocalFile().toStdString());
    return files;
}

// The address and title, in the order the sources are trusted; false when none gives one.
bool ReadAddress(const QMimeData& data, const std::vector<std::string>& files, TUrlFilesData& d)
{
    if (data.hasFormat(kMozUrl)) {
        const QStringList lines =
            DecodeMozUrl(data.data(kMozUrl)).split(QLatin1Char('\n'), Qt::KeepEmptyParts);
        d.URL = WholeAddress(Line(lines, 0));
        d.Title = Line(lines, 1);
        if (!d.URL.empty()) return true;
    }
    const QList<QUrl> urls = data.hasFormat(kUriList) ? data.urls() : QList<QUrl>{};
    if (!urls.isEmpty() && !urls.first().isLocalFile() && urls.first().isValid()) {
        d.URL = urls.first().toString().toStdString();
        return true;
    }
    // A file manager's plain text names the dropped files again; only a drag without local files
    // carries an address as text.
    if (files.empty() && data.hasText()) {
        const std::string text = Trim(data.text().toStdString());
        d.URL = WholeAddress(text.substr(0, text.find('\n')));
        if (!d.URL.empty()) return true;
    }
    if (files.empty() && FirstHtmlLink(data, d.URL, d.Title)) return true;
    d.Title.clear();
    if (!files.empty() && LowerCase(ExtractFileExt(files.front())) == ".url" &&
        ReadAddressFile(files.front(), d.URL)) {
        d.Title = AddressFileTitle(files.front());
        return true;
    }
    d.URL.clear();
    return false;
}

}  // namespace

bool HasUrlFilesFormats(const QMimeData& data)
{
    return data.hasFormat(kMozUrl) || data.hasFormat(kUriList) || data.hasText() || data.hasHtml();
}

TUrlFilesData ReadUrlFilesData(const QMimeData& data)
{
    TUrlFilesData d;
    const std::vector<std::string> files =
        data.hasFormat(kUriList) ? LocalFiles(data.urls()) : std::vector<std::string>{};
    if (ReadAddress(data, files, d)) {
        if (d.Title.empty()) {
            // A browser's anchor names the link it drags.
            std::string href, text;
            if (FirstHtmlLink(data, href, text) && href == d.URL) d.Title = text;
        }
        if (d.Title.empty()) d.Title = d.URL;
        return d;
    }
    d.Files = files;
    return d;
}

bool ReadAddressFile(const std::string& fileName, std::string& url)
{
    // A file that cannot be read holds no address; the drop then carries the file itself.
    try {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) return false;
        bool inSection = false;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!inSection) {
                inSection = SameText(line, "[InternetShortcut]");
                continue;
            }
            if (!line.empty() && line[0] == '[') return false;
            if (StartsText("URL=", line)) {
                url = WholeAddress(line.substr(4));
                return !url.empty();
            }
        }
    } catch (const std::exception&) {
    }
    return false;
}

std::string AddressFileTitle(const std::string& fileName)
{
    std::string name = ExtractFileName(fileName);
    if (EndsText(".url", name)) name.resize(name.size() - 4);
    return name;
}

}  // namespace sorvel
