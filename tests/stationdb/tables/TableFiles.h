#pragma once
// File helpers for the table tests: a temporary folder, whole-file reads and writes, and
// moving a file's last-write time as another program's edit would.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sorvel::testing {

class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "sorvel-tables-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// Moves the file's last-write time by the given seconds, so its index stamp no longer matches
// even when the edit fell in the same clock tick as the table's last write.
inline void ShiftWriteTime(const std::string& name, int seconds)
{
    struct stat st {};
    ::stat(name.c_str(), &st);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ::utimensat(AT_FDCWD, name.c_str(), times, 0);
}

}  // namespace sorvel::testing
