/*
 * Checks that ID3v1 and ID3v2 tags written by TID3Tag read back correctly, and that the audio
 * beside them keeps its bytes. The usual path is to write patterned audio to a temporary file, set
 * fields on a tag object, write, and then compare the raw bytes, a second tag object and often
 * mutagen's view. Setters change only the object; the write calls touch the file, and return false
 * when nothing was changed or the write is refused or fails. Reading clears the change flag, so
 * fields are set after a read, not before. Single-byte texts depend on the global CurrentLanguage,
 * which tests that change it give back.
 */
#include "recording/ID3Tag.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "foundation/GlobalUnit.h"
#include "platform/Exception.h"
#include "recording/EncoderFixtures.h"
#include "support/Id3Bytes.h"
#include "support/TempDir.h"

namespace sorvel {
namespace {

using test::ReadBytes;
using test::TempDir;

// The tag as Debian's mutagen reads it: frame id → first text (TCON: the genre name).
std::map<std::string, std::string> MutagenFrames(const std::string& file)
{
    // translate=False keeps the frames as the file holds them; otherwise mutagen would turn TYER
    // into its 2.4 successor and the year could not be looked up by that id.
    const char* script = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
for f in t.values():
    if f.FrameID == 'TCON': v = f.genres[0] if f.genres else ''
    elif f.FrameID == 'WXXX': v = f.url
    elif hasattr(f, 'text'): v = str(f.text[0]) if f.text else ''
    else: continue
    sys.stdout.write(f.FrameID + '\t' + v + '\n')
)";
    std::map<std::string, std::string> frames;
    // The script stands in double quotes for the shell, so it uses only single quotes itself; the
    // raw literal passes \t and \n on for Python to interpret.
    std::string out =
        test::CommandOutput("/usr/bin/python3 -c \"" + std::string(script) + "\" '" + file + "'");
    size_t pos = 0;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        // The last line may lack its newline; it then runs to the end of the output.
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(pos, nl - pos);
        const size_t tab = line.find('\t');
        // Lines without a tab are skipped. If an id comes twice, the later text wins.
        if (tab != std::string::npos) frames[line.substr(0, tab)] = line.substr(tab + 1);
        pos = nl + 1;
    }
    return frames;
}

// The language of the test before it, given back when it ends.
struct LanguageRestore {
    // Taken when the object is made, so it must be declared before the test changes
    // CurrentLanguage. The destructor also runs when an ASSERT leaves the test early.
    std::string language = CurrentLanguage;
    ~LanguageRestore() { CurrentLanguage = language; }
};

// Audio bytes a tag must never change.
std::string Audio(size_t n)
{
    std::string a;
    // Gives 3, 10, 17 and so on, repeating only after 256 bytes, so audio moved by a few bytes no
    // longer compares equal. Neighbours differ by 7, so the pattern can't contain "TAG" or "ID3"
    // by chance.
    for (size_t i = 0; i < n; ++i) a += char((i * 7 + 3) & 0xFF);
    return a;
}

TEST(ID3v1, WritesReadsAndCutsFieldsToTheirWidths)
{
    TempDir dir;
    const std::string file = dir.Write("a.mp3", Audio(50));  // shorter than a tag
    TID3Tag tag;
    tag.SetFileName(file);
    EXPECT_FALSE(tag.ReadID3v1());
    EXPECT_FALSE(tag.WriteID3v1());  // nothing changed

    // The ID3v1 title field is 30 bytes wide and the year field 4, so this title and the year
    // "20245" must be cut.
    tag.SetV1Title(std::string(40, 'T'));
    tag.SetV1Artist("Artist");
    tag.SetV1Album("Album");
    tag.SetV1Year("20245");
    tag.SetV1Comment("Comment");
    tag.SetV1Genre("blues");
    ASSERT_TRUE(tag.WriteID3v1());
    EXPECT_FALSE(tag.WriteID3v1());  // the write cleared the flag
    std::string bytes = ReadBytes(file);
    // 50 bytes of audio and a tag of 128.
    ASSERT_EQ(bytes.size(), 178u);
    EXPECT_EQ(bytes.substr(0, 50), Audio(50));
    // The genre is the tag's last byte, and "blues" finds Blues although the case differs.
    EXPECT_EQ(uint8_t(bytes[50 + 127]), 0);  // Blues in the published numbering

    TID3Tag back;
    back.SetFileName(file);
    ASSERT_TRUE(back.ReadID3v1());
    EXPECT_EQ(back.V1Title(), std::string(30, 'T'));
    EXPECT_EQ(back.V1Year(), "2024");
    EXPECT_EQ(back.V1Genre(), "Blues");
    // The file has no ID3v2 tag; mutagen then falls back to the ID3v1 tag and presents its fields
    // as ID3v2 frames.
    const auto m = MutagenFrames(file);
    EXPECT_EQ(m.at("TIT2"), std::string(30, 'T'));
    EXPECT_EQ(m.at("TPE1"), "Artist");
    EXPECT_EQ(m.at("TALB"), "Album");
    EXPECT_EQ(m.at("COMM"), "Comment");
    EXPECT_EQ(m.at("TCON"), "Blues");

    // The tag's place is found when writing: bytes appended since the read stay before it.
    back.SetV1Genre("No Such Genre");
    // Puts four bytes between audio and tag behind the object's back. A write at the remembered
    // offset 50 would overwrite them; the right one gives 50 + 4 + 128 = 182 bytes.
    test::WriteBytes(file, bytes.substr(0, 50) + "more" + bytes.substr(50));
    ASSERT_TRUE(back.WriteID3v1());
    bytes = ReadBytes(file);
    EXPECT_EQ(bytes.size(), 182u);
    EXPECT_EQ(bytes.substr(0, 54), Audio(50) + "more");
    EXPECT_EQ(uint8_t(bytes.back()), 255);  // no genre
    ASSERT_TRUE(back.ReadID3v1());
    EXPECT_EQ(back.V1Genre(), "");

    // Codes beyond the table read as no genre.
    for (uint8_t code : {uint8_t(125), uint8_t(126), uint8_t(200)}) {
        bytes.back() = char(code);
        test::WriteBytes(file, bytes);
        ASSERT_TRUE(back.ReadID3v1());
        EXPECT_EQ(back.V1Genre(), code == 125 ? "Dance Hall" : "") << int(code);
    }

    ASSERT_TRUE(back.DeleteID3v1());
    EXPECT_EQ(ReadBytes(file), Audio(50) + "more");
    // With the tag gone there is nothing to delete, which gives false and not an exception.
    EXPECT_FALSE(back.DeleteID3v1());
}

TEST(ID3v1, ReadingClearsTheChangeFlagAndMissingFilesRaise)
{
    TempDir dir;
    TID3Tag tag;
    tag.SetFileName(dir.Write("a.mp3", Audio(300)));
    tag.SetV1Title("x");
    tag.SetV2Title("x");
    // The reads find no tag in this file, yet they still drop the titles set above as pending
    // changes, so both writes below do nothing.
    tag.ReadID3v1();
    tag.ReadID3v2();
    EXPECT_FALSE(tag.WriteID3v1());
    EXPECT_FALSE(tag.WriteID3v2());
    EXPECT_EQ(ReadBytes(tag.FileName()), Audio(300));

    // A file that can't be opened raises an exception, which keeps it apart from a file without a
    // tag, where the read returns false.
    tag.SetFileName(dir.File("missing.mp3"));
    EXPECT_THROW(tag.ReadID3v1(), EFileError);
    EXPECT_THROW(tag.ReadID3v2(), EFileError);
}

// Fills all twelve ID3v2 fields; the suffix lengthens the free texts to make a larger tag, while
// year, genre and track stay as they are.
void SetV2(TID3Tag& tag, const std::string& title, const std::string& suffix = "")
{
    tag.SetV2Title(title);
    tag.SetV2Artist("Artist" + suffix);
    tag.SetV2Album("Album" + suffix);
    tag.SetV2Year("2024");
    tag.SetV2Comment("A comment" + suffix);
    tag.SetV2Genre("Jazz");
    tag.SetV2Composer("Composer" + suffix);
    tag.SetV2OrigArtist("Orig" + suffix);
    tag.SetV2Copyright("(c) Someone" + suffix);
    tag.SetV2URL("http://example.invalid/" + suffix);
    tag.SetV2Encodedby("Sorvel" + suffix);
    tag.SetV2Track("7");
}

// Counts UTF-8 bytes, not characters, so it matches the bytes in a Latin-1 tag only for ASCII
// texts.
size_t TextLengths(const TID3Tag& t)
{
    return t.V2Title().size() + t.V2Artist().size() + t.V2Album().size() + t.V2Year().size() +
           t.V2Comment().size() + t.V2Genre().size() + t.V2Composer().size() +
           t.V2OrigArtist().size() + t.V2Copyright().size() + t.V2URL().size() +
           t.V2Encodedby().size() + t.V2Track().size();
}

TEST(ID3v2, WrittenTagsReadBackHereAndInMutagen)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string title;
    };
    const Case cases[] = {
        {"Latin-1", "Caf\xC3\xA9 del Mar"},
        {"Chinese (UTF-16)", "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xB9\x8B\xE5\xA3\xB0"},  // 中国之声
        {"beyond the BMP", "Note \xF0\x9D\x84\x9E"},
        // Latin-1 whose bytes would pass for UTF-8 (" \xC3\xA9"): read as Latin-1 here too.
        {"Latin-1 bytes that are UTF-8", " \xC3\x83\xC2\xA9"},  // " Ã©"
    };
    for (const Case& c : cases) {
        // Written anew for each case, so no tag is left from the case before.
        const std::string file = dir.Write("a.mp3", Audio(1000));
        TID3Tag tag;
        tag.SetFileName(file);
        EXPECT_FALSE(tag.ReadID3v2());
        SetV2(tag, c.title);
        ASSERT_TRUE(tag.WriteID3v2()) << c.name;
        const std::string bytes = ReadBytes(file);
        if (std::string(c.name) == "Latin-1") {  // one byte a character: the tag's known size
            // 157 covers everything in the tag besides the texts. "Café del Mar" counts as 13
            // bytes in UTF-8 but takes 12 in Latin-1, hence the 1 taken off.
            EXPECT_EQ(bytes.size(), 1000 + 157 + TextLengths(tag) - 1);  // é is two UTF-8 bytes
        }
        EXPECT_EQ(bytes.substr(bytes.size() - 1000), Audio(1000)) << c.name;

        TID3Tag back;
        back.SetFileName(file);
        ASSERT_TRUE(back.ReadID3v2()) << c.name;
        EXPECT_EQ(back.V2Title(), c.title);
        EXPECT_EQ(back.V2Comment(), "A comment");  // no "eng" in front
        EXPECT_EQ(back.V2URL(), "http://example.invalid/");
        EXPECT_EQ(back.V2Track(), "7");
        EXPECT_EQ(back.V2Copyright(), "(c) Someone");

        const auto m = MutagenFrames(file);
        EXPECT_EQ(m.at("TIT2"), c.title) << c.name;
        EXPECT_EQ(m.at("TPE1"), "Artist");
        EXPECT_EQ(m.at("TALB"), "Album");
        EXPECT_EQ(m.at("TYER"), "2024");
        EXPECT_EQ(m.at("COMM"), "A comment");
        EXPECT_EQ(m.at("TCON"), "Jazz");
        EXPECT_EQ(m.at("TCOM"), "Composer");
        EXPECT_EQ(m.at("TOPE"), "Orig");
        EXPECT_EQ(m.at("WXXX"), "http://example.invalid/");
        EXPECT_EQ(m.at("TENC"), "Sorvel");
        EXPECT_EQ(m.at("TRCK"), "7");
    }
}

// The size in an ID3v2 header is four bytes of 7 bits, highest first, and leaves out the 10-byte
// header itself. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the audio would begin at 267.
int64_t SizeField(const std::string& bytes)
{
    return int64_t(bytes[6] & 0x7F) << 21 | int64_t(bytes[7] & 0x7F) << 14 |
           int64_t(bytes[8] & 0x7F) << 7 | int64_t(bytes[9] & 0x7F);
}

TEST(ID3v2, TagGrowsIntoNewRoomAndShrinksIntoItsOld)
{
    TempDir dir;
    const std::string file = dir.Write("a.mp3", Audio(5000));
    TID3Tag tag;
    tag.SetFileName(file);
    SetV2(tag, "Short");
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string first = ReadBytes(file);

    // A larger tag: the file grows by the difference of the size fields, the audio follows it.
    SetV2(tag, std::string(300, 'L'), "-longer");
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string second = ReadBytes(file);
    // Comparing differences avoids fixing the tag's exact size here: whatever the size field
    // gained, the file must have gained too.
    EXPECT_EQ(second.size() - first.size(), size_t(SizeField(second) - SizeField(first)));
    EXPECT_EQ(second.substr(size_t(SizeField(second)) + 10), Audio(5000));

    // A smaller one takes the old room; the rest of it is zeros.
    SetV2(tag, "S");
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string third = ReadBytes(file);
    // The size field still covers the whole old room, so the audio needn't move and the file keeps
    // its length.
    EXPECT_EQ(third.size(), second.size());
    EXPECT_EQ(SizeField(third), SizeField(second));
    EXPECT_EQ(third.substr(size_t(SizeField(third)) + 10), Audio(5000));
    // first.size() - 5000 is where the audio began after the first tag. The tag titled "S" is
    // shorter than that one and ends before this point, while the room was widened by more than
    // 300 bytes, so these 100 bytes must be filler.
    EXPECT_EQ(third.substr(first.size() - 5000, 100), std::string(100, '\0'));
    TID3Tag back;
    back.SetFileName(file);
    ASSERT_TRUE(back.ReadID3v2());
    EXPECT_EQ(back.V2Title(), "S");

    // Deleting takes the filler away with the tag, so exactly the audio is left.
    ASSERT_TRUE(back.DeleteID3v2());
    EXPECT_EQ(ReadBytes(file), Audio(5000));
    EXPECT_FALSE(back.DeleteID3v2());
}

TEST(ID3v2, ReadsTheEncodingsAndVersionsOtherWritersUse)
{
    TempDir dir;
    // Mutagen writes 2.4 (syncsafe frame sizes) and 2.3, in each of the four encodings.
    const std::string title = "\xE4\xB8\xAD\xE6\x96\x87 Title";  // 中文 Title
    struct Case {
        int version;
        int encoding;
        std::string title;
    };
    // Encodings 2 and 3 are paired only with version 4, because ID3v2.3 knows just 0 (Latin-1) and
    // 1 (UTF-16 with a byte order mark).
    const Case cases[] = {
        {3, 0, "Caf\xC3\xA9"}, {3, 1, title}, {4, 1, title}, {4, 2, title}, {4, 3, title}};
    for (const Case& c : cases) {
        const std::string file = dir.Write("m.mp3", Audio(800));
        // v1=0 leaves out an ID3v1 tag, so the texts can only come from ID3v2, and the 100 bytes
        // of padding make the reader meet zeros after the last frame.
        const std::string script =
            "import sys\nfrom mutagen.id3 import ID3,TIT2,TPE1,COMM,WXXX\nt=ID3()\n"
            "e=int(sys.argv[2])\nt.add(TIT2(encoding=e,text=[sys.argv[3]]))\n"
            "t.add(TPE1(encoding=e,text=['Artist']))\n"
            "t.add(COMM(encoding=e,lang='chi',desc='d',text=[sys.argv[3]]))\n"
            "t.add(WXXX(encoding=e,desc='x',url='http://a.invalid/'))\n"
            "t.save(sys.argv[1],v2_version=int(sys.argv[4]),v1=0,padding=lambda i:100)\n";
        // The arguments follow the order the script reads them in: file, encoding, title, version.
        test::CommandOutput("/usr/bin/python3 -c \"" + script + "\" '" + file + "' " +
                            std::to_string(c.encoding) + " '" + c.title + "' " +
                            std::to_string(c.version));
        TID3Tag tag;
        tag.SetFileName(file);
        const std::string what =
            "v2." + std::to_string(c.version) + " encoding " + std::to_string(c.encoding);
        ASSERT_TRUE(tag.ReadID3v2()) << what;
        EXPECT_EQ(tag.V2Title(), c.title) << what;
        EXPECT_EQ(tag.V2Artist(), "Artist") << what;
        EXPECT_EQ(tag.V2Comment(), c.title) << what;  // language and description skipped
        EXPECT_EQ(tag.V2URL(), "http://a.invalid/") << what;
    }
}

TEST(ID3v2, FramesNotEditedHereSurviveAWrite)
{
    TempDir dir;
    for (int version : {3, 4}) {
        const std::string file = dir.Write("m.mp3", Audio(800));
        // The picture makes the frame large enough for the versions' size fields to differ. Its
        // body is 13 + 2048 = 2061 bytes: 0, 0, 8, 13 as a plain number in 2.3, but 0, 0, 16, 13
        // with 7 bits a byte in 2.4. Copying the frame with the wrong reading would lose it or
        // what follows.
        const std::string script =
            "import sys\nfrom mutagen.id3 import ID3,TIT2,APIC,TXXX\nt=ID3()\n"
            "t.add(TIT2(encoding=1,text=['Old']))\n"
            "t.add(APIC(encoding=0,mime='image/png',type=3,desc='',data=bytes(range(256))*8))\n"
            "t.add(TXXX(encoding=1,desc='mood',text=['calm']))\n"
            "t.save(sys.argv[1],v2_version=int(sys.argv[2]),v1=0)\n";
        test::CommandOutput("/usr/bin/python3 -c \"" + script + "\" '" + file + "' " +
                            std::to_string(version));
        TID3Tag tag;
        tag.SetFileName(file);
        ASSERT_TRUE(tag.ReadID3v2()) << version;
        EXPECT_EQ(tag.V2Title(), "Old");
        tag.SetV2Title("New");
        ASSERT_TRUE(tag.WriteID3v2());
        // Mutagen does the checking, so a frame that this reader and writer mishandle in the same
        // way would still be noticed.
        const std::string check =
            "import sys\nfrom mutagen.id3 import ID3\nt=ID3(sys.argv[1])\n"
            "print(t['TIT2'].text[0], t['TXXX:mood'].text[0],"
            " t.getall('APIC')[0].data==bytes(range(256))*8)\n";
        EXPECT_EQ(test::CommandOutput("/usr/bin/python3 -c \"" + check + "\" '" + file + "'"),
                  "New calm True\n")
            << version;
        const std::string bytes = ReadBytes(file);
        EXPECT_EQ(bytes.substr(bytes.size() - 800), Audio(800));
    }
}

TEST(ID3Tag, SingleByteTextsFollowTheLanguagesCodePage)
{
    // Chinese players have always put GB18030 into ID3v1 and into single-byte ID3v2 texts; in
    // that language a v1 tag holds Chinese, and a v2 text beyond ASCII is written as UTF-16 so
    // that it reads back the same.
    TempDir dir;
    const LanguageRestore restore;
    CurrentLanguage = "chs";
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
    const std::string file = dir.Write("a.mp3", Audio(200));
    TID3Tag tag;
    tag.SetFileName(file);
    tag.ReadID3v1();
    tag.SetV1Title(chinese + std::string(20, 'x'));   // 4 + 20 bytes in GB18030
    // 29 bytes are taken and the next character needs two, which makes 31. Half of it would fit in
    // the 30-byte field, but it is left out whole.
    tag.SetV1Artist(std::string(29, 'a') + chinese);  // cut before a character would be split
    tag.SetV2Title("Caf\xC3\xA9");
    ASSERT_TRUE(tag.WriteID3v1());
    ASSERT_TRUE(tag.WriteID3v2());
    const std::string bytes = ReadBytes(file);
    // The ID3v1 tag starts 128 bytes from the end and its title follows the three letters "TAG".
    // The four bytes are 中文 in GB18030.
    EXPECT_EQ(bytes.substr(bytes.size() - 125, 4), "\xD6\xD0\xCE\xC4");
    TID3Tag back;
    back.SetFileName(file);
    ASSERT_TRUE(back.ReadID3v1());
    ASSERT_TRUE(back.ReadID3v2());
    EXPECT_EQ(back.V1Title(), chinese + std::string(20, 'x'));
    EXPECT_EQ(back.V1Artist(), std::string(29, 'a'));
    EXPECT_EQ(back.V2Title(), "Caf\xC3\xA9");
}

// A file whose ID3v1 title and ID3v2 TIT2 frame (text encoding 0, one byte a character) both
// hold these bytes.
std::string SingleByteTitles(TempDir& dir, const std::string& bytes)
{
    std::string v1 = "TAG" + std::string(125, '\0');
    // Replaces as many bytes as it puts in, so the tag stays 128 bytes long; the text must fit the
    // 30-byte title field.
    v1.replace(3, bytes.size(), bytes);
    const std::string body = std::string(1, '\0') + bytes;
    // The frame size is four bytes, of which only the last is filled. "Caf\xE9" gives a body of 5
    // bytes with its encoding byte, and a frame of 15 with the 10-byte frame header.
    const std::string frame =
        "TIT2" + std::string(3, '\0') + char(body.size()) + std::string(2, '\0') + body;
    // The one size byte of the tag header carries 7 bits, so the frame must stay below 128 bytes.
    const std::string v2 = std::string("ID3\3\0\0\0\0\0", 9) + char(frame.size()) + frame;
    return dir.Write("titles.mp3", v2 + Audio(200) + v1);
}

TEST(ID3Tag, SingleByteTextsReadInTheLanguagesCodePageNeverAsUtf8)
{
    TempDir dir;
    const LanguageRestore restore;
    struct Case {
        const char* language;
        const char* bytes;
        const char* title;
    };
    // The language's code page is tried first, and Latin-1 takes over when the bytes don't fit it:
    // a lone \xE9 at the end is half a character in GB18030 and Big5, so it reads as é. \xC3\xA9
    // is a whole character in GB18030 and so becomes 茅, though it would also pass for UTF-8.
    const Case cases[] = {
        {"chs", "Caf\xE9", "Caf\xC3\xA9"},                        // Latin-1, not GB18030
        {"chs", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文 in GB18030
        {"chs", "Caf\xC3\xA9", "Caf\xE8\x8C\x85"},                // 茅 in GB18030
        {"eng", "Caf\xC3\xA9", "Caf\xC3\x83\xC2\xA9"},            // Ã©, not é
        {"cht", "Beyonc\xE9", "Beyonc\xC3\xA9"},
        {"cht", "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文 in Big5
        {"eng", "\xD6\xD0", "\xC3\x96\xC3\x90"},                  // Latin-1 whatever it holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.bytes);
        CurrentLanguage = c.language;
        TID3Tag back;
        back.SetFileName(SingleByteTitles(dir, c.bytes));
        ASSERT_TRUE(back.ReadID3v1());
        ASSERT_TRUE(back.ReadID3v2());
        EXPECT_EQ(back.V1Title(), c.title);
        EXPECT_EQ(back.V2Title(), c.title);
    }
    // A blank, then "\xC3\xA9": the v2 title keeps its blank, the v1 field loses it.
    CurrentLanguage = "eng";
    TID3Tag back;
    back.SetFileName(SingleByteTitles(dir, " \xC3\xA9"));
    ASSERT_TRUE(back.ReadID3v1() && back.ReadID3v2());
    EXPECT_EQ(back.V2Title(), " \xC3\x83\xC2\xA9");  // " Ã©"
    EXPECT_EQ(back.V1Title(), "\xC3\x83\xC2\xA9");
}

TEST(ID3Tag, TextsLeftAloneGoBackAsTheFileHeldThem)
{
    // Latin-1 texts, which read as something else in Chinese: a write that changes only the year
    // leaves every other text's bytes and encoding as they were, in each language.
    TempDir dir;
    const LanguageRestore restore;
    // The literals are split because a hex escape takes in every hex digit after it: "\xC6dith"
    // would read the d as part of the number, as "\xE7ade" would its a, d and e.
    const std::string artist = std::string("\xC6") + "dith \xD8resund & Fa\xE7" + "ade";
    const std::string album = "\xC9t\xE9 \xE0 Caf\xE9";
    // Each body starts with its encoding byte. COMM goes on with the language "fra", the
    // description "d", a zero and then the text; TIT2 is "Ti" in UTF-16, with a byte order mark.
    const std::map<std::string, std::string> bodies = {
        {"TPE1", std::string(1, '\0') + artist},
        {"TALB", std::string(1, '\0') + album},
        {"COMM", std::string("\0fra", 4) + "d" + std::string(1, '\0') + album},
        {"TIT2", std::string("\1\xFF\xFET\0i\0", 7)},
        {"TYER", std::string(1, '\0') + "1999"},
    };
    // The numbers are offsets in the tag: artist at 33, album at 63, year at 93. Genre code 200
    // has no name, so writing it back from its displayed text would turn it into another code.
    const std::string v1 =
        test::Id3v1Tag({{33, artist.substr(0, 20)}, {63, album}, {93, "1999"}}, 200);

    for (const char* language : {"chs", "cht", "eng"}) {
        SCOPED_TRACE(language);
        CurrentLanguage = language;
        const std::string file = dir.Write("kept.mp3", test::Id3v2Tag(bodies) + Audio(300) + v1);
        TID3Tag tag;
        tag.SetFileName(file);
        ASSERT_TRUE(tag.ReadID3v1() && tag.ReadID3v2());
        // Only the years are set after the reads, so all other fields still count as unchanged
        // when the tags are written.
        tag.SetV1Year("2024");
        tag.SetV2Year("2024");
        ASSERT_TRUE(tag.WriteID3v1());
        ASSERT_TRUE(tag.WriteID3v2());
        const std::string bytes = ReadBytes(file);
        for (const char* id : {"TPE1", "TALB", "COMM", "TIT2"})
            EXPECT_EQ(test::Id3v2FrameBody(bytes, id), bodies.at(id)) << id;
        EXPECT_EQ(test::Id3v2FrameBody(bytes, "TYER"), std::string(1, '\0') + "2024");
        const std::string written = bytes.substr(bytes.size() - 128);
        // Bytes 0 to 92 are "TAG", title, artist and album; the year takes 93 to 96, and the rest,
        // up to the genre byte, must also be unchanged.
        EXPECT_EQ(written.substr(0, 93), v1.substr(0, 93));
        EXPECT_EQ(written.substr(93, 4), "2024");
        EXPECT_EQ(written.substr(97), v1.substr(97))
            << "the comment and the genre beyond the table";
        // 428 is the 300 bytes of audio and the 128 of the ID3v1 tag behind them.
        EXPECT_EQ(bytes.substr(bytes.size() - 428, 300), Audio(300));

        // A text the user does change is written anew, and reads back as typed.
        tag.SetV2Artist("Ædith");
        ASSERT_TRUE(tag.WriteID3v2());
        TID3Tag back;
        back.SetFileName(file);
        ASSERT_TRUE(back.ReadID3v2());
        EXPECT_EQ(back.V2Artist(), "Ædith");
        // Rewriting the artist must not re-encode its neighbours: the album keeps its original
        // bytes through this second write as well.
        EXPECT_EQ(test::Id3v2FrameBody(ReadBytes(file), "TALB"), bodies.at("TALB"));
    }
}

TEST(ID3v2, SizesBeyondTheFileAreClampedWhenRead)
{
    TempDir dir;
    // A tag header that claims 200 MB, and a frame that claims more than the tag.
    std::string bytes = std::string("ID3\3\0\0\x7F\x7F\x7F\x7F", 10) + "TIT2" +
                        std::string("\0\0\x10\0\0\0", 6) + std::string("\0Title", 6);
    const std::string file = dir.Write("a.mp3", bytes);
    TID3Tag tag;
    tag.SetFileName(file);
    // The frame claims 4096 bytes, but only 6 are left in the file: the encoding byte and "Title".
    // Reading takes what is there and still succeeds.
    ASSERT_TRUE(tag.ReadID3v2());
    EXPECT_EQ(tag.V2Title(), "Title");
}

// A tag whose size reaches past the file's end or into its ID3v1 tag does not say where the
// audio begins: writing or deleting it is refused and every byte stays; the ID3v1 tag can still
// be written. A size that ends right before the ID3v1 tag is sound.
TEST(ID3v2, DamagedSizesNeverCostAudio)
{
    // Packs the size 7 bits at a time, highest first: 2016 is 15 * 128 + 96 and becomes 0, 0, 15,
    // 96.
    const auto header = [](uint32_t size) {
        std::string h("ID3\3\0\0", 6);
        for (int shift = 21; shift >= 0; shift -= 7) h += char((size >> shift) & 0x7F);
        return h;
    };
    // 10 bytes of frame header and 6 of body: the 16 in the sizes below.
    const std::string frame = "TIT2" + std::string("\0\0\0\6\0\0", 6) + std::string("\0Title", 6);
    std::string v1 = "TAG" + std::string(125, '\0');
    v1[127] = '\xFF';
    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
    };
    // The third case ends at 10 + 2026 = 2036, ten bytes into the ID3v1 tag that starts at 2026;
    // the fourth ends exactly at 2026. In the last two the size takes in the audio pattern as
    // well, so those bytes count as part of the tag there.
    const Case cases[] = {
        {"past the end", header(5000) + frame + Audio(2094), true},
        {"past the end, before an ID3v1 tag", header(3000) + frame + Audio(2000) + v1, true},
        {"into the ID3v1 tag", header(16 + 2000 + 10) + frame + Audio(2000) + v1, true},
        {"up to the ID3v1 tag", header(16 + 2000) + frame + Audio(2000) + v1, false},
        {"up to the end", header(16 + 2000) + frame + Audio(2000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string file = dir.Write("a.mp3", c.bytes);
        TID3Tag tag;
        tag.SetFileName(file);
        // The fields are changed first, so a false from the write means that it was refused and
        // not that there was nothing to write.
        SetV2(tag, "New");
        EXPECT_EQ(tag.WriteID3v2(), !c.damaged);
        if (!c.damaged) continue;
        EXPECT_EQ(ReadBytes(file), c.bytes);
        EXPECT_FALSE(tag.DeleteID3v2());
        EXPECT_EQ(ReadBytes(file), c.bytes);
        // The result is ignored because not every case has an ID3v1 tag. The read comes before the
        // title is set, as it would otherwise clear that change.
        tag.ReadID3v1();
        tag.SetV1Title("One");
        ASSERT_TRUE(tag.WriteID3v1());
        const std::string after = ReadBytes(file);
        // An existing ID3v1 tag is replaced and a missing one appended, so everything before it
        // must stay: the first case keeps all its 2120 bytes and grows by 128.
        const size_t kept =
            c.bytes.size() - (c.bytes.compare(c.bytes.size() - 128, 3, "TAG") == 0 ? 128 : 0);
        EXPECT_EQ(after.substr(0, kept), c.bytes.substr(0, kept));
        EXPECT_EQ(after.size(), kept + 128);
    }
}

TEST(ID3v2, WritingThroughALinkChangesItsTargetAndKeepsModeAndOwner)
{
    TempDir dir;
    const std::string target = dir.Write("real.mp3", Audio(100));
    std::filesystem::create_symlink(target, dir.File("link.mp3"));
    ::chmod(target.c_str(), 0640);
    const bool root = ::geteuid() == 0;  // only root can give the file away
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 12345, 23456), 0);
    }
    TID3Tag tag;
    tag.SetFileName(dir.File("link.mp3"));
    SetV2(tag, "Linked");
    ASSERT_TRUE(tag.WriteID3v2());
    // Putting a new file in place under the link's own name would leave a regular file here and
    // the target without its tag.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.mp3")));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    }
    TID3Tag back;
    back.SetFileName(target);
    ASSERT_TRUE(back.ReadID3v2());
    EXPECT_EQ(back.V2Title(), "Linked");
    // Two entries, the target and the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2);  // no temp file left behind
}

// In a child process that may write no file larger than 4 KB: both writes must fail.
void WriteWithoutRoom(const std::string& file)
{
    // Past this limit the system sends SIGXFSZ, which would end the process; with the signal
    // ignored, the write fails with an error that the tag code can handle. The limit can't be
    // raised again without privileges, hence the child process.
    const rlimit limit{4096, 4096};
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TID3Tag tag;
    tag.SetFileName(file);
    tag.SetV2Title("New");
    // Must come before the title is set: reading clears the change flag, and the ID3v1 write would
    // then return false without trying.
    tag.ReadID3v1();
    tag.SetV1Title("New");
    // Exit code 0 means that both writes failed. The ID3v1 write fails too, because its place at
    // offset 20000 lies beyond the limit.
    std::exit(!tag.WriteID3v2() && !tag.WriteID3v1() ? 0 : 1);
}

TEST(ID3v2, AFailedWriteLeavesTheOldFile)
{
    TempDir dir;
    const std::string file = dir.Write("a.mp3", Audio(20000));
    // EXPECT_EXIT runs the function in a child, so the limit and the ignored signal don't reach
    // this process, which then looks at the file the child left.
    EXPECT_EXIT(WriteWithoutRoom(file), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(file), Audio(20000));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);  // no temp file left behind
}

TEST(ID3Tag, GenreListHoldsTheEmptyNameAndThe126Genres)
{
    const auto genres = GetGenreList();
    // The empty name comes first, so a genre's place is its ID3v1 code plus one: Blues, code 0, is
    // at 1, and Dance Hall, code 125, at 126.
    ASSERT_EQ(genres.size(), 127u);
    EXPECT_EQ(genres[0], "");
    EXPECT_EQ(genres[1], "Blues");
    EXPECT_EQ(genres[126], "Dance Hall");
}

}  // namespace
}  // namespace sorvel
