#pragma once
// Reading and writing the tree's text files: lines with CR LF ends, written as UTF-8 through a
// temporary file renamed over the target, read as UTF-8 or else the language's legacy code page.
#include <string>
#include <vector>

namespace sorvel {

// The lines of a text file, without their line ends. Throws EFileError when the file cannot
// be opened and EReadError when it cannot be read whole.
std::vector<std::string> ReadTreeLines(const std::string& fileName, const std::string& codePage);
// Replaces fileName with the lines, each ended by CR LF. Throws EWriteError on failure, leaving
// the old file as it was.
void WriteTreeLines(const std::string& fileName, const std::vector<std::string>& lines);
bool TreeFileExists(const std::string& fileName);

}  // namespace sorvel
