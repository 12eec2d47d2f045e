/*
 * The tests cover conversion between legacy code pages and UTF-8 in both directions, the strict
 * check for valid UTF-8, and the choice of a code page from a language or charset. Decoding keeps
 * valid UTF-8 as it is and uses the code page otherwise. Bytes that cannot be decoded become a
 * replacement character, and text that cannot be encoded becomes a question mark.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace sorvel;

namespace {
const std::string kNiHao = "\xE4\xBD\xA0\xE5\xA5\xBD";  // 你好
const std::string kReplacement = "\xEF\xBF\xBD";
}  // namespace

TEST(TextCodec, DecodesLegacyBytesAndLeavesUtf8Alone)
{
    struct Case {
        std::string bytes;
        const char* codePage;
        std::string text;
    };
    // Some literals are split in two because a hex escape takes in every hex digit that follows,
    // and "\xBF" would otherwise swallow "abc".
    const Case cases[] = {
        {"\xC4\xE3\xBA\xC3", "GB18030", kNiHao},  // GBK bytes
        {"\xA7\x41\xA6\x6E", "BIG5", kNiHao},
        {"caf\xE9 \x80", "CP1252", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"caf\xE9", "", "caf\xC3\xA9"},  // no code page: CP1252
        {kNiHao, "CP1252", kNiHao},      // valid UTF-8 is taken as it is
        {"\xEF\xBB\xBF"
         "abc",
         "GB18030", "abc"},  // the BOM goes
        {"\xEF\xBB\xBF"
         "caf\xE9",
         "CP1252", "caf\xC3\xA9"},                   // also before text that is not UTF-8 after all
        {"ab\xC4", "GB18030", "ab" + kReplacement},  // a cut-off character
        {"a\x81", "CP1252", "a" + kReplacement},     // a byte CP1252 leaves undefined
        {"caf\xE9", "NO-SUCH-CODEPAGE", "caf" + kReplacement},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeText(c.bytes, c.codePage), c.text) << c.codePage << ": " << c.bytes;
}

TEST(TextCodec, EncodesToLegacyWithQuestionMarks)
{
    EXPECT_EQ(EncodeText("caf\xC3\xA9 \xE2\x82\xAC", "CP1252"), "caf\xE9 \x80");
    // The two characters take six bytes in UTF-8 but give two question marks, one per character
    // and not one per byte.
    EXPECT_EQ(EncodeText("a" + kNiHao + "b", "CP1252"), "a??b");
    EXPECT_EQ(EncodeText(kNiHao, "GB18030"), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(EncodeText("a\xFF"
                         "b",
                         "CP1252"),
              "a?b");
}

TEST(TextCodec, Utf8ValidityIsStrict)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    // The refused sequences have a plausible shape. C0 AF spends two bytes on "/", which needs
    // one, and F4 90 80 80 works out to 0x110000, one past the last code point.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xF0\x9F\x98\x80", true},   // 4 bytes
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE4\xBD", false},          // cut off
        {"\xC4\xE3\xBA\xC3", false},  // GBK
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextCodec, CodePageFollowsLanguageAndCharset)
{
    EXPECT_EQ(CodePageForLanguage("chs"), "GB18030");
    // The upper-case name shows that case is ignored. An empty language gives CP1252.
    EXPECT_EQ(CodePageForLanguage("CHT"), "BIG5");
    EXPECT_EQ(CodePageForLanguage("eng"), "CP1252");
    EXPECT_EQ(CodePageForLanguage(""), "CP1252");
    EXPECT_EQ(CodePageForCharset(134), "GB18030");
    EXPECT_EQ(CodePageForCharset(136), "BIG5");
    EXPECT_EQ(CodePageForCharset(0), "CP1252");
}
