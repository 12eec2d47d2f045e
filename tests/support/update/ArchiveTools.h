#pragma once
// Archives for the update tests. BuildZip writes entries with Info-ZIP zip; InfoZipRoutines
// unpacks with Info-ZIP unzip, standing in for the program's ZIP reader.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "network/UnzipRoutines.h"

namespace sorvel::test {

// Runs argv (found on PATH) in folder cwd (empty: ours), stdout into output when given; returns
// the exit code, -1 when it could not run.
int RunCommand(const std::vector<std::string>& argv, const std::string& cwd = {},
               std::string* output = nullptr);

// One entry: a name ending in "/" is a folder.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;
// Writes zipFile (replacing it) holding the entries, stored rather than deflated when asked;
// throws when zip fails.
void BuildZip(const std::string& zipFile, const ZipEntries& entries, bool stored = false);
// The zip bytes of the entries.
std::string ZipBytes(const ZipEntries& entries, bool stored = false);

// Bytes that hold a version block of the given major version and are no program at all.
std::string VersionBlockOnly(uint32_t major);

}  // namespace sorvel::test
