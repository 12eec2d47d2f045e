// A process killed during station edits must leave the table as it was before the edit in
// progress or as it is after it, never a record made of pieces of others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TableFiles.h"
#include "platform/PascalStr.h"
#include "stationdb/TextDB.h"
#include "support/KillChild.h"

using namespace sorvel;
using namespace sorvel::test;

namespace {

using TLines = std::vector<std::string>;

// The next edit of a seeded run, applied to lines; the child applies it to the table too.
void NextEdit(std::mt19937& rng, TLines& lines, TTextTable* table)
{
    const int op = lines.size() < 200 ? 1 : static_cast<int>(rng() % 4);
    const auto pick = [&](size_t n) { return static_cast<int>(rng() % n) + 1; };
    // Records of very different lengths, so that an edit moves the rest of the file; half the
    // modified records keep their length, and are overwritten in place.
    std::string line = std::to_string(100000 + rng() % 5000) + "\tStation " +
                       std::to_string(rng()) + "\t" + std::string(rng() % 300, 'a' + rng() % 26);
    if (op == 0) {
        const int n = pick(lines.size());
        if (rng() % 2) line.resize(lines[n - 1].size(), 'z');
        lines[n - 1] = line;
        if (table) table->ModifyRecord(n, line);
    } else if (op == 1) {
        const int n = pick(lines.size() + 1);
        lines.insert(lines.begin() + (n - 1), line);
        if (table) table->InsertRecord(n, line);
    } else if (op == 2) {
        const int n = pick(lines.size());
        lines.erase(lines.begin() + (n - 1));
        if (table) table->DeleteRecord(n);
    } else {
        lines.push_back(line);
        if (table) table->AppendRecord(line);
    }
}

std::string Int32(int64_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}

// The table as another run of the program finds it: every record, and whether both index files
// are what a rebuild from the data file would write.
TLines OpenAndRead(const std::string& data, bool& indexAgrees)
{
    TTextTable table;
    table.SetTableName(data);
    table.Open();
    TLines lines;
    const int count = table.RecordCount();
    for (int n = 1; n <= count; ++n) lines.push_back(table.ReadRecord(n));
    table.Close();

    std::string idp = Int32(0);
    int64_t offset = 0;
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        idp += Int32(offset += static_cast<int64_t>(lines[i].size()) + 2);
        expected.emplace_back(TTextTable::IDOfLine(lines[i]), static_cast<int32_t>(i + 1));
    }
    const uint64_t t = GetFileTimeOf(data, TFileTimeKind::LastWrite);
    idp += Int32(static_cast<int64_t>(t & 0xFFFFFFFFu)) + Int32(static_cast<int64_t>(t >> 32));
    const std::string idi = ReadBytes(ChangeFileExt(data, ".idi"));
    std::vector<std::pair<int32_t, int32_t>> entries(idi.size() / 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(&entries[i].first, idi.data() + 8 * i, 4);
        std::memcpy(&entries[i].second, idi.data() + 8 * i + 4, 4);
    }
    const bool sorted = std::is_sorted(entries.begin(), entries.end(),
                                       [](auto& a, auto& b) { return a.first < b.first; });
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    indexAgrees = sorted && entries == expected && ReadBytes(ChangeFileExt(data, ".idp")) == idp;
    return lines;
}

TEST(TableCrash, KilledEditLeavesTableBeforeOrAfter)
{
    TempDir dir;
    const std::string data = dir.File("datauser.dat");
    TLines model;
    {
        std::mt19937 rng(7);
        TTextTable table;
        table.SetTableName(data);
        table.Open();
        while (model.size() < 300) NextEdit(rng, model, &table);
        ASSERT_EQ(table.RecordCount(), 300);
    }
    std::mt19937 moments(13);
    int torn = 0, midEdit = 0;
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const unsigned seed = 1000 + kill;
        const KillResult r = RunAndKill(
            [&](ChildProgress& progress) {
                std::mt19937 rng(seed);
                TLines lines = model;
                TTextTable table;
                table.SetTableName(data);
                table.Open();
                for (int64_t k = 1; k <= 100000; ++k) {
                    progress.started = k;
                    NextEdit(rng, lines, &table);
                    progress.done = k;
                }
            },
            std::chrono::microseconds(moments() % 40000));
        ASSERT_GE(r.started, 1);
        ASSERT_TRUE(r.killed);

        // The states before and after the edit the child was in.
        std::mt19937 rng(seed);
        TLines before = model;
        for (int64_t k = 1; k < r.started; ++k) NextEdit(rng, before, nullptr);
        TLines after = before;
        NextEdit(rng, after, nullptr);
        if (r.done < r.started) ++midEdit;

        bool indexAgrees = false;
        const TLines found = OpenAndRead(data, indexAgrees);
        EXPECT_TRUE(indexAgrees);
        for (const char* ext : {".dat.tmp", ".idp.tmp", ".idi.tmp", ".dat.jnl"})
            EXPECT_FALSE(std::filesystem::exists(dir.File(std::string("datauser") + ext))) << ext;
        const bool isBefore = found == before, isAfter = found == after;
        EXPECT_TRUE(isBefore || isAfter) << found.size() << " records";
        EXPECT_TRUE(isAfter || r.done < r.started) << "a finished edit was lost";
        if (!isBefore && !isAfter) ++torn;
        model = found;
    }
    EXPECT_EQ(torn, 0);
    // Most kills must land inside an edit, or the test would prove little.
    EXPECT_GT(midEdit, 25);
}

}  // namespace
