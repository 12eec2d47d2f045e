// Station tables of 100,000 records each: median times of reading a station by id (system and
// user table), of NextFreeID, and of appending, modifying (the record's length changed or kept;
// only a record that keeps it is written in place) and deleting user records. The edits run on
// disk and again in memory (/dev/shm, where syncing and freeing blocks cost nothing), so the
// share of the crash-safe commit shows beside the copy itself; and once more on a table of 500
// records, the size users' tables have.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "stationdb/RadioTextDB.h"
#include "support/stationdb/StationTableBuilder.h"

using namespace sorvel;

namespace {

constexpr int kRecords = 100000;
constexpr int kSmallRecords = 500;

std::string Line(int id, std::mt19937& rng)
{
    const std::string n = std::to_string(id);
    return n + "\tStation " + n + "\tNews\tCountry " + std::to_string(rng() % 90) +
           "\t\tCity\tLanguage\t0\t2\t128K\t99.5\t\thttp://station" + n +
           ".example/\thttp://station" + n + ".example/schedule\thttp://stream" + n +
           ".example:8000/live" + std::string(rng() % 80, 'x') + "||http://backup" + n +
           ".example/live";
}

double MedianMicros(int runs, const std::function<void()>& op)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        op();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

void Report(const char* what, double micros)
{
    std::printf("  %-44s %10.1f us\n", what, micros);
}

std::filesystem::path MakeDir(const std::filesystem::path& base)
{
    std::string tmpl = (base / "sorvel-bench-XXXXXX").string();
    return ::mkdtemp(tmpl.data());
}

// Appends, modifies and deletes records of a user table of `records` records.
void EditUserTable(TRadioTable& t, int records, const char* where)
{
    std::mt19937 rng(2);
    t.Open();
    std::printf(" user table of %d records %s\n", records, where);
    int next = UserStationIdBase + records + 1;
    Report("AppendStation", MedianMicros(501, [&] {
               t.ParseStationLine(Line(next++, rng));
               t.AppendStation();
           }));
    Report("WriteStation (random record, new length)", MedianMicros(51, [&] {
               const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(t.RecordCount()));
               t.ReadStation(n);
               t.VRadioName += std::string(rng() % 40, 'y');
               t.VValidity = std::to_string(1 + rng() % 4);
               t.WriteStation(n);
           }));
    // Statistics written back: the validity mark changes, the record keeps its length.
    Report("WriteStation (random record, same length)", MedianMicros(51, [&] {
               const int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(t.RecordCount()));
               t.ReadStation(n);
               t.VValidity = std::to_string(1 + rng() % 4);
               t.WriteStation(n);
           }));
    Report("DeleteRecord (random record)", MedianMicros(51, [&] {
               t.DeleteRecord(1 + static_cast<int>(rng() % static_cast<unsigned>(t.RecordCount())));
           }));
    t.Close();
}

}  // namespace

int main()
{
    const std::filesystem::path dir = MakeDir(std::filesystem::temp_directory_path());
    std::mt19937 rng(1);

    std::vector<std::string> sys, user;
    for (int i = 1; i <= kRecords; ++i) sys.push_back(Line(i, rng));
    for (int i = 1; i <= kRecords; ++i) user.push_back(Line(UserStationIdBase + i, rng));
    const std::string sysFile = (dir / "data.dat").string();
    const std::string userFile = (dir / "datauser.dat").string();
    if (!WriteStationTable(sysFile, sys, true) || !WriteStationTable(userFile, user, false)) {
        std::fprintf(stderr, "cannot write the tables in %s\n", dir.c_str());
        return 1;
    }
    std::printf("station tables of %d records each (median of each operation)\n", kRecords);

    TRadioTable sysTable;
    sysTable.SetTableName(sysFile);
    sysTable.SetEncry(true);
    sysTable.Open();
    TRadioTable t;
    t.SetTableName(userFile);
    t.Open();
    // A table that did not open would time nothing but failures.
    if (!sysTable.Active() || !t.Active()) {
        std::fprintf(stderr, "cannot open the tables in %s\n", dir.c_str());
        std::filesystem::remove_all(dir);
        return 1;
    }

    const double sysRead =
        MedianMicros(5000, [&] { sysTable.ReadStationByID(1 + rng() % kRecords); });
    const double userRead =
        MedianMicros(5000, [&] { t.ReadStationByID(UserStationIdBase + 1 + rng() % kRecords); });
    Report("ReadStationByID, system table (deciphered)", sysRead);
    Report("ReadStationByID, user table", userRead);
    std::printf("  goal: ReadStationByID, system table  %.1f us (<= 5)\n", sysRead);
    std::printf("  goal: ReadStationByID, user table    %.1f us (<= 2)\n", userRead);
    // The station store opens a table for each station it reads.
    for (auto* table : {&sysTable, &t}) {
        const int base = table == &t ? UserStationIdBase : 0;
        Report(table == &t ? "Open, ReadStationByID, Close: user table"
                           : "Open, ReadStationByID, Close: system table",
               MedianMicros(501, [&] {
                   TRadioTable fresh;
                   fresh.SetTableName(table->TableName());
                   fresh.SetEncry(table->Encry());
                   fresh.Open();
                   fresh.ReadStationByID(base + 1 + static_cast<int>(rng() % kRecords));
                   fresh.Close();
               }));
    }
    Report("NextFreeID(100000), 100,000 ids in a run",
           MedianMicros(101, [&] { t.NextFreeID(UserStationIdBase); }));

    t.Close();
    EditUserTable(t, kRecords, "on disk");
    const std::filesystem::path memDir = MakeDir("/dev/shm");
    for (const auto& [records, where] :
         {std::pair{kRecords, memDir}, std::pair{kSmallRecords, dir}}) {
        std::vector<std::string> lines;
        for (int i = 1; i <= records; ++i) lines.push_back(Line(UserStationIdBase + i, rng));
        const std::string file = (where / ("datauser" + std::to_string(records) + ".dat")).string();
        if (!WriteStationTable(file, lines, false)) return 1;
        TRadioTable other;
        other.SetTableName(file);
        EditUserTable(other, records, where == memDir ? "in memory" : "on disk");
    }
    std::filesystem::remove_all(memDir);
    sysTable.Close();
    std::filesystem::remove_all(dir);
    return 0;
}
