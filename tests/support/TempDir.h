#pragma once
// A fresh folder for one test, removed with everything in it when the test ends. mkdtemp names it,
// so tests of two build folders running at once never share one.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace sorvel::test {

// Writes bytes to a file, making its parent folders as needed.
inline void WriteBytes(const std::string& file, const std::string& bytes)
{
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    // base: where the folder is made; MemoryBacked() for tests whose point is not the disk.
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (base / "sorvel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed in " + base.string());
        path_ = pattern + "/";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // A RAM-backed place when the machine has one (fsync costs nothing there).
    static std::filesystem::path MemoryBacked()
    {
        std::error_code ec;
        return std::filesystem::is_directory("/dev/shm", ec)
                   ? std::filesystem::path("/dev/shm")
                   : std::filesystem::temp_directory_path();
    }

    // The folder with a trailing "/", as the program spells folders.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }

    // Writes bytes to a file under the folder (parents made as needed); returns its full name.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        WriteBytes(File(name), bytes);
        return File(name);
    }

private:
    std::string path_;
};

}  // namespace sorvel::test
