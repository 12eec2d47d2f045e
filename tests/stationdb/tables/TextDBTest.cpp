#include "stationdb/TextDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TableFiles.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string Int32(int64_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}

// The .idp a correct table holds for these lines: every line start, the end, the file time.
std::string ExpectedIdp(const std::vector<std::string>& lines, const std::string& dataFile)
{
    std::string idp = Int32(0);
    int64_t offset = 0;
    for (const auto& l : lines) idp += Int32(offset += static_cast<int64_t>(l.size()) + 2);
    const uint64_t t = GetFileTimeOf(dataFile, TFileTimeKind::LastWrite);
    return idp + Int32(static_cast<int64_t>(t & 0xFFFFFFFFu)) +
           Int32(static_cast<int64_t>(t >> 32));
}

// The .idi entries as (ID, RecNo), checked to be sorted by ID, then sorted fully for comparison.
std::vector<std::pair<int32_t, int32_t>> IdiEntries(const std::string& idiFile)
{
    const std::string bytes = ReadBytes(idiFile);
    std::vector<std::pair<int32_t, int32_t>> entries(bytes.size() / 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(&entries[i].first, bytes.data() + 8 * i, 4);
        std::memcpy(&entries[i].second, bytes.data() + 8 * i + 4, 4);
    }
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](auto& a, auto& b) { return a.first < b.first; }));
    std::sort(entries.begin(), entries.end());
    return entries;
}

class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = dir.File("datauser.dat");
        idp = dir.File("datauser.idp");
        idi = dir.File("datauser.idi");
        table.SetTableName(data);
    }

    // Writes the data file as another program would and opens the table over it.
    void OpenOver(const std::string& bytes)
    {
        WriteBytes(data, bytes);
        table.Open();
        ASSERT_TRUE(table.Active());
    }

    // An edit by another program: new content and a last-write time that differs.
    void EditElsewhere(const std::string& bytes)
    {
        WriteBytes(data, bytes);
        ShiftWriteTime(data, 5);
    }

    // The data file holds exactly these lines, and both index files are what a rebuild writes.
    void ExpectFilesMatch(const std::vector<std::string>& model)
    {
        ASSERT_EQ(ReadBytes(data), Join(model));
        ASSERT_EQ(ReadBytes(idp), ExpectedIdp(model, data));
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (size_t i = 0; i < model.size(); ++i)
            expected.emplace_back(TTextTable::IDOfLine(model[i]), static_cast<int32_t>(i + 1));
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(IdiEntries(idi), expected);
        ASSERT_EQ(table.RecordCount(), static_cast<int>(model.size()));
    }

    TempDir dir;
    std::string data, idp, idi;
    TTextTable table;
};

// Random edits against an in-memory list of lines. After every step the data file must equal
// the list, the .idp what a rebuild would write, the .idi the list's ids, and every id must be
// found. Ids come from a small range, so records share ids and modified records change them.
TEST_F(TextTableTest, EditsKeepFileAndIndexEqualToModel)
{
    OpenOver("");
    std::mt19937 rng(2024);
    std::vector<std::string> model;
    const auto randomLine = [&] {
        const int kind = static_cast<int>(rng() % 10);
        const size_t len = kind < 6 ? rng() % 60 : kind < 9 ? 2000 + rng() % 200 : 4500;
        std::string payload(len, ' ');
        for (char& c : payload) c = static_cast<char>('a' + rng() % 26);
        if (kind == 0) return payload;  // no id column: id 0
        return std::to_string(rng() % 12) + "\t" + payload;
    };
    const auto pick = [&](size_t n) { return static_cast<int>(rng() % n) + 1; };

    for (int step = 0; step < 160; ++step) {
        const int op = model.empty() ? 3 : static_cast<int>(rng() % 4);
        const std::string line = randomLine();
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
        if (op == 0) {
            const int n = pick(model.size());
            ASSERT_TRUE(table.ModifyRecord(n, line));
            model[n - 1] = line;
        } else if (op == 1) {
            const int n = pick(model.size() + 1);
            ASSERT_TRUE(table.InsertRecord(n, line));
            model.insert(model.begin() + (n - 1), line);
        } else if (op == 2) {
            const int n = pick(model.size());
            ASSERT_TRUE(table.DeleteRecord(n));
            model.erase(model.begin() + (n - 1));
        } else {
            ASSERT_TRUE(table.AppendRecord(line));
            model.push_back(line);
        }

        ASSERT_NO_FATAL_FAILURE(ExpectFilesMatch(model));
        for (const std::string& stored : model) {
            const int id = TTextTable::IDOfLine(stored);
            const int found = table.RecNoOfID(id);
            ASSERT_GE(found, 1);
            ASSERT_EQ(TTextTable::IDOfLine(model[found - 1]), id);
            ASSERT_EQ(table.ReadRecordByID(id), model[found - 1]);
        }
    }
    const std::string idpBefore = ReadBytes(idp);
    ASSERT_TRUE(table.RebuildIndex());
    EXPECT_EQ(ReadBytes(idp), idpBefore);
}

// Index walks go through the files in pieces; edits near both ends of a long table must keep
// every offset and entry across the piece boundaries.
TEST_F(TextTableTest, EditsOfLongTableKeepIndexInStep)
{
    std::vector<std::string> model;
    for (int i = 0; i < 20000; ++i)
        model.push_back(std::to_string(i % 7000) + "\tr" + std::to_string(i));
    OpenOver(Join(model));
    ASSERT_EQ(table.RecordCount(), 20000);

    const std::vector<std::pair<int, std::string>> inserts = {
        {1, "5\tfirst"}, {20002, "9\tlast"}, {8193, "70000\tmiddle"}};
    for (const auto& [n, line] : inserts) {
        ASSERT_TRUE(table.InsertRecord(n, line)) << n;
        model.insert(model.begin() + (n - 1), line);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectFilesMatch(model));
    ASSERT_TRUE(table.ModifyRecord(2, "6999\ta longer record than before"));
    model[1] = "6999\ta longer record than before";
    ASSERT_TRUE(table.DeleteRecord(1));
    model.erase(model.begin());
    ASSERT_NO_FATAL_FAILURE(ExpectFilesMatch(model));
    EXPECT_EQ(table.ReadRecordByID(70000), "70000\tmiddle");
}

TEST_F(TextTableTest, NewTableStartsEmpty)
{
    table.Open();
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(std::filesystem::file_size(idp), 12u);
    EXPECT_EQ(table.NextFreeID(100000), 100001);
    EXPECT_EQ(table.ReadRecord(1), "");
}

TEST_F(TextTableTest, RefusesOutOfRangeRecordsAndLineBreaks)
{
    OpenOver("1\ta\r\n2\tb\r\n");
    ASSERT_EQ(table.RecordCount(), 2);
    const std::string before = ReadBytes(data) + ReadBytes(idp) + ReadBytes(idi);
    for (int n : {-1, 0, 3}) {
        EXPECT_EQ(table.ReadRecord(n), "") << n;
        EXPECT_FALSE(table.ModifyRecord(n, "9\tx")) << n;
        EXPECT_FALSE(table.DeleteRecord(n)) << n;
    }
    EXPECT_FALSE(table.InsertRecord(4, "9\tx"));
    // A line break inside a record would split it in two at the next rebuild.
    EXPECT_FALSE(table.AppendRecord("9\tx\r\n10\ty"));
    EXPECT_FALSE(table.ModifyRecord(1, "1\ta\nb"));
    EXPECT_EQ(ReadBytes(data) + ReadBytes(idp) + ReadBytes(idi), before);
}

TEST_F(TextTableTest, NextFreeIdContinuesTheRunAboveStart)
{
    struct Case {
        std::string lines;
        int next;
    };
    const Case cases[] = {
        {"", 100001},
        {"100001\ta\r\n100002\tb\r\n100004\tc\r\n", 100003},
        {"0\ta\r\nno id\r\nx\tb\r\n", 100001},  // id 0 must not make the next id 1
        {"99999\ta\r\n100001\tb\r\n100001\tc\r\n100002\td\r\n", 100003},
        {"100002\ta\r\n", 100001},
    };
    for (const auto& c : cases) {
        EditElsewhere(c.lines);
        table.Open();
        EXPECT_EQ(table.NextFreeID(100000), c.next) << c.lines;
        table.Close();
    }
}

TEST_F(TextTableTest, ExternalEditIsNormalisedAndIndexed)
{
    OpenOver("1\ta\r\n");
    ASSERT_TRUE(table.AppendRecord("2\tb"));
    // LF-only lines, a lone CR, no line end at the end.
    EditElsewhere("7\tx\n8\ty\rz\r\n9\tw");
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(ReadBytes(data), "7\tx\r\n8\tyz\r\n9\tw\r\n");
    EXPECT_EQ(table.ReadRecordByID(9), "9\tw");
    EXPECT_EQ(table.RecNoOfID(1), -1);
    EXPECT_FALSE(std::filesystem::exists(data + ".tmp"));
}

// A table read in runs reads through a view of its data file; whatever changes the file, the
// next run reads what the file holds: edits in place and appends by another table, a record
// written anew at another length, a program cutting the file short and writing it in place.
TEST_F(TextTableTest, RunsOfReadsSeeEveryChangeOfTheFile)
{
    std::vector<std::string> model;
    for (int id = 1; id <= 40; ++id)
        model.push_back(std::to_string(id) + "\tstation " + std::to_string(id));
    OpenOver(Join(model));
    TTextTable other;
    other.SetTableName(data);
    other.Open();
    ASSERT_TRUE(other.Active());

    const auto expectRuns = [&](const char* step) {
        // A read trusts a quiet watch for a millisecond after asking it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int run = 0; run < 3; ++run)
            for (int id = 1; id <= 45; ++id) {
                const auto it = std::find_if(model.begin(), model.end(), [id](const auto& l) {
                    return TTextTable::IDOfLine(l) == id;
                });
                ASSERT_EQ(table.ReadRecordByID(id), it == model.end() ? "" : *it)
                    << step << ", id " << id;
            }
    };
    expectRuns("as written");
    ASSERT_TRUE(other.ModifyRecord(5, "5\tstation 5!"));
    model[4] = "5\tstation 5!";
    expectRuns("in place");
    ASSERT_TRUE(other.AppendRecord("41\tappended"));
    model.push_back("41\tappended");
    expectRuns("appended");
    ASSERT_TRUE(other.ModifyRecord(10, "10\ta longer name"));
    model[9] = "10\ta longer name";
    expectRuns("new length");
    model.resize(20);
    EditElsewhere(Join(model));
    expectRuns("cut short");
}

TEST_F(TextTableTest, CtrlZEndsTextOnlyAsLastByte)
{
    OpenOver("");
    EditElsewhere(
        "1\ta\x1a"
        "b\r\n2\tc\r\n\x1a");
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.ReadRecord(1),
              "1\ta\x1a"
              "b");
    EXPECT_EQ(table.ReadRecord(3), "");
    EXPECT_EQ(ReadBytes(data),
              "1\ta\x1a"
              "b\r\n2\tc\r\n");
}

TEST_F(TextTableTest, StaleOrMissingIndexIsRebuilt)
{
    OpenOver("5\ta\r\n6\tb\r\n");
    ASSERT_EQ(table.RecordCount(), 2);
    table.Close();

    // A stamp that no longer matches.
    std::string stale = ReadBytes(idp);
    stale.replace(stale.size() - 8, 8, 8, '\x11');
    WriteBytes(idp, stale);
    table.Open();
    EXPECT_EQ(table.ReadRecordByID(6), "6\tb");
    table.Close();

    // One index file gone: both are made again from the data file.
    std::filesystem::remove(idi);
    WriteBytes(idp, "garbage");
    table.Open();
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(IdiEntries(idi), (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {6, 2}}));
    EXPECT_EQ(table.ReadRecordByID(5), "5\ta");
}

// An index whose stamp, count and end still match its data file but whose inside is damaged
// (a record offset past the data or going backwards, an entry naming no record) is built anew
// before an edit uses it: the edit lands on the records the data file holds.
TEST_F(TextTableTest, EditsOverADamagedIndexRebuildItFirst)
{
    const std::vector<std::string> lines = {"1\ta", "2\tbb", "3\tccc", "4\tdddd"};
    struct Damage {
        const char* what;
        bool idp;     // else the .idi
        size_t slot;  // an offset, or an entry's record number
        int64_t value;
    };
    const Damage damages[] = {
        {"offset past the data", true, 2, 100000},
        {"offset going backwards", true, 2, 3},
        {"a record shorter than its line end", true, 3, 26},
        {"entry record INT_MAX", false, 1, INT32_MAX},
        {"entry record 0", false, 2, 0},
        {"entry record negative", false, 0, -7},
    };
    struct Edit {
        const char* what;
        std::function<bool(TTextTable&)> apply;
        std::function<void(std::vector<std::string>&)> model;
    };
    const Edit edits[] = {
        {"delete", [](TTextTable& t) { return t.DeleteRecord(2); },
         [](auto& m) { m.erase(m.begin() + 1); }},
        {"insert", [](TTextTable& t) { return t.InsertRecord(2, "9\tnew"); },
         [](auto& m) { m.insert(m.begin() + 1, "9\tnew"); }},
        {"modify", [](TTextTable& t) { return t.ModifyRecordByID(3, "3\tlonger text"); },
         [](auto& m) { m[2] = "3\tlonger text"; }},
        {"append", [](TTextTable& t) { return t.AppendRecord("8\tend"); },
         [](auto& m) { m.push_back("8\tend"); }},
    };
    for (const Damage& d : damages) {
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(d.what) + ", " + e.what);
            std::filesystem::remove(idp);
            std::filesystem::remove(idi);
            OpenOver(Join(lines));
            ASSERT_EQ(table.RecordCount(), 4);
            table.Close();
            const std::string file = d.idp ? idp : idi;
            std::string bytes = ReadBytes(file);
            const size_t at = d.idp ? 4 * d.slot : 8 * d.slot + 4;
            bytes.replace(at, 4, Int32(d.value));
            WriteBytes(file, bytes);

            table.Open();
            ASSERT_TRUE(e.apply(table));
            std::vector<std::string> model = lines;
            e.model(model);
            ASSERT_NO_FATAL_FAILURE(ExpectFilesMatch(model));
            table.Close();
        }
    }
}

// An append writes in place behind a marker stamp naming the old end: a process killed before
// the new index was in place leaves the marker, and the next open cuts the append off, however
// much of it reached the file.
TEST_F(TextTableTest, UnfinishedAppendIsCutOff)
{
    for (const std::string& partial : {std::string("3\tpart"), std::string("3\tall\r\n")}) {
        OpenOver("1\ta\r\n2\tb\r\n");
        ASSERT_EQ(table.RecordCount(), 2);
        table.Close();
        std::string marked = ReadBytes(idp);
        const uint64_t mark = (1ULL << 63) | 10;  // the old end: two lines of 5 bytes
        marked.replace(marked.size() - 8, 8, reinterpret_cast<const char*>(&mark), 8);
        WriteBytes(idp, marked);
        WriteBytes(data, "1\ta\r\n2\tb\r\n" + partial);

        table.Open();
        EXPECT_EQ(table.RecordCount(), 2) << partial;
        ASSERT_NO_FATAL_FAILURE(ExpectFilesMatch({"1\ta", "2\tb"}));
        table.Close();
    }
}

// An in-place edit killed midway leaves its journal: the bytes it was overwriting and where they
// go. Opening the table puts them back, but only into the data file the journal was made for,
// and only from a journal written whole; the journal is removed either way.
TEST_F(TextTableTest, JournalOfUnfinishedEditIsPutBackOnlyIntoItsFile)
{
    struct Case {
        const char* what;
        const char* dataNow;  // the data file as the kill left it
        int64_t inoShift;     // the journal names another file
        int64_t cut;          // bytes missing from the journal's end
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"torn edit", "1\ta\r\n2\tBB", 0, 0, {"1\ta", "2\tb"}},
        {"file replaced", "1\ta\r\n2\tBBB\r\n", 1, 0, {"1\ta", "2\tBBB"}},
        {"journal cut short", "1\ta\r\n2\tBBB\r\n", 0, 2, {"1\ta", "2\tBBB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOver("1\ta\r\n2\tb\r\n");
        ASSERT_EQ(table.RecordCount(), 2);
        table.Close();
        // The edit cleared the index stamp before it touched the data file.
        std::string unstamped = ReadBytes(idp);
        unstamped.replace(unstamped.size() - 8, 8, 8, '\0');
        WriteBytes(idp, unstamped);
        WriteBytes(data, c.dataNow);
        struct stat st {};
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        // Magic, device, inode, where the bytes go, the size before, their length; the bytes.
        const std::string saved = "2\tb\r\n";
        std::string journal = "SVJNL001";
        for (const int64_t v : {int64_t(st.st_dev), int64_t(st.st_ino) + c.inoShift, int64_t(5),
                                int64_t(10), int64_t(saved.size())})
            journal.append(reinterpret_cast<const char*>(&v), 8);
        journal += saved;
        journal.resize(journal.size() - static_cast<size_t>(c.cut));
        WriteBytes(data + ".jnl", journal);

        table.Open();
        EXPECT_FALSE(std::filesystem::exists(data + ".jnl"));
        EXPECT_EQ(table.ReadRecord(2), c.expected[1]);  // the check rebuilds the index
        ASSERT_NO_FATAL_FAILURE(ExpectFilesMatch(c.expected));
        table.Close();
    }
}

TEST_F(TextTableTest, TrustedIndexIsNeverRecreated)
{
    OpenOver("5\ta\r\n");
    ASSERT_EQ(table.RecordCount(), 1);
    table.Close();
    table.SetNeedCheckIndex(false);

    // Without its partner the remaining index file is kept and the table stays closed.
    std::filesystem::remove(idi);
    const std::string idpBytes = ReadBytes(idp);
    table.Open();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(ReadBytes(idp), idpBytes);
    EXPECT_FALSE(std::filesystem::exists(idi));

    // Both gone: empty index files, which do not describe the data file, so its records are
    // indexed from the file itself, in memory only.
    std::filesystem::remove(idp);
    table.Open();
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.RecNoOfID(5), 1);
    EXPECT_EQ(table.ReadRecordByID(5), "5\ta");
    EXPECT_EQ(ReadBytes(idp), "");
    EXPECT_EQ(ReadBytes(idi), "");
}

TEST_F(TextTableTest, FailedNormalisationFailsTheCheck)
{
    OpenOver("1\ta\r\n");
    ASSERT_EQ(table.RecordCount(), 1);
    const std::string index = ReadBytes(idp) + ReadBytes(idi);
    EditElsewhere("1\ta\n2\tb\n");
    std::filesystem::create_directory(data + ".tmp");  // the temporary file cannot be made

    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.ReadRecordByID(1), "");
    EXPECT_FALSE(table.AppendRecord("3\tc"));
    EXPECT_EQ(ReadBytes(data), "1\ta\n2\tb\n");
    EXPECT_EQ(ReadBytes(idp) + ReadBytes(idi), index);

    std::filesystem::remove(data + ".tmp");
    EXPECT_EQ(table.RecordCount(), 2);
}

// The stamp in the .idp is the data file's FILETIME; a missing file has none.
TEST(FileTimes, AreFileTimesOfTheFile)
{
    TempDir dir;
    const std::string file = dir.Write("f.dat", "x");
    const timespec times[2] = {{1, 2300}, {86400, 0}};  // access, last write (Unix time)
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(GetFileTimeOf(file, TFileTimeKind::LastAccess), 116444736000000000ULL + 10000023);
    EXPECT_EQ(GetFileTimeOf(file, TFileTimeKind::LastWrite),
              116444736000000000ULL + 86400ULL * 10000000);
    for (auto kind : {TFileTimeKind::Creation, TFileTimeKind::LastAccess, TFileTimeKind::LastWrite})
        EXPECT_EQ(GetFileTimeOf(dir.File("missing"), kind), 0u);
}

TEST(TextTableIds, IdIsTheNumberBeforeTheFirstTab)
{
    struct Case {
        const char* line;
        int id;
    };
    const Case cases[] = {
        {"42\tname", 42}, {" 42 \tname", 42}, {"-7\tx", -7}, {"abc\tx", 0}, {"42", 0}, {"\tx", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TTextTable::IDOfLine(c.line), c.id) << c.line;
}

}  // namespace
