/*
 * Tables of inputs and expected results pin down string helpers with Pascal conventions:
 * searching, trimming, number parsing, comparison without case, splitting and taking file names
 * apart. The helpers are called on literals and share no state, so the tests are independent of
 * one another. Most of the rows are edge cases, such as empty text, overflow and mixed separators.
 */
#include "platform/PascalStr.h"

#include <gtest/gtest.h>

#include <climits>

using namespace sorvel;

TEST(PascalStr, PosFindsOneBasedAndNeverAnEmptyNeedle)
{
    struct Case {
        const char* needle;
        const char* s;
        int pos;
        int posText;
    };
    // Positions count from 1, which leaves 0 free to mean not found. "B" in "abc" shows the two
    // searches apart: 0 with case, 2 without.
    const Case cases[] = {
        {"", "abc", 0, 0},  // an empty needle is never found
        {"", "", 0, 0},        {"b", "abc", 2, 2},   {"B", "abc", 0, 2},
        {"abcd", "abc", 0, 0}, {"||", "a||b", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pos(c.needle, c.s), c.pos) << c.needle << " in " << c.s;
        EXPECT_EQ(PosText(c.needle, c.s), c.posText) << c.needle << " in " << c.s;
        // The argument order differs: Pos takes the needle first, Contains takes the searched text
        // first.
        EXPECT_EQ(Contains(c.s, c.needle), c.pos > 0);
        EXPECT_EQ(ContainsText(c.s, c.needle), c.posText > 0);
    }
}

TEST(PascalStr, TrimRemovesEveryControlCharacterButKeepsUtf8)
{
    EXPECT_EQ(Trim(" \t\x01 a b\r\n"), "a b");
    // Where char is signed these bytes are negative, so a plain comparison with ' ' would trim the
    // letter away.
    EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");  // bytes >= 0x80 are text, not blanks
    EXPECT_EQ(TrimLeft("  x  "), "x  ");
    EXPECT_EQ(TrimRight("  x  "), "  x");
    EXPECT_EQ(Trim(" \x1F "), "");
}

TEST(PascalStr, StrToIntDefAcceptsOnlySignedDecimal)
{
    struct Case {
        const char* s;
        int value;
    };
    // The default -99 marks refusal. 2147483648 is one above INT_MAX and must give the default,
    // not wrap round to a negative number.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"", -99},
        {" 5", -99},
        {"5 ", -99},
        {"5x", -99},
        {"0x10", -99},
        {"+-1", -99},
        {"-", -99},
        {"2147483648", -99},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.s, -99), c.value) << '"' << c.s << '"';
    EXPECT_EQ(StrToInt64Def("-9000000000", 0), -9000000000LL);
}

TEST(PascalStr, TextComparisonsIgnoreAsciiCase)
{
    EXPECT_TRUE(SameText("Skin.INI", "skin.ini"));
    EXPECT_FALSE(SameText("skin", "skins"));
    // Compared as bytes, 'a' (0x61) would come after 'B' (0x42), so this order holds only when
    // case is folded first.
    EXPECT_LT(CompareText("apple", "BANANA"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_EQ(CompareText("ab", "AB"), 0);
    EXPECT_TRUE(StartsText("HTTP://", "http://host"));
    EXPECT_TRUE(EndsText(".ZIP", "a.zip"));
    // Unlike Pos, the index counts from 0 and -1 means not found. The first of two equal entries
    // wins, 1 and not 2.
    EXPECT_EQ(IndexOfText({"Rock", "Jazz", "jazz"}, "JAZZ"), 1);
    EXPECT_EQ(IndexOfText({"Rock"}, "Pop"), -1);
}

TEST(PascalStr, SplitReplaceAndJoin)
{
    using V = std::vector<std::string>;
    // Empty text gives one empty part, not none, and a trailing separator gives an empty last
    // part. That is why the join below restores "a||b||" exactly.
    EXPECT_EQ(SplitString("", "||"), V{""});
    EXPECT_EQ(SplitString("a||b||", "||"), (V{"a", "b", ""}));
    EXPECT_EQ(SplitString("a,b", ""), V{"a,b"});
    EXPECT_EQ(JoinStrings({"a", "b", ""}, "||"), "a||b||");
    EXPECT_EQ(StringReplaceAll("aXbXX", "X", "yy"), "ayybyyyy");
    EXPECT_EQ(StringReplaceAll("abc", "", "z"), "abc");
}

TEST(PascalStr, FileNamePartsSplitAtBothSeparators)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
        const char* asIni;  // ChangeFileExt(path, ".ini")
    };
    // The name starts after the last separator of either kind, and the extension at the last dot
    // within the name. The dot in "dir.v1" therefore does not count, and ".ini" is appended to
    // "name".
    const Case cases[] = {
        {"a\\b/c.txt", "c.txt", "a\\b/", ".txt", "a\\b/c.ini"},
        {"dir.v1\\name", "name", "dir.v1\\", "", "dir.v1\\name.ini"},
        {"x/a.tar.gz", "a.tar.gz", "x/", ".gz", "x/a.tar.ini"},
        {"plain", "plain", "", "", "plain.ini"},
        {"dir/", "", "dir/", "", "dir/.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".ini"), c.asIni) << c.path;
    }
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    // A backslash already counts as the trailing delimiter, so no slash is added.
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a\\"), "/a\\");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
}
