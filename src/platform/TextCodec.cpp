#include "platform/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s)
{
    if (s.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
    }
    return len;
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Iconv()
    {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; onBad is called at a sequence iconv refuses (EILSEQ or a truncated
    // end) with the remaining input, appends its replacement and returns how many bytes to skip.
    template <typename OnBad>
    std::string Convert(std::string_view in, OnBad onBad)
    {
        std::string out;
        char buf[4096];
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
            const size_t skip = std::min(srcLeft, onBad(std::string_view(src, srcLeft), out));
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset any shift state
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        return out;
    }

private:
    iconv_t cd_;
};

std::string LegacyOrDefault(std::string_view codePage)
{
    return codePage.empty() ? std::string("CP1252") : std::string(codePage);
}

// Keeps the valid UTF-8 of bytes and replaces every other byte with U+FFFD.
std::string SanitizeUtf8(std::string_view bytes)
{
    std::string out;
    while (!bytes.empty()) {
        const size_t len = Utf8SequenceLength(bytes);
        if (len == 0) {
            out.append(kReplacement);
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, len));
            bytes.remove_prefix(len);
        }
    }
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes)
{
    // Station lines are mostly ASCII: eight such bytes at a time before the sequence rules.
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    while (!bytes.empty()) {
        uint64_t eight;
        if (bytes.size() >= 8 && (std::memcpy(&eight, bytes.data(), 8), (eight & kHighBits) == 0)) {
            bytes.remove_prefix(8);
            continue;
        }
        const size_t len = Utf8SequenceLength(bytes);
        if (len == 0) return false;
        bytes.remove_prefix(len);
    }
    return true;
}

std::string CodePageForLanguage(std::string_view languageCode)
{
    if (SameText(languageCode, "chs")) return "GB18030";
    if (SameText(languageCode, "cht")) return "BIG5";
    return "CP1252";
}

std::string CodePageForCharset(int charset)
{
    switch (charset) {
        case 134:
            return "GB18030";
        case 136:
            return "BIG5";
        default:
            return "CP1252";
    }
}

std::string DecodeText(std::string_view bytes, std::string_view codePage)
{
    // The mark goes even when the rest turns out to be legacy bytes: decoded with them it would
    // become three characters in front of the first line (a section header no longer read).
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    if (IsValidUtf8(bytes)) return std::string(bytes);
    Iconv cd("UTF-8", LegacyOrDefault(codePage));
    if (!cd.ok()) return SanitizeUtf8(bytes);
    return cd.Convert(bytes, [](std::string_view, std::string& out) {
        out.append(kReplacement);
        return size_t{1};
    });
}

std::optional<std::string> DecodeExactly(std::string_view bytes, std::string_view codePage)
{
    Iconv cd("UTF-8", LegacyOrDefault(codePage));
    if (!cd.ok()) return std::nullopt;
    bool valid = true;
    std::string text = cd.Convert(bytes, [&valid](std::string_view rest, std::string&) {
        valid = false;
        return rest.size();
    });
    if (!valid) return std::nullopt;
    return text;
}

std::string EncodeText(std::string_view utf8, std::string_view codePage)
{
    Iconv cd(LegacyOrDefault(codePage), "UTF-8");
    if (!cd.ok()) return std::string(utf8);
    return cd.Convert(utf8, [](std::string_view rest, std::string& out) {
        out.push_back('?');
        // A character the code page lacks is skipped whole; a broken sequence byte by byte.
        return std::max<size_t>(1, Utf8SequenceLength(rest));
    });
}

}  // namespace sorvel
