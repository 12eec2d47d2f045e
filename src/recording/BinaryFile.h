#pragma once
// A file read at given offsets, and rewritten whole through a temp file and rename: what the
// tag and frame readers need of a file.
#include <cstdint>
#include <string>

namespace sorvel {

class TBinaryFile {
public:
    // error: 0, or the error number of opening the file.
    TBinaryFile(const std::string& name, bool writable, int& error);
    // Raises EFileError when the file cannot be opened.
    TBinaryFile(const std::string& name, bool writable);
    ~TBinaryFile();
    TBinaryFile(const TBinaryFile&) = delete;
    TBinaryFile& operator=(const TBinaryFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int64_t Size() const;  // -1 when it cannot be told
    // The bytes at offset; fewer at the end of the file or on an error.
    std::string ReadAt(int64_t offset, size_t count) const;

    // Makes the file head + its own bytes [from, from + length) + tail: written whole beside it,
    // synced and renamed over it (through a symbolic link to its target), keeping its mode and,
    // where allowed, its owner.
    // False, with the file as it was, on any failure.
    bool Replace(const std::string& head, int64_t from, int64_t length,
                 const std::string& tail) const;

private:
    std::string name_;
    int fd_ = -1;
};

}  // namespace sorvel
