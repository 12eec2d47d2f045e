#include "stationdb/RadioTextDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TableFiles.h"
#include "foundation/GlobalUnit.h"
#include "platform/TextCodec.h"
#include "support/stationdb/Encipher.h"
#include "support/stationdb/StationTableBuilder.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

std::vector<std::string> Fields(const TRadioTable& t)
{
    return {t.VID,        t.VRadioName, t.VGenre,    t.VCountry,  t.VState,
            t.VCity,      t.VLanguage,  t.VFormat,   t.VValidity, t.VSpeed,
            t.VFrequency, t.VProxy,     t.VHomepage, t.VSchedule, t.VStreamURL};
}

std::string StationLine(int id, const std::string& name, const std::string& urls)
{
    return std::to_string(id) + "\t" + name +
           "\tJazz\tFrance\tIle\tParis\tFrench\t2\t3\t128K\t101.1\t\thttp://home.example/\t"
           "http://home.example/plan\t" +
           urls;
}

TEST(StationLine, ParsesAndComposesColumns)
{
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> empty(15);
    const Case cases[] = {
        {std::string(14, '\t'), empty},
        // Surplus columns before the last two are dropped; the last two stay schedule and URL.
        {"1\tn\tc3\tc4\tc5\tc6\tc7\tc8\tc9\tc10\tc11\tc12\tc13\tc14\tc15\tc16",
         {"1", "n", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13", "c15",
          "c16"}},
        {"7\tRadio\thttp://a||http://b",
         {"7", "Radio", "", "", "", "", "", "", "", "", "", "", "", "", "http://a||http://b"}},
        {"no tab at all",
         {"no tab at all", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}},
    };
    TRadioTable t;
    for (const auto& c : cases) {
        t.ParseStationLine(c.line);
        EXPECT_EQ(Fields(t), c.fields) << c.line;
    }

    t.ParseStationLine(StationLine(12, "Name", "http://s"));
    EXPECT_EQ(t.ComposeStationLine(), StationLine(12, "Name", "http://s"));
    t.ClearFields();
    EXPECT_EQ(t.ComposeStationLine(), std::string(14, '\t'));
    // A separator typed into a field must not shift the other fields.
    t.VRadioName = "a\tb\r\nc";
    t.ParseStationLine(t.ComposeStationLine());
    EXPECT_EQ(t.VRadioName, "a b  c");
    EXPECT_EQ(t.VStreamURL, "");
}

TEST(StationLine, SplitsAndJoinsValueLists)
{
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"", {}}, {"a", {"a"}}, {"a||b", {"a", "b"}}, {"||", {"", ""}}, {"a||", {"a", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToList(c.text), c.items) << c.text;
        EXPECT_EQ(ListToString(c.items), c.text) << c.text;
    }
}

// A shipped table whose cipher bytes hold line ends, TAB and NUL is read only through its index.
// Station lines whose enciphered rest contains each awkward byte; one holds CR LF.
std::vector<std::string> AwkwardLines(const std::string& prefix)
{
    const std::string awkward[] = {std::string("\r\n"), "\n", "\r", "\t", std::string(1, '\0')};
    std::vector<std::string> lines;
    for (const std::string& bytes : awkward) {
        for (int n = 0;; ++n) {
            const std::string line =
                StationLine(static_cast<int>(lines.size()) * 7 + 3, prefix + std::to_string(n),
                            "http://stream" + std::to_string(n) + ".example/live");
            if (StoredStationRecord(line, true).find(bytes, line.find('\t') + 1) !=
                std::string::npos) {
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

// Read through the shipped index, and through index files of another generation beside the
// data file (an install cut short by an older version), which are indexed again from the
// records in memory, CR LF inside enciphered records and all. No file is ever changed.
TEST(SystemTable, ReadsEnciphersWithRawBytesThroughShippedIndex)
{
    const std::vector<std::string> lines = AwkwardLines("Station ");
    for (const bool otherGeneration : {false, true}) {
        SCOPED_TRACE(otherGeneration ? "index of another generation" : "shipped index");
        TempDir dir;
        const std::string data = dir.File("data.dat");
        ASSERT_TRUE(WriteStationTable(data, lines, true));
        if (otherGeneration) {
            std::filesystem::create_directory(dir.File("old"));
            ASSERT_TRUE(WriteStationTable(dir.File("old/data.dat"),
                                          {StationLine(3, "Old A", "u"), StationLine(10, "B", "v")},
                                          true));
            for (const char* ext : {".idp", ".idi"})
                std::filesystem::rename(dir.File(std::string("old/data") + ext),
                                        dir.File(std::string("data") + ext));
        }
        const std::string files =
            ReadBytes(data) + ReadBytes(dir.File("data.idp")) + ReadBytes(dir.File("data.idi"));
        ShiftWriteTime(data, 60);  // must not make the table rewrite or re-index anything

        TRadioTable t;
        t.SetTableName(data);
        t.SetEncry(true);
        t.Open();
        ASSERT_TRUE(t.Active());
        EXPECT_EQ(t.RecordCount(), static_cast<int>(lines.size()));
        TRadioTable plain;
        for (const std::string& line : lines) {
            plain.ParseStationLine(line);
            t.ReadStationByID(std::stoi(plain.VID));
            EXPECT_EQ(Fields(t), Fields(plain)) << line;
        }
        t.ReadStationByID(4);
        EXPECT_EQ(Fields(t), std::vector<std::string>(15));
        t.Close();
        EXPECT_EQ(
            ReadBytes(data) + ReadBytes(dir.File("data.idp")) + ReadBytes(dir.File("data.idi")),
            files);
    }
}

// A damaged shipped index must not make a read take the room its offsets claim: it no longer
// describes the data file, so the records are indexed from the file itself.
TEST(SystemTable, IndexPointingPastTheDataReadsNothing)
{
    TempDir dir;
    const std::string data = dir.File("data.dat");
    ASSERT_TRUE(
        WriteStationTable(data, {StationLine(7, "A", "u"), StationLine(9, "B", "v")}, true));
    std::string idp = ReadBytes(dir.File("data.idp"));
    idp.replace(8, 4, std::string("\x00\xff\xff\x7f", 4));  // end of record 2: near 2 GiB
    WriteBytes(dir.File("data.idp"), idp);

    TRadioTable t;
    t.SetTableName(data);
    t.SetEncry(true);
    t.Open();
    ASSERT_TRUE(t.Active());
    t.ReadStationByID(9);
    EXPECT_EQ(t.VRadioName, "B");
    t.ReadStationByID(7);
    EXPECT_EQ(t.VRadioName, "A");
}

// The update installs new station data by renaming new files over the held ones: a read more
// than a moment later finds the new stations, and a record names the file it was read from.
TEST(SystemTable, HeldTableReplacedOnDiskIsReadAnew)
{
    TempDir dir;
    const std::string data = dir.File("data.dat");
    ASSERT_TRUE(WriteStationTable(data, {StationLine(7, "Old", "u")}, true));
    TRadioTable t;
    t.SetTableName(data);
    t.SetEncry(true);
    t.Open();
    t.ReadStationByID(7);
    ASSERT_EQ(t.VRadioName, "Old");
    EXPECT_EQ(t.LastReadTable(), data);

    std::filesystem::create_directory(dir.File("new"));
    ASSERT_TRUE(WriteStationTable(dir.File("new/data.dat"),
                                  {StationLine(3, "First", "v"), StationLine(7, "New", "w")},
                                  true));
    for (const char* ext : {".idi", ".dat", ".idp"})
        std::filesystem::rename(dir.File(std::string("new/data") + ext),
                                dir.File(std::string("data") + ext));
    // A read trusts a quiet watch for a millisecond after asking it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    t.ReadStationByID(7);
    EXPECT_EQ(t.VRadioName, "New");
    EXPECT_EQ(t.RecordCount(), 2);
    t.ReadStationByID(9);
    EXPECT_EQ(t.LastReadTable(), "");
}

// The system table is shipped and replaced whole: reading it, or failing to, must never create
// or change any of its files.
TEST(SystemTable, IsNeverCreatedOrWritten)
{
    TempDir dir;
    SetAppPathForTesting(dir.Path());
    CurrentLanguage = "eng";
    std::filesystem::create_directories(GetDataPath());
    const auto files = [] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(GetDataPath()))
            names.push_back(e.path().filename().string() + "=" + ReadBytes(e.path().string()));
        std::sort(names.begin(), names.end());
        return names;
    };
    TRadioTable t;
    t.SelectTableForId(7);

    // No table, then a data file without its index: nothing opens and nothing appears.
    const std::string data = GetSysDataFileName();
    for (const bool withData : {false, true}) {
        if (withData) WriteBytes(data, StoredStationRecord(StationLine(7, "A", "u"), true));
        const auto before = files();
        t.Open();
        EXPECT_FALSE(t.Active()) << withData;
        t.ReadStationByID(7);
        EXPECT_EQ(Fields(t), std::vector<std::string>(15)) << withData;
        EXPECT_EQ(files(), before) << withData;
    }

    ASSERT_TRUE(
        WriteStationTable(data, {StationLine(7, "A", "u"), StationLine(9, "B", "v")}, true));
    const auto shipped = files();
    t.Open();
    ASSERT_TRUE(t.Active());
    t.ReadStationByID(9);
    EXPECT_EQ(t.VRadioName, "B");
    EXPECT_FALSE(t.WriteStationByID(9));
    EXPECT_FALSE(t.AppendStation());
    EXPECT_FALSE(t.InsertStation(1));
    EXPECT_FALSE(t.DeleteRecord(1));
    EXPECT_FALSE(t.RebuildIndex());
    t.Close();
    EXPECT_EQ(files(), shipped);
}

// The committed tables of every language hold exactly the stations of their committed lists.
TEST(SystemTable, ShippedTablesMatchTheirStationLists)
{
    for (const char* lang : {"eng", "chs", "cht"}) {
        SCOPED_TRACE(lang);
        TRadioTable shipped;
        shipped.SetTableName(std::string(SORVEL_SOURCE_DIR) + "/data/Data/" + lang + "/data.dat");
        shipped.SetEncry(true);
        shipped.Open();
        ASSERT_TRUE(shipped.Active());
        TRadioTable listed;
        int count = 0;
        const bool read =
            ReadTextLines(std::string(SORVEL_SOURCE_DIR) + "/stations/stations-" + lang + ".txt",
                          [&](const std::string& line) {
                              if (line.empty() || line[0] == '#') return true;
                              ++count;
                              listed.ParseStationLine(line);
                              shipped.ReadStationByID(std::stoi(listed.VID));
                              EXPECT_EQ(Fields(shipped), Fields(listed));
                              return true;
                          });
        ASSERT_TRUE(read);
        EXPECT_GT(count, 0);
        EXPECT_EQ(shipped.RecordCount(), count);
    }
}

TEST(UserTable, AddsReadsAndWritesStations)
{
    TempDir dir;
    TRadioTable t;
    t.SetTableName(dir.File("datauser.dat"));
    t.Open();
    for (const char* name : {"One", "Two", "Three"}) {
        t.ParseStationLine(StationLine(t.NextFreeID(UserStationIdBase), name, "http://x/"));
        ASSERT_TRUE(t.AppendStation());
    }
    t.ReadStationByID(100002);
    EXPECT_EQ(t.VRadioName, "Two");
    t.VValidity = "1";
    t.VStreamURL = "http://a||http://b";
    ASSERT_TRUE(t.WriteStationByID(100002));
    t.ClearFields();
    t.ReadStationByID(100002);
    EXPECT_EQ(t.VValidity, "1");
    EXPECT_EQ(StringToList(t.VStreamURL), (std::vector<std::string>{"http://a", "http://b"}));

    t.ParseStationLine(StationLine(t.NextFreeID(UserStationIdBase), "Zero", "http://z/"));
    ASSERT_TRUE(t.InsertStation(1));
    EXPECT_EQ(t.ReadStation(1), StationLine(100004, "Zero", "http://z/"));
    EXPECT_EQ(t.RecNoOfID(100003), 4);
}

TEST(UserTable, FindsStationsByNameAndAddress)
{
    TempDir dir;
    const std::string data = dir.File("datauser.dat");
    WriteBytes(data, StationLine(100001, "Jazz Cafe", "http://JAZZ.example/Live") + "\r\n" +
                         StationLine(100002, "Rock", "http://rock.example/") + "\r\n" +
                         StationLine(100003, "jazz cafe", "http://rock.example/2") + "\r\n");
    TRadioTable t;
    t.SetTableName(data);

    struct DupCase {
        const char* name;
        const char* url;
        int result;
        const char* id;
    };
    const DupCase dups[] = {
        {"Nothing", "http://none/", 0, ""},
        {"Jazz Cafe", "http://none/", 1, "100001"},
        {"Other", "jazz.example/live", 2, "100001"},  // address field in another case
        {"rock", "rock.example", 3, "100002"},
        {"", "", 0, ""},  // an empty needle never matches
    };
    for (const auto& c : dups) {
        t.ClearFields();
        EXPECT_EQ(t.FindDuplicate(c.name, c.url), c.result) << c.name;
        EXPECT_EQ(t.VID, c.id) << c.name;
    }

    EXPECT_EQ(t.FindNextByName("JAZZ", 0), 1);
    EXPECT_EQ(t.FindNextByName("jazz", 1), 3);
    EXPECT_EQ(t.VID, "100003");
    EXPECT_EQ(t.FindNextByName("jazz", 3), 0);
    EXPECT_EQ(t.FindNextByUrl("rock.example", 0), 2);
    EXPECT_EQ(t.FindNextByUrl("", 0), 0);
    EXPECT_EQ(t.FindNextByName("", 0), 0);
}

TEST(UserTable, StationIdChoosesTheTable)
{
    TempDir dir;
    SetAppPathForTesting(dir.Path());
    CurrentLanguage = "eng";
    TRadioTable t;
    t.SelectTableForId(UserStationIdBase);
    EXPECT_EQ(t.TableName(), GetSysDataFileName());
    EXPECT_TRUE(t.Encry());
    EXPECT_FALSE(t.NeedCheckIndex());
    t.SelectTableForId(UserStationIdBase + 1);
    EXPECT_EQ(t.TableName(), GetUserDataFileName());
    EXPECT_FALSE(t.Encry());
    EXPECT_TRUE(t.NeedCheckIndex());
}

}  // namespace

// An older version wrote the user's stations in the language's legacy code page: such records
// read as text in their language, and reading leaves the table's bytes as they are.
TEST(UserTable, LegacyCodePageRecordsAreDecoded)
{
    struct Case {
        const char* language;
        const char* codePage;
        std::string name;  // UTF-8
    };
    const Case cases[] = {
        {"chs", "GB18030", "\xe9\x9f\xb3\xe4\xb9\x90\xe5\x8f\xb0"},    // 音乐台
        {"cht", "BIG5", "\xe9\x9f\xb3\xe6\xa8\x82\xe5\x8f\xb0"},       // 音樂台
        {"eng", "CP1252", "Caf\xc3\xa9 M\xc3\xbcnchen \xe2\x82\xac"},  // Café München €
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string data = dir.File(std::string("Data/") + c.language + "/datauser.dat");
        const std::string legacy = StationLine(100001, EncodeText(c.name, c.codePage), "http://a/");
        WriteBytes(data, legacy + "\r\n" + StationLine(100002, c.name, "http://b/") + "\r\n");
        TRadioTable t;
        t.SetTableName(data);
        t.Open();
        t.ReadStationByID(100001);
        EXPECT_EQ(t.VRadioName, c.name) << c.language;
        EXPECT_EQ(t.VStreamURL, "http://a/");
        t.ReadStationByID(100002);  // a UTF-8 record beside it stays as it is
        EXPECT_EQ(t.VRadioName, c.name) << c.language;
        EXPECT_EQ(t.ReadRecord(1), legacy);
        t.Close();
        EXPECT_EQ(ReadBytes(data),
                  legacy + "\r\n" + StationLine(100002, c.name, "http://b/") + "\r\n");
    }
}
