#pragma once
// A read-only view of an open file, mapped into memory, so a run of small reads costs a copy
// each instead of a system call each. The view shares the file's pages: a write through any
// descriptor of the same file is seen at once.
//
// A file cut short by another process would leave pages past its new end that cannot be read
// (the kernel raises SIGBUS). Copy catches that for its own bytes and reports it, so a caller
// falls back to reading the file; any other SIGBUS is left to whatever handled it before.
#include <cstddef>
#include <cstdint>

namespace sorvel {

class TFileView {
public:
    TFileView() = default;
    ~TFileView() { Unmap(); }
    TFileView(const TFileView&) = delete;
    TFileView& operator=(const TFileView&) = delete;

    // Maps the first size bytes of fd, read in at once; false (and nothing mapped) on failure.
    bool Map(int fd, int64_t size);
    void Unmap();

    bool Mapped() const { return base_ != nullptr; }
    int64_t Size() const { return size_; }

    // Copies [at, at + n) of the view into out; false when the range is outside the view or its
    // bytes are gone from the file.
    bool Copy(int64_t at, int64_t n, char* out) const;

private:
    const char* base_ = nullptr;
    int64_t size_ = 0;
};

}  // namespace sorvel
