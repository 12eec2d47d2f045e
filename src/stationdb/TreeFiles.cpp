#include "stationdb/TreeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/Exception.h"
#include "platform/SharedFile.h"
#include "platform/TextCodec.h"

namespace sorvel {

std::vector<std::string> ReadTreeLines(const std::string& fileName, const std::string& codePage)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open file \"" + fileName + "\"");
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The file buffer reports a failed read by throwing, not through the stream's state.
        throw EReadError("Cannot read file \"" + fileName + "\"");
    }
    const std::string text = DecodeText(bytes, codePage);

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text, start, stop - start);
        start = end + 1;
    }
    return lines;
}

void WriteTreeLines(const std::string& fileName, const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    std::string error;
    if (!WriteFileAtomic(fileName, bytes, error))
        throw EWriteError("Cannot write file \"" + fileName + "\": " + error);
}

bool TreeFileExists(const std::string& fileName)
{
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace sorvel
