/*
 * The tests drive IniFile through real files: a test makes a fresh folder, writes bytes into it or
 * leaves the file out, calls the reading or writing methods, and compares the returned values or
 * the exact bytes left on disk. Comparing bytes matters because comments, line ends, key order and
 * spelling are part of what a write has to keep. No file outlives its test, so the tests can run
 * in any order. The last test puts two threads on one file to check that updates made through
 * separate objects do not overwrite each other.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/Exception.h"
#include "support/TempDir.h"

using namespace sorvel;
using sorvel::test::ReadBytes;
using sorvel::test::TempDir;
using sorvel::test::WriteBytes;

namespace {

// The reading test and the deletion test both use this text, so a changed line may need new
// expectations in both. Name occurs three times, in two spellings and under two headers that
// differ only in case, which exercises duplicate keys and split sections together.
const char* const kSample =
    "; shipped defaults\n"
    "[Main]\n"
    "Name = \" Quoted value \"\n"
    "name=second\n"
    "Url=http://host/?a=1,b=2\n"
    "Note=value ; not a comment\n"
    "Bare\n"
    "Hex=0x1F\n"
    "HexUpper=0X1f\n"
    "Wide=0xFFFFFFFF\n"
    "Bad=12abc\n"
    "Neg=-5\n"
    "Empty=\n"
    "Single='x'\n"
    "#Hidden=1\n"
    "[main]\n"
    "Other=1\n"
    "Name=third\n";

}  // namespace

TEST(IniFile, ReadsWithPrivateProfileRules)
{
    TempDir dir;
    WriteBytes(dir.File("a.ini"), kSample);
    const IniFile ini(dir.File("a.ini"));

    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The default "<def>" tells an empty value from a missing one: Bare and Empty are present and
    // give "", while Missing gives "<def>".
    const Case strings[] = {
        {"MAIN", "NAME", " Quoted value "},  // first duplicate wins, one pair of quotes stripped
        {"main", "url", "http://host/?a=1,b=2"},
        {"Main", "Note", "value ; not a comment"},
        {"Main", "Bare", ""},
        {"Main", "Empty", ""},
        {"Main", "Single", "x"},
        {"Main", "Other", "1"},  // a second [main] is searched too
        {"Main", "Missing", "<def>"},
        {"Nope", "Name", "<def>"},
        {"Main", "#Hidden", "<def>"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.value) << c.section << "/" << c.key;

    struct IntCase {
        const char* key;
        int value;
    };
    // The default 7 marks text that is not taken as a number. 0x1F is 1*16+15 = 31, and 0xFFFFFFFF
    // sets all 32 bits, which reads as -1 in a signed int. "12abc" gives 7 and not 12, so a number
    // followed by other text is refused as a whole.
    const IntCase ints[] = {{"Hex", 31}, {"HexUpper", 31}, {"Wide", -1}, {"Neg", -5},
                            {"Bad", 7},  {"Empty", 7},     {"Url", 7},   {"Missing", 7}};
    for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger("main", c.key, 7), c.value) << c.key;

    // Each default is the opposite of a wrong answer: -5 counts as true because it is not zero,
    // while "12abc" is no number and so hands back the default true.
    EXPECT_TRUE(ini.ReadBool("Main", "Neg", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Bad", true));
    EXPECT_FALSE(ini.ReadBool("Main", "Missing", false));
    // A key without "=" still exists. The "#" line is no key under either name, with the mark
    // (tried above) or without it.
    EXPECT_TRUE(ini.ValueExists("main", "BARE"));
    EXPECT_FALSE(ini.ValueExists("main", "Hidden"));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Main"});
    // Both [Main] blocks read as one list in order of first appearance: Name is listed once
    // although it occurs three times, and Other comes from the second block. The extra parentheses
    // keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(ini.ReadSection("MAIN"),
              (std::vector<std::string>{"Name", "Url", "Note", "Bare", "Hex", "HexUpper", "Wide",
                                        "Bad", "Neg", "Empty", "Single", "Other"}));
    EXPECT_EQ(ini.ReadSectionValues("Main").front(),
              (std::pair<std::string, std::string>{"Name", " Quoted value "}));
}

TEST(IniFile, MissingFileGivesDefaults)
{
    TempDir dir;
    const IniFile ini(dir.File("none.ini"));
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("A", "B", 3), 3);
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(IniFile, WriteKeepsUntouchedLinesLineEndsAndMode)
{
    struct Case {
        const char* eol;
    };
    // The whole scenario runs once for each line end, so a write that mixed the two styles would
    // fail the byte comparison.
    for (const Case c : {Case{"\n"}, Case{"\r\n"}}) {
        TempDir dir;
        const std::string file = dir.File("user.ini");
        const std::string e = c.eol;
        WriteBytes(file, "; keep me" + e + "[A]" + e + "X = 1" + e + "; inside A" + e + e + "[B]" +
                             e + "Y=2" + e);
        // The mode is set by hand because a file made anew would take its mode from the umask,
        // commonly giving 0644, and the loss of 0640 would then show.
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        IniFile ini(file);
        ini.WriteString("a", "x", "10");   // existing key keeps its spelling
        ini.WriteString("A", "New", "n");  // new key after the last key of [A]
        ini.WriteInteger("C", "Z", 3);     // new section at the end
        // The changed line loses the blanks around "=", but the key stays "X" although the caller
        // wrote "x". New goes directly below X, ahead of the comment, and an empty line is put
        // before the new section [C].
        EXPECT_EQ(ReadBytes(file), "; keep me" + e + "[A]" + e + "X=10" + e + "New=n" + e +
                                       "; inside A" + e + e + "[B]" + e + "Y=2" + e + e + "[C]" +
                                       e + "Z=3" + e);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask drops the file type bits, which st_mode holds together with the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}

TEST(IniFile, NewFileIsCreatedWithLfLines)
{
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char* prefix;
    };
    const Case cases[] = {
        {"missing", nullptr, ""},
        {"empty", "", ""},
        {"only a UTF-8 mark, as editors save an empty file", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
    };
    // Each case gets a folder of its own, so the file written for one case cannot be found by the
    // next.
    for (const Case& c : cases) {
        TempDir dir;
        if (c.before) WriteBytes(dir.File("new.ini"), c.before);
        IniFile ini(dir.File("new.ini"));
        EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{}) << c.name;
        // The first write has to create the section and the second has to add to it. A UTF-8 mark
        // already in the file must stay at the very front, once, and not become part of the
        // "[Options]" header.
        ini.WriteBool("Options", "AutoPlay", true);
        ini.WriteBool("Options", "Mute", false);
        EXPECT_EQ(ReadBytes(dir.File("new.ini")),
                  std::string(c.prefix) + "[Options]\nAutoPlay=1\nMute=0\n")
            << c.name;
    }
}

TEST(IniFile, ValuesReadBackAsWritten)
{
    TempDir dir;
    IniFile ini(dir.File("v.ini"));
    struct Case {
        const char* written;
        const char* read;
    };
    // Reading strips one pair of quotes, so text that has quotes or outer blanks of its own comes
    // back whole only if the writer protects it. Each break character turns into one blank: "\n"
    // gives one and "\r\n" gives two.
    const Case cases[] = {
        {"a=b,c", "a=b,c"},
        {" padded ", " padded "},
        {"\"quoted\"", "\"quoted\""},
        {"'single'", "'single'"},
        {"\"half", "\"half"},
        {"line1\nline2\r\nline3", "line1 line2  line3"},  // a break cannot inject keys
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        ini.WriteString("S", "K", c.written);
        EXPECT_EQ(ini.ReadString("S", "K", "<def>"), c.read) << c.written;
    }
    // All the cases wrote to the same key, so the section must still hold K alone. A line break
    // that got through to the file would show here as an extra key.
    EXPECT_EQ(ini.ReadSection("S"), std::vector<std::string>{"K"});
    ini.WriteFloat("S", "F", 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "F", 0), 1.5);
    // K still holds the text of the last case, which is not a number, so the default 2.5 comes
    // back.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "K", 2.5), 2.5);
}

TEST(IniFile, RefusesWritesThatWouldDamageTheFile)
{
    TempDir dir;
    IniFile ini(dir.File("bad.ini"));
    // These names could not be read back: "=" would end the key early, a line break would split
    // the line, and a leading ";" would turn it into a comment. An empty section name is refused
    // as well.
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "a\nb", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("", "k", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
    // The folders on the way to the file do not exist, and a write must report that instead of
    // making them.
    EXPECT_THROW(IniFile(dir.File("no/such/folder.ini")).WriteString("S", "k", "v"),
                 EIniFileException);

    // Something that exists but cannot be read is not replaced by a file of one key.
    const std::string pipe = dir.File("pipe.ini");
    // A plain blocking open of a FIFO for reading waits until some writer opens it, so this case
    // also shows that ReadString returns instead of hanging.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    IniFile overPipe(pipe);
    EXPECT_EQ(overPipe.ReadString("S", "k", "def"), "def");
    EXPECT_THROW(overPipe.WriteString("S", "k", "v"), EIniFileException);
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    // The type is checked after the failed write, since renaming a new file over the path would
    // have left a regular file here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(IniFile, DeleteKeyAndEraseSection)
{
    TempDir dir;
    const std::string file = dir.File("d.ini");
    WriteBytes(file, kSample);
    IniFile ini(file);

    ini.DeleteKey("MAIN", "name");  // every duplicate, in both [Main] sections
    EXPECT_EQ(ini.ReadString("Main", "Name", "gone"), "gone");
    EXPECT_TRUE(ini.ValueExists("Main", "Url"));

    // Keep is added while both [Main] blocks are still there, so the erase has to remove both of
    // them and leave the section that follows.
    ini.WriteString("Keep", "K", "v");
    ini.EraseSection("main");
    EXPECT_FALSE(ini.SectionExists("Main"));
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Keep"});
    // The first comment survives because it stands above any header, while the "#Hidden" line goes
    // with the section that contains it.
    EXPECT_EQ(ReadBytes(file), "; shipped defaults\n[Keep]\nK=v\n");

    // Nothing to delete: a missing file stays missing.
    IniFile absent(dir.File("absent.ini"));
    absent.DeleteKey("A", "B");
    absent.EraseSection("A");
    EXPECT_FALSE(std::filesystem::exists(dir.File("absent.ini")));
}

TEST(IniFile, WritesAreSeenAtOnceByOtherObjectsAndOtherWriters)
{
    TempDir dir;
    const std::string file = dir.File("shared.ini");
    IniFile a(file);
    const IniFile b(dir.Path() + "./shared.ini");  // another spelling of the same file
    a.WriteString("S", "K", "one");
    // Object b was made before the file existed and is not opened again, so it has to notice the
    // change by itself.
    EXPECT_EQ(b.ReadString("S", "K", ""), "one");
    a.WriteString("S", "K", "two");
    EXPECT_EQ(b.ReadString("S", "K", ""), "two");

    // A change made by another program is read too.
    WriteBytes(file, "[S]\nK=from outside\n");
    // Object a wrote "two" last, so returning its own remembered text would fail here.
    EXPECT_EQ(a.ReadString("S", "K", ""), "from outside");
}

TEST(IniFile, LegacyEncodedFileIsDecodedAndRewrittenAsUtf8)
{
    TempDir dir;
    const std::string file = dir.File("chs.ini");
    WriteBytes(file, "[Strings]\r\n1=\xC4\xE3\xBA\xC3\r\n");  // GBK
    IniFile ini(file, "GB18030");
    EXPECT_EQ(ini.ReadString("Strings", "1", ""), "\xE4\xBD\xA0\xE5\xA5\xBD");
    ini.WriteString("Strings", "2", "x");
    // The write converts the whole file: the old value, two GBK characters of two bytes each, is
    // now two UTF-8 characters of three bytes each. The CRLF line ends stay.
    EXPECT_EQ(ReadBytes(file), "[Strings]\r\n1=\xE4\xBD\xA0\xE5\xA5\xBD\r\n2=x\r\n");

    WriteBytes(file, "[A]\nK=caf\xE9\n");
    // A lone E9 byte is not valid UTF-8, so the text has to go through the code page, where E9 is
    // the accented e.
    EXPECT_EQ(IniFile(file).ReadString("A", "K", ""), "caf\xC3\xA9");  // CP1252 by default
}

TEST(IniFile, TwoThreadsWritingOneFileLoseNothing)
{
    TempDir dir(TempDir::MemoryBacked());  // the point is the locking, not the disk
    const std::string file = dir.File("race.ini");
    constexpr int kWrites = 1000;
    // Each thread adds keys of its own, every other one to a section both share, so the two
    // interleave within one section as well as across the file.
    const auto section = [](const std::string& name, int i) { return i % 2 ? name : "Shared"; };
    // The thread's name is part of the key, so "Main0" and "Worker0" stay apart in the shared
    // section and a missing key can only mean a lost write.
    const auto key = [](const std::string& name, int i) { return name + std::to_string(i); };
    const auto writer = [&](const std::string& name) {
        // Each thread has its own IniFile, so a lock held inside one object would not be enough to
        // pass.
        IniFile ini(file);
        for (int i = 0; i < kWrites; ++i) ini.WriteInteger(section(name, i), key(name, i), i);
    };
    std::thread main(writer, "Main");
    std::thread worker(writer, "Worker");
    // Both threads must have ended before the file is checked. Destroying a std::thread that was
    // not joined would also end the program.
    main.join();
    worker.join();

    const IniFile check(file);
    // Even numbers go to Shared, 500 from each thread, which makes 1000 = kWrites. The 500 odd
    // ones of each thread go to the section with its name.
    EXPECT_EQ(check.ReadSection("Shared").size(), static_cast<size_t>(kWrites));
    for (const std::string name : {"Main", "Worker"}) {
        EXPECT_EQ(check.ReadSection(name).size(), static_cast<size_t>(kWrites / 2)) << name;
        // The sizes above catch lost keys, and this loop catches wrong values. The default -1 is
        // never written, since i starts at 0.
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(check.ReadInteger(section(name, i), key(name, i), -1), i) << key(name, i);
    }
}
