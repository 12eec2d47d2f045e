/*
 * Checks that folder and file names are built from the globals AppPath and CurrentLanguage, and
 * that stored language codes are filtered before use. The fixture's tests set the globals, call
 * the path routines and compare strings; TearDown puts the globals back for later tests.
 */
#include "foundation/GlobalUnit.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using namespace sorvel;

namespace {

class GlobalUnitTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        InitAppPath();
        CurrentLanguage.clear();
    }
    test::TempDir dir_;
};

TEST_F(GlobalUnitTest, EveryPathIsBuiltFromAppPath)
{
    SetAppPathForTesting(dir_.Path());
    CurrentLanguage = "eng";
    const std::string a = dir_.Path();
    // The expected texts are joined without a separator, which relies on dir_.Path() ending in a
    // slash.
    const struct {
        std::string (*routine)();
        std::string expected;
    } cases[] = {
        {GetAppPath, a},
        {GetIniFileName, a + "Sorvel.ini"},
        {GetUserIniFileName, a + "User.ini"},
        {GetLanguagePath, a + "Language/"},
        {GetSkinsPath, a + "Skins/"},
        {GetDefaultSkinPath, a + "Skins/default/"},
        {GetSoundPath, a + "Sound/"},
        {GetDataPath, a + "Data/eng/"},
        {GetSysDataFileName, a + "Data/eng/data.dat"},
        {GetUserDataFileName, a + "Data/eng/datauser.dat"},
        {GetCachePath, a + "temp/cache/"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.routine(), c.expected);
}

TEST_F(GlobalUnitTest, LanguageSwitchTakesEffectAtTheNextCall)
{
    SetAppPathForTesting(dir_.Path());
    CurrentLanguage = "eng";
    EXPECT_EQ(GetDataPath(), dir_.Path() + "Data/eng/");
    // Only the global changes between the calls, so a path remembered from the first call would
    // fail here.
    CurrentLanguage = "cht";
    EXPECT_EQ(GetDataPath(), dir_.Path() + "Data/cht/");
    EXPECT_EQ(GetUserDataFileName(), dir_.Path() + "Data/cht/datauser.dat");
}

TEST_F(GlobalUnitTest, AppPathIsTheExecutablesFolder)
{
    SetAppPathForTesting("/elsewhere");
    EXPECT_EQ(AppPath, "/elsewhere/");
    InitAppPath();
    const std::string exe = ProgramFileName();
    ASSERT_FALSE(exe.empty());
    // The + 1 keeps the slash: "/x/app" gives "/x/".
    EXPECT_EQ(AppPath, exe.substr(0, exe.rfind('/') + 1));
}

TEST(AcceptLanguageCode, TakesOnlyPlainCodesFromTheSettings)
{
    // An accepted code becomes part of file and folder names, so a slash or dot anywhere rejects
    // the whole code in favour of the fallback instead of being stripped out.
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"chs", "chs"},       {"pt-BR_2", "pt-BR_2"}, {"", "eng"},
        {"../../etc", "eng"}, {"chs/x", "eng"},       {"a b", "eng"},
        {"eng.ini", "eng"},   {"/tmp", "eng"},        {"\xE4\xB8\xAD", "eng"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AcceptLanguageCode(c.stored, "eng"), c.expected) << c.stored;
}

}  // namespace
