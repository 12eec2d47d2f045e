/*
 * Pins down the exact results of the helpers for tokens, times, versions, URLs, file names, key
 * names and dates, many of them through tables of inputs and expected values. The table loops
 * stream the input into the failure message, since the line number alone would not tell which row
 * broke. Inverse helpers are also run against each other: KeyToName with NameToKey, and
 * ModifiersToName with NameToModifiers.
 */
#include "foundation/Funs.h"

#include <gtest/gtest.h>

using namespace sorvel;

namespace {

// Reduces a comparison result to -1, 0 or 1, so that the tests depend on its sign and not its
// size: for -7 it gives 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(GetToken, TakesTheTextBeforeTheDelimiter)
{
    const struct {
        const char* s;
        const char* delim;
        const char* token;
        const char* rest;
    } cases[] = {
        {"a|b|c", "|", "a", "b|c"}, {"abc", "|", "abc", ""}, {"a||b", "||", "a", "b"},
        {"|x", "|", "", "x"},       {"abc", "", "abc", ""},
    };
    for (const auto& c : cases) {
        // GetToken cuts the token and its delimiter off the string passed in, so each row needs
        // its own copy. The delimiter matches as a whole, and an empty one takes all the text.
        std::string s = c.s;
        EXPECT_EQ(GetToken(s, c.delim), c.token) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }
}

TEST(GetField, CountsFieldsFromOne)
{
    // An index of 0, an index past the end and an empty field all give an empty text, so a caller
    // cannot tell them apart.
    const struct {
        const char* s;
        int index;
        const char* field;
    } cases[] = {
        {"a,b,c", 3, "c"}, {"a,b,c", 4, ""}, {"abc", 1, "abc"},
        {"a,,c", 2, ""},   {"a,b,c", 0, ""}, {"a,b", 2, "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetField(c.s, c.index, ','), c.field) << c.s << " #" << c.index;
}

TEST(TimeTexts, SecondsBecomeClockTexts)
{
    // 3725 is 1*3600 + 2*60 + 5, and 90061 is one day more than 3661, which adds a fourth part.
    // The short form drops the padding and the leading zero units, yet 0 keeps the full
    // "00:00:00". Negative input gives an empty text.
    const struct {
        int seconds;
        const char* full;
        const char* shortText;
    } cases[] = {
        {-1, "", ""},
        {0, "00:00:00", "00:00:00"},
        {5, "00:00:05", "5"},
        {65, "00:01:05", "1:5"},
        {3725, "01:02:05", "1:2:5"},
        {90061, "01:01:01:01", "1:1:1:1"},
        {86400 * 123, "123:00:00:00", "123:0:0:0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsToTimeStr(c.seconds), c.full) << c.seconds;
        EXPECT_EQ(SecondsToShortTimeStr(c.seconds), c.shortText) << c.seconds;
    }
}

TEST(PadInt, FillsUpToTheWidthAtMostTwenty)
{
    EXPECT_EQ(PadIntWithZeros(7, 3), "007");
    // The width is a minimum, so longer numbers are not cut. In the next line a width of 40 is
    // held to 20: 19 zeros and the digit.
    EXPECT_EQ(PadIntWithZeros(1234, 2), "1234");
    EXPECT_EQ(PadIntWithZeros(1, 40), std::string(19, '0') + "1");
    EXPECT_EQ(PadIntWithBlanks(42, 5), "   42");
}

TEST(CompareVersionStr, OrdersDottedVersions)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.2", "1.2.0.0", +1},  // a text with no more dots repeats its last part
        {"1.2", "1.2.2", 0},    {"2.5", "10.0", -1}, {"2.0.10.0", "2.0.9.0", +1},
        {"1.x.3", "1.0.3", 0},  // a part that is not a number counts 0
        {"", "0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareVersionStr(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so the filling-in has to work for whichever
        // side is shorter.
        EXPECT_EQ(Sign(CompareVersionStr(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(UrlEscape, KeepsOnlyTheSafeSet)
{
    EXPECT_EQ(UrlEscape("a b"), "a%20b");
    EXPECT_EQ(UrlEscape("AZaz09*-.@_"), "AZaz09*-.@_");
    EXPECT_EQ(UrlEscape("/?&=%~+"), "%2F%3F%26%3D%25%7E%2B");
    // Each byte of a UTF-8 character is escaped on its own. Where char is signed these bytes are
    // negative, and must still give two digits each.
    EXPECT_EQ(UrlEscape("\xE4\xB8\xAD"), "%E4%B8%AD");
    // The explicit length keeps the zero byte, which would end a plain literal.
    EXPECT_EQ(UrlEscape(std::string("a\0b", 3)), "a%00b");
}

TEST(HexToBytes, PairsOfUpperCaseDigits)
{
    const struct {
        const char* hex;
        // A std::string, because some expected results contain zero bytes that a char pointer
        // could not carry. For "4a" the value is 4*16 + 0 = 64, which is "@".
        std::string bytes;
    } cases[] = {
        {"4A", "J"},
        {"4a", "@"},   // a lower-case digit counts 0
        {"414", "A"},  // an unpaired last digit is ignored
        {"00FF", std::string("\0\xFF", 2)},
        {"zz", std::string("\0", 1)},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.hex), c.bytes) << c.hex;
}

TEST(SiteTexts, NormaliseAndSplit)
{
    // A missing scheme and a missing final slash are added; an existing scheme is recognised in
    // upper case and left as written.
    EXPECT_EQ(NormalizeSiteUrl("example.invalid"), "http://example.invalid/");
    EXPECT_EQ(NormalizeSiteUrl("HTTPS://a.invalid/x/"), "HTTPS://a.invalid/x/");
    std::string host, port;
    SplitHostPort("proxy", host, port);
    EXPECT_EQ(host + "|" + port, "proxy|8080");
    SplitHostPort("proxy:3128", host, port);
    EXPECT_EQ(host + "|" + port, "proxy|3128");
}

TEST(FileNameTexts, TitleAndInvalidCharacters)
{
    // Only the last extension goes, and dots in folder names do not count. Both slash and
    // backslash end a folder part.
    EXPECT_EQ(ExtractFileTitle("/a.b/c.tar.gz"), "c.tar");
    EXPECT_EQ(ExtractFileTitle("C:\\x\\name"), "name");
    EXPECT_EQ(StripInvalidFileChars("a\"b|c*d/e:f<g>h?i\\j k"), "abcdefghij k");
    EXPECT_EQ(AddBackslash("a"), "a/");
    EXPECT_EQ(AddBackslash("a/"), "a/");
    // An empty path stays empty; adding a slash would turn it into the root folder.
    EXPECT_EQ(AddBackslash(""), "");
}

TEST(KeyNames, EveryNamedCodeRoundTrips)
{
    // The round trip also proves that no two of these codes share a name. The codes tested for an
    // empty name further down include the neighbours of these ranges and the gap at 108.
    std::vector<int> codes;
    for (int k = 33; k <= 40; ++k) codes.push_back(k);
    for (int k = 48; k <= 57; ++k) codes.push_back(k);
    for (int k = 65; k <= 90; ++k) codes.push_back(k);
    for (int k = 96; k <= 107; ++k) codes.push_back(k);
    for (int k = 109; k <= 123; ++k) codes.push_back(k);
    for (int k = 186; k <= 192; ++k) codes.push_back(k);
    for (int k = 219; k <= 222; ++k) codes.push_back(k);
    for (int code : codes) {
        const std::string name = KeyToName(code);
        EXPECT_FALSE(name.empty()) << code;
        EXPECT_EQ(NameToKey(name), code) << name;
    }
    EXPECT_EQ(KeyToName(103), "Num 7");
    EXPECT_EQ(KeyToName(33), "Page Up");
    EXPECT_EQ(KeyToName(220), "\\");
    for (int code : {0, 32, 41, 108, 124, 185, 193, 223, 255})
        EXPECT_EQ(KeyToName(code), "") << code;
}

TEST(KeyNames, TextThatIsNotAKeyNameGivesZero)
{
    // Names are matched with their case: "Page Up" is a key name, "page up" is not. "Num " must be
    // followed by exactly one valid character.
    for (const char* name :
         {"", "F0", "F13", "Fx", "Num ", "Num x", "Num 77", "a", "page up", "Ctrl", "+"})
        EXPECT_EQ(NameToKey(name), 0) << name;
}

TEST(Modifiers, NamesAndFlagsRoundTrip)
{
    EXPECT_EQ(ModifiersToName(3), "Ctrl + Alt + ");
    EXPECT_EQ(ModifiersToName(7), "Ctrl + Alt + Shift + ");
    EXPECT_EQ(ModifiersToName(0), "");
    // The modifier text ends in " + " so that a key name can follow directly; the "P" takes that
    // place and must not change the flags.
    for (int flags = 0; flags < 8; ++flags)
        EXPECT_EQ(NameToModifiers(ModifiersToName(flags) + "P"), flags) << flags;
}

TEST(StrToDateTimeOS, ReadsBothDateSeparatorsWhateverTheLocale)
{
    const TDateTime when = EncodeDate(2011, 8, 31) + EncodeTime(13, 5, 9);
    // The -1 is the fallback passed in the call below. Impossible dates and times yield it instead
    // of rolling over, and trailing text spoils the whole value. A missing time counts as
    // midnight, missing seconds as 0.
    const struct {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"2011-08-31 13:05:09", when},
        {"2011/08/31 13:05:09", when},
        {"2011-8-31 13:05:09", when},
        {"2011-08-31", EncodeDate(2011, 8, 31)},
        {"2011-08-31 13:05", EncodeDate(2011, 8, 31) + EncodeTime(13, 5, 0)},
        {"2011-02-30 00:00:00", -1},
        {"2011-08-31 25:00:00", -1},
        {"31.08.2011 13:05:09", -1},
        {"2011-08-31 13:05:09 junk", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareSeconds(StrToDateTimeOS(c.text, -1), c.expected), 0) << c.text;
}

TEST(SpeedMark, GradesTheConnectionTime)
{
    // The grades change exactly at 10 and 30 seconds, so the values on both sides of each limit
    // are tried.
    std::string mark;
    for (auto [seconds, expected] :
         {std::pair{0, "4"}, {9, "4"}, {10, "3"}, {29, "3"}, {30, "2"}}) {
        SpeedMark(seconds, mark);
        EXPECT_EQ(mark, expected) << seconds;
    }
}

}  // namespace
