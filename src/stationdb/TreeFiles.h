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

// Tree files replaced as one: a crash at any moment leaves, once RecoverTreeFiles has run at the
// next load, either every old file or every new one. Each new file is written whole beside its
// target first; a journal naming them all then marks the save as made, and only after that are
// they renamed over their targets (group files first, root lists last) and the old files removed.
class TTreeFileSave {
public:
    explicit TTreeFileSave(std::string folder);
    // Files are named by their full paths, inside the folder.
    void WriteGroup(const std::string& fileName, const std::vector<std::string>& lines);
    void WriteRootList(const std::string& fileName, const std::vector<std::string>& lines);
    // Removed only when every root list of this save is in place: until then a root list on
    // disk may still name the file.
    void Remove(const std::string& fileName);
    // Puts every file in place that could be written; throws EWriteError naming those that
    // could not, after doing all the rest.
    void Commit();

private:
    void Stage(const std::string& fileName, const std::vector<std::string>& lines, char kind);

    std::string folder_;
    std::vector<std::string> journal_;  // "<kind> <name>", in the order they are applied
    std::vector<std::string> failed_;
};

// Finishes a save the journal of the folder says was made, or forgets one that was not.
void RecoverTreeFiles(const std::string& folder);

}  // namespace sorvel
