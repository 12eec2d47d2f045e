#pragma once
// Writes a station table with its two index files the way the program expects them shipped.
#include <string>
#include <vector>

namespace sorvel {

// Writes dataFile from plain station lines (id TAB fields...), each ended by CR LF, and the
// .idp/.idi beside it. With encipher, everything after a line's first TAB is stored enciphered
// for DecryptText; those bytes may hold CR, LF, TAB and NUL, which is why the offsets come from
// the records written and never from reading the file back as text. False when a file cannot be
// written or a line holds CR or LF.
bool WriteStationTable(const std::string& dataFile, const std::vector<std::string>& lines,
                       bool encipher);

// The record stored for a plain line: the line itself, or its id column and TAB followed by the
// enciphered rest.
std::string StoredStationRecord(const std::string& line, bool encipher);

// Appends a station of the given format (the built-in media engine's "2" unless told) to the
// table its id selects in the current data folder; urls as a station stores them ("||" between
// addresses).
bool AppendTestStation(int id, const std::string& name, const std::string& urls,
                       const std::string& format = "2");

}  // namespace sorvel
