/*
 * Tests how LoadLanguageStrings lays the texts of an ini file over the global table UIStr, and how
 * UIFormat fills them in. Keys in [Strings] count from 1 and the table from 0, so key 52 lands in
 * UIStr[51]. A test writes the file, sets CurrentLanguage and only then loads. Keys the file lacks
 * leave their entries alone, so the fixture resets the table around each test.
 */
#include "foundation/LanguageU.h"

#include <gtest/gtest.h>

#include "foundation/GlobalUnit.h"
#include "support/TempDir.h"

using namespace sorvel;

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppPathForTesting(dir_.Path());
        ResetTexts();
    }
    void TearDown() override
    {
        ResetTexts();
        InitAppPath();
        CurrentLanguage.clear();
    }
    static void ResetTexts()
    {
        for (int i = 0; i < UIStrCount; ++i) UIStr[i] = UIStrDefaults[i];
    }
    void WriteLanguage(const std::string& code, const std::string& bytes)
    {
        dir_.Write("Language/" + code + ".ini", bytes);
    }
    // Indexes whose text differs from the English default.
    static std::vector<int> Changed()
    {
        std::vector<int> changed;
        for (int i = 0; i < UIStrCount; ++i)
            if (UIStr[i] != UIStrDefaults[i]) changed.push_back(i);
        return changed;
    }
    test::TempDir dir_;
};

TEST_F(LanguageTest, KeyOneAloneChangesOnlyTheFirstText)
{
    WriteLanguage("deu", "[Strings]\n1=Frage\n");
    CurrentLanguage = "deu";
    EXPECT_TRUE(LoadLanguageStrings());
    EXPECT_EQ(UIStr[0], "Frage");
    EXPECT_EQ(Changed(), std::vector<int>{0});
}

TEST_F(LanguageTest, EmptyValuesAndKeysOutsideTheTableChangeNothing)
{
    // Key 147 fills the last entry, index 146, and 148 is one too far. "01" is not taken for key
    // 1, a quoted empty value counts as empty, and keys in other sections are ignored.
    WriteLanguage("deu",
                  "[Strings]\n2=\n3=\"\"\n0=Null\n01=Eins\n148=Zu weit\n147=Letzter\n"
                  "[Other]\n4=Anders\n");
    CurrentLanguage = "deu";
    EXPECT_TRUE(LoadLanguageStrings());
    EXPECT_EQ(Changed(), std::vector<int>{146});
    EXPECT_EQ(UIStr[146], "Letzter");
}

TEST_F(LanguageTest, SwitchingKeepsThePreviousTextForAMissingKey)
{
    WriteLanguage("aaa", "[Strings]\n52=Daten %s\n");
    WriteLanguage("bbb", "[Strings]\n1=Question B\n");
    CurrentLanguage = "aaa";
    LoadLanguageStrings();
    CurrentLanguage = "bbb";
    LoadLanguageStrings();
    // The second file has no key 52, so the text of the first language stays; the English default
    // does not come back.
    EXPECT_EQ(UIStr[51], "Daten %s");
    EXPECT_EQ(UIStr[0], "Question B");
}

TEST_F(LanguageTest, LegacyFileDecodesFromTheCodePageOfItsCharset)
{
    // "中文" and "设置" in GBK; the code "zzz" alone would choose CP1252.
    WriteLanguage("zzz",
                  "[Font]\nFontCharset=134\n[Strings]\n1=\xD6\xD0\xCE\xC4\n"
                  "[frmMain]\nbtnOk=\xC9\xE8\xD6\xC3\n");
    CurrentLanguage = "zzz";
    LoadLanguageStrings();
    EXPECT_EQ(UIStr[0], "中文");
    // The charset applies to the whole file, so form sections must decode the same way as
    // [Strings].
    EXPECT_EQ(TLanguageFile::Current().Value("frmMain", "btnOk"), "设置");
    EXPECT_EQ(TLanguageFile::Current().Font().Charset, 134);
}

TEST_F(LanguageTest, MissingFileLeavesTheTexts)
{
    UIStr[5] = "from an earlier language";
    CurrentLanguage = "none";
    EXPECT_TRUE(LoadLanguageStrings());
    EXPECT_EQ(UIStr[5], "from an earlier language");
    const TLanguageFont font = TLanguageFile::Current().Font();
    EXPECT_FALSE(font.Charset || font.Name || font.Size);
}

TEST_F(LanguageTest, CodeThatIsNotAPlainNameReadsNoFile)
{
    // The file lies one level above the Language folder, exactly where "../evil" would lead if it
    // were joined into the path.
    dir_.Write("evil.ini", "[Strings]\n1=Hacked\n");
    CurrentLanguage = "../evil";
    EXPECT_TRUE(LoadLanguageStrings());
    EXPECT_EQ(UIStr[0], "Question");
}

TEST_F(LanguageTest, FileNameIsFoundWhateverItsCase)
{
    // File names are case-sensitive on Linux, so simply opening "eng.ini" would miss this file.
    WriteLanguage("ENG", "[Strings]\n2=Info\n");
    CurrentLanguage = "eng";
    LoadLanguageStrings();
    EXPECT_EQ(UIStr[1], "Info");
}

TEST_F(LanguageTest, TranslationThatDoesNotFitFallsBackToEnglish)
{
    // "%s" does not suit the integer argument, so the default text for index 26 is used. The
    // second translation fits, and its "%%" prints one percent sign.
    UIStr[26] = "Lautstaerke:%s";
    EXPECT_EQ(UIFormat(26, {int64_t{50}}), "Volume: 50%");
    UIStr[26] = "Lautstaerke:%d%%";
    EXPECT_EQ(UIFormat(26, {int64_t{50}}), "Lautstaerke:50%");
}

}  // namespace
