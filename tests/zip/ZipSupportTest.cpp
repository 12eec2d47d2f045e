// The support units: wildcard matching, DOS date-times, percentages, the buffered stream and
// the sorted container.
#include <gtest/gtest.h>

#include "zip/ZipCntn.h"
#include "zip/ZipLib.h"
#include "zip/ZipMatch.h"
#include "zip/ZipSStrm.h"
#include "zip/ZipTestUtil.h"

namespace sorvel {
namespace {

// Checks the zip support units through fixed inputs and exact results, with no archive involved.
// Matching, date and percentage functions are called directly, the stream works on files in a
// temporary folder, and the sorted container is exercised through a small subclass that supplies
// the ordering. Each test builds its own data, so they can run in any order.
TEST(WildMatch, PatternsAndTheirResults)
{
    struct Case {
        const char* pattern;
        const char* text;
        int result;
    };
    // Result 1 is a match; the other codes tell failures apart: 2 text left over, 3 text used up
    // too early, 4 a character outside its set, 5 a differing literal, 6 an unclosed set. A
    // failure after a star reports 3: in "12a" no final digit is found, whereas in "123" the star
    // takes "12" and the set takes "3".
    const Case cases[] = {
        {"*.txt", "DOC/README.TXT", 1},  // case ignored, the star crosses "/"
        {"a?c", "abc", 1},
        {"a?c", "ac", 3},
        {"<a-c>x", "bx", 1},
        {"<!a-c>x", "bx", 4},
        {"*<0-9>", "123", 1},
        {"*<0-9>", "12a", 3},
        {"<abc", "a", 6},
        {"abc", "abd", 5},
        {"ab", "abc", 2},
        {"*", "", 1},
        {"a*b*c", "axxbyyc", 1},
        {"a*b*c", "axxbyy", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildMatch(c.pattern, c.text), c.result) << c.pattern << " vs " << c.text;
}

TEST(ZipLib, DosDateTimesAreClampedAndPercentsRounded)
{
    // Seconds are stored in units of two, so the highest valid value is 29, meaning 58 seconds.
    auto dos = [](uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, uint32_t s2) {
        return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | s2;
    };
    EXPECT_EQ(ClampDosDateTime(dos(2020, 0, 0, 10, 0, 0)), dos(2020, 1, 1, 10, 0, 0));
    EXPECT_EQ(ClampDosDateTime(dos(2020, 5, 5, 25, 61, 31)), dos(2020, 5, 5, 23, 59, 29));
    // Clamping limits each field by itself, so 31 February passes; the conversion to Unix time is
    // what rejects impossible days.
    EXPECT_EQ(ClampDosDateTime(dos(2020, 2, 31, 1, 1, 1)), dos(2020, 2, 31, 1, 1, 1));
    EXPECT_EQ(Percent(0, 5), 0);
    EXPECT_EQ(Percent(3, 1), 33);
    EXPECT_EQ(Percent(1, 2), 100);
    int64_t t = 0;
    EXPECT_FALSE(DosDateTimeToUnix(dos(2021, 2, 29, 0, 0, 0), t));  // no such day
}

TEST(BufferedStream, SeeksReadsWritesAndPutsBack)
{
    test::TempDir dir;
    const std::string file = dir.Write("s.bin", "0123456789abcdefghij0123456789");
    TLFNFileStream s(file, 8, false, FileMode::OpenRead);
    char buf[4] = {};
    EXPECT_EQ(s.Seek(22, soFromEnd), 8);
    EXPECT_EQ(s.Seek(-22, soFromEnd), 8);  // the sign of an offset from the end is ignored
    EXPECT_EQ(s.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "89a");
    // The position is 11 after "89a"; putting back one character makes the next read return X in
    // place of "a", then go on with "b".
    s.PutBack('X');
    EXPECT_EQ(s.Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "Xb");
    EXPECT_THROW(s.Seek(0, 7), EStreamError);
    EXPECT_EQ(s.Size(), 30);
    char big[64] = {};
    s.Seek(0, soFromBeginning);
    EXPECT_EQ(s.Read(big, 64), 30);
    {
        // The inner scope destroys the writer before the file is read back.
        TLFNFileStream w(dir.File("w.bin"), 4, true, FileMode::Create);
        EXPECT_EQ(w.Write("hello world", 11), 11);
        w.Seek(0, soFromBeginning);
        EXPECT_EQ(w.Write("J", 1), 1);
    }
    EXPECT_EQ(test::ReadBytes(dir.File("w.bin")), "Jello world");
}

struct Item {
    int key;
};
class IntList : public TSortedObjectList<Item> {
public:
    using TSortedObjectList::TSortedObjectList;
    int Compare(const Item* a, const Item* b) const override { return a->key - b->key; }
};

TEST(SortedObjectList, DuplicatesModes)
{
    IntList error(TDuplicates::Error);
    error.Add(new Item{2});
    error.Add(new Item{1});
    // This item is on the stack, so the list must refuse it without taking ownership.
    Item dup{2};
    EXPECT_THROW(error.Add(&dup), EListError);
    EXPECT_EQ(error.First()->key, 1);
    EXPECT_EQ(error.Neighbour(error.First(), true)->key, 2);
    EXPECT_EQ(error.Neighbour(error.Last(), true), nullptr);

    IntList ignore(TDuplicates::Ignore);
    ignore.OwnsObjects = false;
    Item a{1}, b{1};
    ignore.Add(&a);
    EXPECT_EQ(ignore.Add(&b), -1);
    EXPECT_EQ(ignore.Count(), 1);

    IntList accept(TDuplicates::Accept);
    accept.OwnsObjects = false;
    accept.Add(&a);
    accept.Add(&b);  // goes before its equal
    EXPECT_EQ(accept.Get(0), &b);
    // Two items give indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(accept.Get(2), EListError);
}

}  // namespace
}  // namespace sorvel
