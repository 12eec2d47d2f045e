// sorvel-make-station-data <stations.txt> <data file>
//
// Turns a plain, reviewable station list into the shipped system table: the data file, e.g.
// Data/eng/data.dat (everything after the id column enciphered), with its .idp and .idi beside. The
// list is UTF-8 text, one station a line, 15 fields separated by TAB in line order (id, name,
// genre, country, state, city, language, format, validity, speed, frequency, proxy, home page,
// schedule, addresses). Blank lines and lines starting with '#' are skipped. Ids must be unique,
// from 1 to 100000.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"
#include "support/stationdb/StationTableBuilder.h"

namespace {

constexpr size_t kFieldCount = 15;

bool Fail(const std::string& where, const std::string& what)
{
    std::cerr << "sorvel-make-station-data: " << where << ": " << what << '\n';
    return false;
}

bool ReadStationList(const std::string& fileName, std::vector<std::string>& lines)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return Fail(fileName, "cannot be read");
    std::set<int> ids;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (sorvel::Trim(line).empty() || line[0] == '#') continue;
        const std::string where = fileName + ":" + std::to_string(lineNo);
        const auto fields = sorvel::SplitString(line, "\t");
        if (fields.size() != kFieldCount)
            return Fail(where, std::to_string(fields.size()) + " fields instead of 15");
        const int id = sorvel::StrToIntDef(sorvel::Trim(fields[0]), 0);
        if (id < 1 || id > sorvel::UserStationIdBase)
            return Fail(where, "the id must be a number from 1 to 100000");
        if (!ids.insert(id).second) return Fail(where, "id " + std::to_string(id) + " repeats");
        lines.push_back(line);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: sorvel-make-station-data <stations.txt> <data file>\n";
        return 2;
    }
    std::vector<std::string> lines;
    if (!ReadStationList(argv[1], lines)) return 1;
    const std::string dataFile = argv[2];
    const std::filesystem::path folder = std::filesystem::path(dataFile).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!sorvel::WriteStationTable(dataFile, lines, true)) {
        Fail(dataFile, "cannot be written");
        return 1;
    }
    std::cout << lines.size() << " stations written to " << dataFile << '\n';
    return 0;
}
