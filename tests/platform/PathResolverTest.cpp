/*
 * The tests cover two steps: deciding whether a relative name may be used below a root folder, and
 * matching it to the files there whatever its case or separators. A refused name must produce no
 * path at all. The lookup test builds a real folder tree and needs a case-sensitive file system,
 * since two of its files differ only in case.
 */
#include "platform/PathResolver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

using namespace sorvel;
using sorvel::test::TempDir;
using sorvel::test::WriteBytes;

TEST(PathResolver, RefusesAbsoluteParentAndControlCharacterNames)
{
    struct Case {
        // A std::string, because one name contains a zero byte and a C string would end there,
        // leaving the harmless name "a".
        std::string name;
        bool safe;
    };
    // Two dots are refused only as a whole path part, so "a/..b" and "..." pass while "a/../b" and
    // "a\\.." do not.
    const Case cases[] = {
        {"skin/main.bmp", true},
        {"a\\b.ini", true},
        {"a/..b", true},
        {"...", true},
        {"./x", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\x", false},
        {"C:x", false},
        {"a/../b", false},
        {"..\\x", false},
        {"a\\..", false},
        {std::string("a\0b", 3), false},
        {"Data/eng/a\n+/home/user/notes.txt", false},
        {"a\rb", false},
        {"a\tb", false},
        {"a\x7F", false},
        {"\xE4\xB8\xAD.dat", true},  // a name in another script
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeRelativeName(c.name), c.safe) << c.name;
        if (!c.safe) {
            EXPECT_FALSE(ResolveName("/tmp", c.name).has_value()) << c.name;
        }
    }
}

TEST(PathResolver, FindsNamesIgnoringCase)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("Skins/Default"));
    WriteBytes(dir.File("Skins/Default/Main.BMP"), "x");
    WriteBytes(dir.File("Skins/Default/skin.ini"), "x");
    WriteBytes(dir.File("Skins/Default/SKIN.INI"), "x");
    const std::string root = dir.Path();
    const std::string bare = root.substr(0, root.size() - 1);  // the folder without its "/"

    EXPECT_EQ(ResolveName(root, "skins\\default\\main.bmp"), root + "Skins/Default/Main.BMP");
    // The root is given without its slash, yet the result has one, and the slash at the end of the
    // name is kept.
    EXPECT_EQ(FindExisting(bare, "SKINS/DEFAULT/"), root + "Skins/Default/");
    // An exact match wins over other spellings.
    EXPECT_EQ(FindExisting(root, "Skins/Default/SKIN.INI"), root + "Skins/Default/SKIN.INI");
    // A missing part: the rest as given, so the result can name a file to create.
    EXPECT_EQ(ResolveName(root, "skins/New/Main.bmp"), root + "Skins/New/Main.bmp");
    EXPECT_FALSE(FindExisting(root, "skins/New/Main.bmp").has_value());
}
