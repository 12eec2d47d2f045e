#pragma once
// What a drag carries, read from its MIME data: an internet address with a title, or local files.
// Browsers offer a link as text/x-moz-url ("address\ntitle", UTF-16 or UTF-8), text/uri-list,
// plain text and an HTML anchor; file managers offer text/uri-list of file: addresses, beside a
// plain-text rendering of the same names. An Internet shortcut file (".url") dropped alone counts
// as the address it holds.
#include <string>
#include <vector>

class QMimeData;

namespace sorvel {

struct TUrlFilesData {
    std::string URL;
    std::string Title;
    std::vector<std::string> Files;
    bool Empty() const { return URL.empty() && Files.empty(); }
};

// True when the data offers any of the kinds an address or files can come from.
bool HasUrlFilesFormats(const QMimeData& data);

// The address (with its title), or else the local files; both empty when there is neither.
TUrlFilesData ReadUrlFilesData(const QMimeData& data);

// The address of an Internet shortcut: the first "URL=" line (any case) of its
// "[InternetShortcut]" section; false when there is none or the file cannot be read.
bool ReadAddressFile(const std::string& fileName, std::string& url);

// The title a dropped ".url" file gives: its name without folder and without ".url".
std::string AddressFileTitle(const std::string& fileName);

}  // namespace sorvel
